// The workbook classes as a running package's scripts call them: the four file places,
// loading, dated saving, sheets and cells counted from 0 and the six cell formats; every
// written file read back by an outside reader (tests/support/workbooks.py).
#include "c_olkqxlsxbook.h"
#include "c_tdesktoprecorder.h"
#include "c_tdropfileprobe.h"
#include "c_tfilestoredouble.h"
#include "c_titemglobalsworld.h"
#include "c_tpathmanager.h"
#include "c_ttestclock.h"
#include "tworkbooks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUrl>

namespace {
// 14:07 local time on 2024-05-03.
qint64 AtSevenPastTwo()
{
    // Built in local time, so the expected names hold in any time zone. The 30 seconds do not show
    // in them: 14:07:30 becomes "14h07".
    return QDateTime(QDate(2024, 5, 3), QTime(14, 7, 30)).toMSecsSinceEpoch();
}

// What was on disk when the folder was opened: the folder made, the file not yet written.
class C_TFolderOpenCheck final : public I_TDesktop
{
public:
    explicit C_TFolderOpenCheck(const QString& file) : m_file(file) {}
    bool OpenUrl(const QUrl& url) override
    {
        // Looks at the disk during the call itself, because by the time Save returns the file
        // exists and the order could no longer be seen.
        m_folderMade = QDir(url.toLocalFile()).exists();
        m_fileWritten = QFile::exists(m_file);
        ++m_opened;
        return true;
    }
    bool StartDetached(const QString&, const QStringList&) override { return false; }
    bool CanRunUpgradeInstaller() override { return false; }

    QString m_file;
    bool m_folderMade = false;
    // Starts as true, the value the test rejects, so the check also fails if the folder is never
    // opened.
    bool m_fileWritten = true;
    int m_opened = 0;
};

// Gives a marker for a file that cannot be opened, so a lost file never compares equal to an empty
// one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
}  // namespace

// Runs scripts inside a package whose folder holds in.xlsx, under a clock fixed to one minute.
// Tests save into the dated export folder, read the result back with DumpWorkbook, and take logged
// errors through Errors.
class ScriptExcelBook : public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the package is used.
        if (HasFatalFailure()) return;
        m_folder = I_TPackageManager::Get()->GetCurrentPackage()->GetPath();
        ASSERT_FALSE(m_folder.isEmpty());
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_export = C_TPathManager::GetInstance()->GetExportFolder();
        // Proves that the folder follows the test clock. The closing slash matters too, since file
        // names are simply appended to this path.
        ASSERT_TRUE(m_export.endsWith(QStringLiteral("/2024-05-03/"))) << m_export.toStdString();
        // Copies left by an earlier run would shift the numbering, and the first save would no
        // longer get the plain name.
        QDir(m_export).removeRecursively();
        TestSupport::WriteWorkbookFixture(QStringLiteral("fixture"), m_folder + QStringLiteral("in.xlsx"));
        Log();
    }
    void TearDown() override
    {
        // Drops the books and sheets held in script globals and collects them while the world they
        // belong to still exists.
        Run(QStringLiteral("b = nil; s = nil; t = nil; collectgarbage()"));
        QFile::remove(m_folder + QStringLiteral("in.xlsx"));
        // Tests change these three settings on the main object and its drop manager, so they are
        // put back before the base takes the world down.
        m_main->SetTableEnded(false);
        m_main->SetChosenExcelFile(QString());
        C_TDropfileProbe::SetDroppedSpreadsheet(*m_main->GetDropManager(), QString());
        C_TItemGlobalsWorld::TearDown();
    }
    // Takes the log, so each call returns only the errors since the last one and discards the
    // other lines. The prefix "ERROR " is six characters, which mid(6) cuts off.
    QStringList Errors()
    {
        QStringList errors;
        for (const QString& line : Log())
            if (line.startsWith(QStringLiteral("ERROR "))) errors << line.mid(6);
        return errors;
    }

    // A member, so it is in force before SetUp asks for the export folder.
    C_TScopedTestClock m_clock{AtSevenPastTwo()};
    C_TDesktopRecorder m_desktop;
    QString m_folder;
    QString m_export;
};

TEST_F(ScriptExcelBook, ANewBookHasNothingAndRefusesXls)
{
    ASSERT_EQ(Run("b = OLK.ExcelBook(1, 2)"), QString());
    // Without a created or loaded book each call answers with an empty value or false. The exact
    // error list below also shows that none of them logs an error.
    EXPECT_EQ(Call("b:GetSheetCount(), b:GetSheet(0), b:GetName(0), b:Save('x.xlsx'), b:SaveCurrent(), b:SaveFromUserChosenFile()"),
              QStringLiteral("0, nil, \"\", false, false, false"));
    // The capital letters show that the extension is matched without regard to case.
    EXPECT_EQ(Call("b:CreateBook('b.XLS')"), QStringLiteral("false"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook::CreateBook xls not managed"}));
    EXPECT_EQ(Call("b:GetSheetCount(), b:GetSheetByName('S')"), QStringLiteral("0, nil"));
    EXPECT_TRUE(QDir(m_export).entryList(QDir::Files).isEmpty());
}

TEST_F(ScriptExcelBook, SaveWritesDatedCopiesIntoTheExportFolder)
{
    ASSERT_EQ(Run("b = OLK.ExcelBook(); b:CreateBook('b.xlsx'); b:AddSheet('S'); b:GetSheetByName('S'):WriteNum(0, 0, 5)"), QString());
    // The extension is written in lower case whatever the script gives: 'report.XLSX' becomes
    // "report.xlsx".
    EXPECT_EQ(Call("b:Save('report.XLSX')"), QStringLiteral("true"));
    const QString first = m_export + QStringLiteral("2024-05-03 14h07 report.xlsx");
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_EQ(m_desktop.m_urls.size(), 1);
    EXPECT_EQ(m_desktop.m_urls.first(), QUrl::fromLocalFile(m_export));
    const QJsonObject dump = TestSupport::DumpWorkbook(first);
    EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"S"}));
    // Row 0, column 0 in the script is cell A1 in the file.
    EXPECT_EQ(TestSupport::DumpedCell(dump, "S", "A1").value("value").toDouble(), 5);
    // The clock stands still, so every further save meets a name already taken. The first copy has
    // no number, the second gets _02 and the tenth _10.
    for (int n = 2; n <= 10; ++n) ASSERT_EQ(Call("b:Save('report.xlsx')"), QStringLiteral("true"));
    for (const char* name : {"report_02.xlsx", "report_09.xlsx", "report_10.xlsx"})
        EXPECT_TRUE(QFile::exists(m_export + QStringLiteral("2024-05-03 14h07 ") + QLatin1String(name))) << name;
    // The number is padded to two digits, not given a fixed leading zero, which would turn 10 into
    // 010.
    EXPECT_FALSE(QFile::exists(m_export + QStringLiteral("2024-05-03 14h07 report_010.xlsx")));
    {
        // The slash and the colon in 'a/b:c.xlsx' each become an underscore, so the name opens no
        // subfolder.
        C_TFolderOpenCheck check(m_export + QStringLiteral("2024-05-03 14h07 a_b_c.xlsx"));
        C_TDesktop::Set(&check);
        EXPECT_EQ(Call("b:Save('a/b:c.xlsx')"), QStringLiteral("true"));
        // The check lives only in this block, so the recorder must be set again before the pointer
        // to it goes stale.
        C_TDesktop::Set(&m_desktop);
        EXPECT_EQ(check.m_opened, 1);
        EXPECT_TRUE(check.m_folderMade);
        // The folder is opened before the workbook is written; the file is there only once Save
        // has returned.
        EXPECT_FALSE(check.m_fileWritten);
        EXPECT_TRUE(QFile::exists(check.m_file));
    }
    // This path is refused outright and not rewritten with underscores like the one above.
    EXPECT_EQ(Call("b:Save('../../x.xlsx')"), QStringLiteral("false"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook::Save > forbid access outside export folder ../../x.xlsx"}));

    // While a table ends: the table's export folder, or the dated one when none was made.
    m_main->SetTableEnded(true);
    EXPECT_EQ(Call("b:Save('end.xlsx')"), QStringLiteral("true"));
    EXPECT_TRUE(QFile::exists(m_export + QStringLiteral("2024-05-03 14h07 end.xlsx")));
    const QString table = TestSupport::HomeDir() + QStringLiteral("/table-export/");
    // Starts from an empty folder, so a file found in it later was written by this test.
    QDir(table).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(table));
    m_main->ExportTable(table);
    // Checked first, so a folder that was not kept is reported as that and not as a missing
    // workbook.
    if (m_main->GetExportPath() == table) {
        EXPECT_EQ(Call("b:Save('end.xlsx')"), QStringLiteral("true"));
        EXPECT_TRUE(QFile::exists(table + QStringLiteral("2024-05-03 14h07 end.xlsx")));
    } else {
        ADD_FAILURE() << "ExportTable did not keep its folder";
    }
}

TEST_F(ScriptExcelBook, LoadReadsTheFixture)
{
    ASSERT_EQ(Run("b = OLK.ExcelBook()"), QString());
    EXPECT_EQ(Call("b:Load('in.xlsx')"), QStringLiteral("true"));
    // The count includes index 2, yet GetSheet(2) is nil: a counted sheet need not have a sheet
    // object, so scripts must test for nil.
    EXPECT_EQ(Call("b:GetSheetCount(), b:GetName(1), b:GetSheet(2), b:GetSheetByName('C')"), QStringLiteral("3, \"B\", nil, nil"));
    ASSERT_EQ(Run("s = b:GetSheetByName('A')"), QString());
    EXPECT_EQ(Call("s:ReadStr(0, 0), s:GetCellType(0, 0)"), QStringLiteral("\"hello\", \"string\""));
    EXPECT_EQ(Call("s:ReadNum(1, 0), s:GetCellType(1, 0)"), QStringLiteral("3.5, \"number\""));
    EXPECT_EQ(Call("s:ReadBool(2, 0), s:GetCellType(2, 0)"), QStringLiteral("true, \"boolean\""));
    // Row 3 is A4. ReadStr gives the formula with its equals sign, ReadFormula without it.
    EXPECT_EQ(Call("s:ReadStr(3, 0), s:ReadFormula(3, 0), s:IsFormula(3, 0)"), QStringLiteral("\"=SUM(A2:A2)\", \"SUM(A2:A2)\", true"));
    EXPECT_EQ(Call("s:ReadFormula(4, 0)"), QStringLiteral("\"SUM(A3:A3)\""));
    // LastRow and LastCol are one past the last used index: rows 0 to 4 give 5 and column 0 alone
    // gives 1. A cell that was never written is blank and of type "empty".
    EXPECT_EQ(Call("s:ReadBlank(9, 9), s:GetCellType(9, 9), s:LastRow(), s:LastCol(), s:GetName()"),
              QStringLiteral("true, \"empty\", 5, 1, \"A\""));
    EXPECT_TRUE(Errors().isEmpty());

    // Raw fixtures: the other cell types.
    TestSupport::WriteWorkbookFixture(QStringLiteral("raw"), m_folder + QStringLiteral("raw.xlsx"));
    ASSERT_EQ(Call("b:Load('raw.xlsx')"), QStringLiteral("true"));
    ASSERT_EQ(Run("t = b:GetSheet(0)"), QString());
    // An error cell keeps its text. The date cell in row 3 has no type name at all, while an
    // existing cell without a value is "blank", not "empty".
    EXPECT_EQ(Call("t:GetCellType(0, 0), t:GetCellType(1, 0), t:GetCellType(2, 0), t:ReadStr(2, 0), t:GetCellType(3, 0), t:GetCellType(4, 0)"),
              QStringLiteral("\"string\", \"string\", \"error\", \"#DIV/0!\", \"\", \"blank\""));
    // A date is read as ISO text with milliseconds, not as a serial number.
    EXPECT_EQ(Call("t:ReadStr(3, 0)"), QStringLiteral("\"2024-05-03T14:07:00.000\""));
    // TearDown removes only in.xlsx, so this fixture is removed here.
    QFile::remove(m_folder + QStringLiteral("raw.xlsx"));
}

TEST_F(ScriptExcelBook, SaveCurrentKeepsWhatTheBookDoesNotModel)
{
    const QString path = m_folder + QStringLiteral("in.xlsx");
    // Taken before the save as the measure for the parts that must come through unchanged.
    const QJsonObject before = TestSupport::DumpWorkbook(path);
    ASSERT_EQ(Run("b = OLK.ExcelBook(); b:Load('in.xlsx')"), QString());
    EXPECT_EQ(Call("b:GetSheetByName('A'):WriteStr(0, 1, 'x'), b:SaveCurrent()"), QStringLiteral("true, true"));
    const QJsonObject after = TestSupport::DumpWorkbook(path);
    // The active sheet, the defined name and the merged cells are things the script never touched;
    // a file rebuilt from the cells alone would lose them.
    EXPECT_EQ(after.value("active").toString(), QStringLiteral("B"));
    EXPECT_EQ(TestSupport::DumpedCell(after, "A", "B1").value("value").toString(), QStringLiteral("x"));
    EXPECT_EQ(after.value("defined_names").toArray(), QJsonArray({"Total"}));
    EXPECT_EQ(after.value("cells").toObject().value("B").toObject().value("merged").toArray(), QJsonArray({"A1:B2"}));
    for (const char* part : {"xl/chartsheets/sheet1.xml", "xl/charts/chart1.xml", "xl/drawings/drawing1.xml"})
        EXPECT_EQ(after.value("entries").toObject().value(part), before.value("entries").toObject().value(part)) << part;

    // A failed write leaves the file byte for byte.
    const QByteArray bytes = ReadAll(path);
    // Only the writing of the file fails: the cell is still changed in memory, hence true followed
    // by false.
    TestSupport::FileStore().FailWrites(QStringLiteral("in.xlsx"), 0);
    EXPECT_EQ(Call("b:GetSheetByName('A'):WriteStr(0, 1, 'y'), b:SaveCurrent()"), QStringLiteral("true, false"));
    TestSupport::FileStore().Clear();
    // Compared as bytes and not as a dump, since even a half-written or re-packed file would count
    // as damage.
    EXPECT_EQ(ReadAll(path), bytes);

    // A macro workbook chosen by the user keeps its macro part and content type.
    const QString chosen = TestSupport::HomeDir() + QStringLiteral("/chosen.xlsm");
    TestSupport::WriteWorkbookFixture(QStringLiteral("xlsm"), chosen);
    const QJsonObject macroBefore = TestSupport::DumpWorkbook(chosen);
    // The user's choice is a setting of its own, reached by the FromUserChosenFile calls and
    // independent of the package folder.
    m_main->SetChosenExcelFile(chosen);
    EXPECT_EQ(Call("b:LoadFromUserChosenFile(), b:GetSheet(0):WriteNum(0, 0, 1), b:SaveFromUserChosenFile()"), QStringLiteral("true, true, true"));
    const QJsonObject macroAfter = TestSupport::DumpWorkbook(chosen);
    EXPECT_EQ(macroAfter.value("entries").toObject().value("xl/vbaProject.bin"), macroBefore.value("entries").toObject().value("xl/vbaProject.bin"));
    // Both content types are needed: one for the macro part and one that declares the workbook
    // itself macro-enabled.
    EXPECT_TRUE(macroAfter.value("content_types").toString().contains("application/vnd.ms-office.vbaProject"));
    EXPECT_TRUE(macroAfter.value("content_types").toString().contains("application/vnd.ms-excel.sheet.macroEnabled.main+xml"));
    EXPECT_EQ(TestSupport::DumpedCell(macroAfter, "A", "A1").value("value").toDouble(), 1);
    // A new book has no file of its own.
    EXPECT_EQ(Call("b:CreateBook('n.xlsx'), b:SaveCurrent()"), QStringLiteral("true, false"));
    QFile::remove(chosen);
}

TEST_F(ScriptExcelBook, RefusedAndFailedLoads)
{
    ASSERT_EQ(Run("b = OLK.ExcelBook(); b:Load('in.xlsx'); s = b:GetSheet(0)"), QString());
    // 'a...xlsx' is refused although it names no folder: three dots hold ".." at two overlapping
    // places. A path refused this way leaves the loaded book alone, so the count stays 3.
    EXPECT_EQ(Call("b:Load('../../data.xlsx'), b:Load('a...xlsx'), b:GetSheetCount()"), QStringLiteral("false, false, 3"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook::Load > forbid access outside package folder ../../data.xlsx",
                                     "C_OLKExcelBook::Load > forbid access outside package folder a...xlsx"}));
    // The sheet handle made before the refused loads is still good.
    EXPECT_EQ(Call("s:GetName()"), QStringLiteral("\"A\""));
    // Unlike a refused path, a refused format empties the book first, so the count falls to 0.
    EXPECT_EQ(Call("b:Load('old.XLS'), b:GetSheetCount()"), QStringLiteral("false, 0"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook xls not managed"}));
    // The emptied book took its sheets with it; the old handle answers with a script error.
    EXPECT_EQ(Call("s:GetName()"), QStringLiteral("error: items:1: Invalid object for this method"));
    // A failed load leaves no current file either, so SaveCurrent cannot create the missing one.
    EXPECT_EQ(Call("b:Load('missing.xlsx'), b:GetSheetCount(), b:SaveCurrent()"), QStringLiteral("false, 0, false"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook cannot load missing.xlsx"}));
    EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("missing.xlsx")));

    // The dropped spreadsheet loads where it lies; the path with one letter changed is joined
    // to the package folder.
    const QString dropped = TestSupport::HomeDir() + QStringLiteral("/Dropped.xlsx");
    // QFile::copy does not overwrite, so a file left by an earlier run would make the copy fail.
    QFile::remove(dropped);
    ASSERT_TRUE(QFile::copy(m_folder + QStringLiteral("in.xlsx"), dropped));
    C_TDropfileProbe::SetDroppedSpreadsheet(*m_main->GetDropManager(), dropped);
    EXPECT_EQ(Call("b:Load('" + dropped + "'), b:GetSheetCount()"), QStringLiteral("true, 3"));
    // Only the case of one letter differs, which shows that the dropped path is matched exactly.
    QString other = dropped;
    other.replace(QStringLiteral("Dropped"), QStringLiteral("dropped"));
    EXPECT_EQ(Call("b:Load('" + other + "')"), QStringLiteral("false"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook cannot load " + other}));
    // One ".." passes the check.
    EXPECT_EQ(Call("b:Load('../in.xlsx')"), QStringLiteral("false"));
    EXPECT_EQ(Errors(), QStringList({"C_OLKExcelBook cannot load ../in.xlsx"}));
    QFile::remove(dropped);
}

TEST_F(ScriptExcelBook, CellsCountFromZeroWithinTheLimits)
{
    ASSERT_EQ(Run("b = OLK.ExcelBook(); b:CreateBook('c.xlsx'); b:AddSheet('S'); s = b:GetSheetByName('S'); t = b:GetSheet(0)"), QString());
    // A sheet without cells answers -2 for both ends, not 0, so a script must not take the result
    // for a count. Each GetSheet makes a new handle, hence rawequal is false for the same sheet.
    EXPECT_EQ(Call("s:LastRow(), s:LastCol(), s:InsertRow(0, 0), rawequal(s, t)"), QStringLiteral("-2, -2, false, false"));
    // The limits, in a book of their own (the last cell makes a dump of the sheet slow).
    ASSERT_EQ(Run("c = OLK.ExcelBook(); c:CreateBook('l.xlsx'); c:AddSheet('L'); l = c:GetSheet(0); m = c:GetSheet(0)"), QString());
    // Valid rows are 0 to 1048575 and valid columns 0 to 16383. One step outside on either side is
    // refused with false, and the last cell itself is accepted.
    EXPECT_EQ(Call("l:WriteNum(-1, 0, 5), l:WriteNum(1048576, 0, 5), l:WriteNum(0, 16384, 5), l:WriteNum(1048575, 16383, 1)"),
              QStringLiteral("false, false, false, true"));
    // Reads outside the limits raise no error and give the empty value of their kind.
    EXPECT_EQ(Call("l:ReadNum(-1, 0), l:ReadStr(1048576, 0), l:ReadBool(0, 16384), l:GetCellType(-1, -1), l:ReadBlank(-1, 0)"),
              QStringLiteral("0, \"\", false, \"empty\", true"));
    // A write through one object reads through the other.
    EXPECT_EQ(Call("m:ReadNum(1048575, 16383), m:LastRow(), m:LastCol()"), QStringLiteral("1, 1048576, 16384"));
    ASSERT_EQ(Run("c = nil; l = nil; m = nil; collectgarbage()"), QString());
    // Text that begins with an equals sign stays text when written. Format 4 below is what turns
    // it into a formula, so the order of write and format matters.
    EXPECT_EQ(Call("s:WriteStr(1, 1, '=1+1'), s:IsFormula(1, 1), s:GetCellType(1, 1)"), QStringLiteral("true, false, \"string\""));
    ASSERT_EQ(Run("s:SetCellFormat(1, 1, 4)"), QString());
    EXPECT_EQ(Call("s:IsFormula(1, 1), s:ReadFormula(1, 1)"), QStringLiteral("true, \"1+1\""));
    // Written blank is not the same as never written: the cell now exists, so ReadBlank says false
    // and the type is "number", with empty text.
    EXPECT_EQ(Call("s:WriteBlank(2, 2), s:ReadBlank(2, 2), s:GetCellType(2, 2), s:ReadStr(2, 2)"), QStringLiteral("true, false, \"number\", \"\""));
    // Text is converted when read as a number: '12' gives 12, and text that is no number gives 0.
    EXPECT_EQ(Call("s:WriteStr(3, 0, '12'), s:ReadNum(3, 0), s:WriteStr(4, 0, 'abc'), s:ReadNum(4, 0)"), QStringLiteral("true, 12, true, 0"));
    // The value written is the number 0, which counts as true in Lua, so the cell becomes true.
    EXPECT_EQ(Call("s:WriteBool(5, 0, 0), s:ReadBool(5, 0), s:GetCellType(5, 0)"), QStringLiteral("true, true, \"boolean\""));
    // The width loses its fraction, so 12.9 is read back as 12. The two calls with an index
    // outside the limits are ignored without an error.
    ASSERT_EQ(Run("s:setColWidth(0, 12.9); s:setRowHeight(0, 30); s:setColWidth(-1, 5); s:setRowHeight(1048576, 5)"), QString());
    // The six formats, and a kind that keeps the cell's format.
    ASSERT_EQ(Run("for k = 1, 6 do s:WriteNum(10, k, k); s:SetCellFormat(10, k, k) end; s:SetCellFormat(10, 6, 7); s:SetCellFormat(11, 1, 1)"), QString());
    // Column k of row 10 gets the number k and format k, which fills B11 to G11. Kind 7 then
    // leaves G11 with format 6, and format 1 on the unwritten cell (11, 1) must create B12.
    ASSERT_EQ(Run("s:SetName('Renamed'); b:AddSheet('Other'); b:GetSheet(1):SetName('Renamed')"), QString());
    // The second sheet asked for a name already in use and silently kept its own.
    EXPECT_EQ(Call("s:GetName(), b:GetName(1)"), QStringLiteral("\"Renamed\", \"Other\""));
    ASSERT_EQ(Call("b:Save('cells.xlsx')"), QStringLiteral("true"));

    const QJsonObject dump = TestSupport::DumpWorkbook(m_export + QStringLiteral("2024-05-03 14h07 cells.xlsx"));
    const QJsonObject b2 = TestSupport::DumpedCell(dump, "Renamed", "B2");
    EXPECT_EQ(b2.value("value").toString(), QStringLiteral("=1+1"));
    // Bold and red are what format 4 gives, as for E11 in the table below; the formula was made by
    // that same call.
    EXPECT_TRUE(b2.value("bold").toBool());
    EXPECT_EQ(b2.value("font_color").toString(), QStringLiteral("FFFF0000"));
    const QJsonObject sheet = dump.value("cells").toObject().value("Renamed").toObject();
    EXPECT_EQ(sheet.value("columns").toObject().value("A").toDouble(), 12);
    EXPECT_EQ(sheet.value("rows").toObject().value("1").toDouble(), 30);
    struct S_Expected
    {
        const char* cell;
        const char* border;
        const char* borderColor;
        const char* fill;
        bool bold;
        bool italic;
        const char* font;
    };
    // One row for each format in order, B11 to G11, then the formatted cell without a value. A
    // null pointer means the property must be absent from the file.
    for (const S_Expected& e : {S_Expected{"B11", "thin", nullptr, nullptr, false, false, nullptr},
                                S_Expected{"C11", "thin", nullptr, "FF99CCFF", true, false, nullptr},
                                S_Expected{"D11", "medium", "FFFF0000", nullptr, true, false, nullptr},
                                S_Expected{"E11", nullptr, nullptr, nullptr, true, false, "FFFF0000"},
                                S_Expected{"F11", nullptr, nullptr, nullptr, false, true, "FF404040"},
                                S_Expected{"G11", nullptr, nullptr, "FFC6EFCE", false, false, "FF006100"},
                                S_Expected{"B12", "thin", nullptr, nullptr, false, false, nullptr}}) {
        SCOPED_TRACE(e.cell);
        const QJsonObject c = TestSupport::DumpedCell(dump, "Renamed", e.cell);
        // Stops the test here when the cell is missing, since each later check would only fail for
        // the same reason; the trace names the cell.
        ASSERT_FALSE(c.isEmpty());
        const QJsonValue none = QJsonValue::Null;
        // Two entries of the border list stand in for the whole frame, and a cell without a border
        // must have null there and not an empty style.
        EXPECT_EQ(c.value("border").toArray().at(0), e.border ? QJsonValue(e.border) : none);
        EXPECT_EQ(c.value("border").toArray().at(3), e.border ? QJsonValue(e.border) : none);
        if (e.borderColor) EXPECT_EQ(c.value("border_color").toArray().at(2).toString(), QLatin1String(e.borderColor));
        EXPECT_EQ(c.value("fill"), e.fill ? QJsonValue("solid") : none);
        if (e.fill) {
            EXPECT_EQ(c.value("fg").toString(), QLatin1String(e.fill));
            EXPECT_EQ(c.value("bg").toString(), QStringLiteral("FFFFFFFF"));
        }
        EXPECT_EQ(c.value("bold").toBool(), e.bold);
        EXPECT_EQ(c.value("italic").toBool(), e.italic);
        EXPECT_EQ(c.value("font_color"), e.font ? QJsonValue(e.font) : none);
    }
    // Formatting twice left the number in the cell: column 6 still holds 6.
    EXPECT_EQ(TestSupport::DumpedCell(dump, "Renamed", "G11").value("value").toDouble(), 6);
}
