// The workbook library against workbooks an outside library wrote and reads back.
#include "c_tfilestoredouble.h"
#include "c_ttempfoldertest.h"
#include "tworkbooks.h"
#include "xlsx/document.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSaveFile>

using QXlsx::Cell;
using QXlsx::Document;
using QXlsx::Format;
using QXlsx::Worksheet;

namespace {
class XlsxDocument : public C_TTempFolderTest
{
protected:
    // The returned path lets a test open, rewrite and dump the same file.
    QString Fixture(const QString& kind, const QString& name)
    {
        const QString path = P(name);
        TestSupport::WriteWorkbookFixture(kind, path);
        return path;
    }
};
}  // namespace

TEST_F(XlsxDocument, ReadsTheFixtureSheetsTypesAndFormulas)
{
    Document book(Fixture(QStringLiteral("fixture"), QStringLiteral("in.xlsx")));
    ASSERT_TRUE(book.isLoadPackage());
    EXPECT_EQ(book.sheetNames(), QStringList({"A", "B", "C"}));
    // A chart sheet is listed among the sheet names like a worksheet, so code walking the names
    // has to check the type.
    EXPECT_EQ(book.sheet("C")->sheetType(), Worksheet::ChartsheetType);
    EXPECT_FALSE(book.sheet("A")->isSelected());
    EXPECT_TRUE(book.sheet("B")->isSelected());
    EXPECT_EQ(book.currentWorksheet()->sheetName(), QStringLiteral("B"));  // the active tab

    Worksheet* a = book.sheet("A");
    // Rich-text runs joined, the phonetic run left out.
    EXPECT_EQ(a->read(1, 1).toString(), QStringLiteral("hello"));
    EXPECT_EQ(a->cellAt(1, 1)->cellType(), Cell::SharedStringType);
    EXPECT_EQ(a->read(2, 1).toDouble(), 3.5);
    EXPECT_EQ(a->cellAt(2, 1)->cellType(), Cell::NumberType);
    EXPECT_EQ(a->read(3, 1).toBool(), true);
    EXPECT_EQ(a->cellAt(3, 1)->cellType(), Cell::BooleanType);
    // For a formula cell read() gives the formula with a leading "=", while formulaText() gives it
    // without one.
    EXPECT_EQ(a->read(4, 1).toString(), QStringLiteral("=SUM(A2:A2)"));
    EXPECT_EQ(a->cellAt(4, 1)->formula().formulaText(), QStringLiteral("SUM(A2:A2)"));
    // The shared child reads as its master moved by one row.
    EXPECT_EQ(a->cellAt(5, 1)->formula().formulaText(), QStringLiteral("SUM(A3:A3)"));
    // A cell that was never stored has no object: cellAt() gives null, which callers must test,
    // and read() gives an invalid QVariant.
    EXPECT_EQ(a->cellAt(10, 10), nullptr);
    EXPECT_FALSE(a->read(10, 10).isValid());
    // The fixture's cells sit in A1 to A5, so the used range ends at row 5, column 1.
    EXPECT_EQ(a->dimension().lastRow(), 5);
    EXPECT_EQ(a->dimension().lastColumn(), 1);
}

TEST_F(XlsxDocument, ReadsInlineStringsAndEveryCellType)
{
    Document book(Fixture(QStringLiteral("raw"), QStringLiteral("raw.xlsx")));
    ASSERT_TRUE(book.isLoadPackage());
    Worksheet* r = book.sheet("R");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cellAt(1, 1)->cellType(), Cell::InlineStringType);
    EXPECT_EQ(r->read(1, 1).toString(), QStringLiteral("inline"));
    EXPECT_EQ(r->cellAt(2, 1)->cellType(), Cell::StringType);
    EXPECT_EQ(r->cellAt(2, 1)->value().toString(), QStringLiteral("ab"));
    EXPECT_EQ(r->cellAt(3, 1)->cellType(), Cell::ErrorType);
    // An error cell keeps its type, and its value is the error's text.
    EXPECT_EQ(r->read(3, 1).toString(), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(r->cellAt(4, 1)->cellType(), Cell::DateType);
    // A date cell reads as a QDateTime, not as the text or number it is stored as.
    EXPECT_EQ(r->read(4, 1).toDateTime(), QDateTime(QDate(2024, 5, 3), QTime(14, 7)));
    EXPECT_EQ(r->cellAt(5, 1)->cellType(), Cell::CustomType);
    // Cells without "r" follow the one before, from column A.
    EXPECT_EQ(r->read(6, 1).toDouble(), 1);
    EXPECT_EQ(r->read(6, 2).toDouble(), 2);
}

TEST_F(XlsxDocument, AWrittenWorkbookReadsBackOutside)
{
    Document book;
    EXPECT_TRUE(book.sheetNames().isEmpty());
    ASSERT_TRUE(book.addSheet("S"));
    EXPECT_FALSE(book.addSheet("s"));  // names are compared without letter case
    Worksheet* s = book.sheet("S");
    // A sheet without cells has no valid range, and -2 is what its last row and column report.
    // Code that loops up to lastRow() then does nothing.
    EXPECT_EQ(s->dimension().lastRow(), -2);
    EXPECT_EQ(s->dimension().lastColumn(), -2);
    EXPECT_TRUE(s->writeNumeric(1, 1, 5));
    // writeString() stores text as text even when it starts with "=". The same text given to
    // write() for B2 below becomes a formula, and the dump tells them apart by type: "s" for A2,
    // "f" for B2.
    EXPECT_TRUE(s->writeString(2, 1, QStringLiteral("=1+1")));
    EXPECT_TRUE(s->writeBool(3, 1, true));
    EXPECT_TRUE(s->writeBlank(4, 1));
    // Two cases for the escape _xHHHH_: a control character that has to be escaped, and plain text
    // that looks like an escape and must not come back as "A".
    EXPECT_TRUE(s->writeString(5, 1, QStringLiteral("nul\x01 and _x0041_")));
    // Rows and columns count from 1. Zero and one past either maximum are refused.
    EXPECT_FALSE(s->writeNumeric(0, 1, 5));
    EXPECT_FALSE(s->writeNumeric(Worksheet::kMaxRows + 1, 1, 5));
    EXPECT_FALSE(s->writeNumeric(1, Worksheet::kMaxColumns + 1, 5));
    Format bold;
    bold.setFontBold(true);
    bold.setFontColor(QColor(255, 0, 0));
    EXPECT_TRUE(s->write(2, 2, QStringLiteral("=1+1"), bold));
    Format fill;
    fill.setBorderStyle(Format::BorderMedium);
    fill.setBorderColor(QColor(255, 0, 0));
    fill.setFillPattern(Format::PatternSolid);
    fill.setPatternBackgroundColor(QColor(153, 204, 255));
    fill.setPatternForegroundColor(Qt::white);
    // An invalid QVariant with a format makes a cell that carries a style and no value.
    EXPECT_TRUE(s->write(3, 3, QVariant(), fill));
    EXPECT_TRUE(s->setColumnWidth(1, 1, 12));
    EXPECT_TRUE(s->setRowHeight(1, 1, 30));
    ASSERT_TRUE(book.addSheet("T"));
    // Adding a sheet makes it the current one, so without this call T would be the active tab in
    // the dump.
    ASSERT_TRUE(book.selectSheet("S"));
    const QString path = P("out.xlsm");
    ASSERT_TRUE(book.saveAs(path));

    const QJsonObject dump = TestSupport::DumpWorkbook(path);
    EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"S", "T"}));
    EXPECT_EQ(dump.value("active").toString(), QStringLiteral("S"));
    // The document was built in memory and holds no macros: the .xlsm ending of the path decides
    // the content type.
    EXPECT_TRUE(dump.value("content_types").toString().contains("application/vnd.ms-excel.sheet.macroEnabled.main+xml"));
    EXPECT_EQ(TestSupport::DumpedCell(dump, "S", "A1").value("value").toDouble(), 5);
    EXPECT_EQ(TestSupport::DumpedCell(dump, "S", "A2").value("value").toString(), QStringLiteral("=1+1"));
    EXPECT_EQ(TestSupport::DumpedCell(dump, "S", "A2").value("type").toString(), QStringLiteral("s"));
    EXPECT_EQ(TestSupport::DumpedCell(dump, "S", "A3").value("value").toBool(), true);
    // XML cannot carry the control: it is written in the format's escape, which this outside
    // reader leaves as it is; a literal escape-like text stays itself.
    EXPECT_EQ(TestSupport::DumpedCell(dump, "S", "A5").value("value").toString(), QStringLiteral("nul_x0001_ and _x0041_"));
    const QJsonObject b2 = TestSupport::DumpedCell(dump, "S", "B2");
    EXPECT_EQ(b2.value("value").toString(), QStringLiteral("=1+1"));
    EXPECT_EQ(b2.value("type").toString(), QStringLiteral("f"));
    EXPECT_TRUE(b2.value("bold").toBool());
    // Colours are stored as ARGB, so opaque red has FF in front of FF0000.
    EXPECT_EQ(b2.value("font_color").toString(), QStringLiteral("FFFF0000"));
    const QJsonObject c3 = TestSupport::DumpedCell(dump, "S", "C3");
    // One border style set on the format reaches all four sides of the cell.
    EXPECT_EQ(c3.value("border").toArray(), QJsonArray({"medium", "medium", "medium", "medium"}));
    EXPECT_EQ(c3.value("border_color").toArray().at(0).toString(), QStringLiteral("FFFF0000"));
    EXPECT_EQ(c3.value("fill").toString(), QStringLiteral("solid"));
    // In a solid fill the file's foreground colour is the one that shows. The format's background
    // (153, 204, 255) is therefore written as fg 99CCFF, and its white foreground as bg.
    EXPECT_EQ(c3.value("fg").toString(), QStringLiteral("FF99CCFF"));
    EXPECT_EQ(c3.value("bg").toString(), QStringLiteral("FFFFFFFF"));
    const QJsonObject sheet = dump.value("cells").toObject().value("S").toObject();
    EXPECT_EQ(sheet.value("columns").toObject().value("A").toDouble(), 12);
    EXPECT_EQ(sheet.value("rows").toObject().value("1").toDouble(), 30);

    // And our own reader reads it the same.
    Document again(path);
    ASSERT_TRUE(again.isLoadPackage());
    // Our reader undoes the escape that the outside reader left in place, so the control character
    // survives the round trip.
    EXPECT_EQ(again.sheet("S")->read(5, 1).toString(), QStringLiteral("nul\x01 and _x0041_"));
    EXPECT_EQ(again.sheet("S")->read(2, 2).toString(), QStringLiteral("=1+1"));
    EXPECT_NE(again.sheet("S")->cellAt(4, 1), nullptr);  // a blank cell is a cell
    EXPECT_FALSE(again.sheet("S")->read(4, 1).isValid());

    // The last cell of the format (XFD1048576), read back by our reader.
    ASSERT_TRUE(again.sheet("T")->writeNumeric(Worksheet::kMaxRows, Worksheet::kMaxColumns, 1));
    // A loaded document keeps its path, so save() writes back to the same file and needs no name.
    ASSERT_TRUE(again.save());
    Document last(path);
    EXPECT_EQ(last.sheet("T")->read(Worksheet::kMaxRows, Worksheet::kMaxColumns).toDouble(), 1);
    // One cell in the last row stretches the used range to the format's limit, however few cells
    // lie before it.
    EXPECT_EQ(last.sheet("T")->dimension().lastRow(), Worksheet::kMaxRows);
}

TEST_F(XlsxDocument, AnEmptyWorkbookIsWrittenWithOneSheet)
{
    // The format wants at least one sheet in a workbook, so saving a document without sheets
    // writes a Sheet1.
    Document book;
    ASSERT_TRUE(book.saveAs(P("empty.xlsx")));
    const QJsonObject dump = TestSupport::DumpWorkbook(P("empty.xlsx"));
    EXPECT_EQ(dump.value("sheets").toArray(), QJsonArray({"Sheet1"}));
}

// What the library does not model stays: the chart sheet's parts byte for byte, the defined
// name, the merged range, the active tab; a macro part with its content type.
TEST_F(XlsxDocument, RewritingKeepsWhatItDoesNotModel)
{
    for (const QString kind : {QStringLiteral("fixture"), QStringLiteral("xlsm")}) {
        SCOPED_TRACE(kind.toStdString());
        const QString path = Fixture(kind, kind == "xlsm" ? QStringLiteral("in.xlsm") : QStringLiteral("in.xlsx"));
        // The dump taken before the edit is the reference for the parts that must come through
        // unchanged.
        const QJsonObject before = TestSupport::DumpWorkbook(path);
        {
            // The inner scope destroys the document before the second dump, which then shows what
            // save() itself put on disk.
            Document book(path);
            ASSERT_TRUE(book.isLoadPackage());
            ASSERT_TRUE(book.sheet("A")->writeString(1, 2, QStringLiteral("x")));
            // The write to A must not leave A active, so B is selected explicitly and expected as
            // the active tab below.
            ASSERT_TRUE(book.selectSheet("B"));
            ASSERT_TRUE(book.save());
        }
        const QJsonObject after = TestSupport::DumpWorkbook(path);
        EXPECT_EQ(after.value("active").toString(), QStringLiteral("B"));
        EXPECT_EQ(TestSupport::DumpedCell(after, "A", "B1").value("value").toString(), QStringLiteral("x"));
        // A5 was a shared child of A4's formula. After the rewrite it still has its own shifted
        // text, whatever form it is stored in.
        EXPECT_EQ(TestSupport::DumpedCell(after, "A", "A5").value("value").toString(), QStringLiteral("=SUM(A3:A3)"));
        EXPECT_EQ(TestSupport::DumpedCell(after, "A", "A1").value("value").toString(), QStringLiteral("hello"));
        EXPECT_EQ(after.value("defined_names").toArray(), QJsonArray({"Total"}));
        EXPECT_EQ(after.value("cells").toObject().value("B").toObject().value("merged").toArray(), QJsonArray({"A1:B2"}));
        const QJsonObject entriesBefore = before.value("entries").toObject();
        const QJsonObject entriesAfter = after.value("entries").toObject();
        for (const QString& kept : {QStringLiteral("xl/chartsheets/sheet1.xml"), QStringLiteral("xl/charts/chart1.xml"),
                                    QStringLiteral("xl/drawings/drawing1.xml"), QStringLiteral("xl/theme/theme1.xml")})
            EXPECT_EQ(entriesAfter.value(kept), entriesBefore.value(kept)) << kept.toStdString();
        if (kind == "xlsm") {
            EXPECT_EQ(entriesAfter.value("xl/vbaProject.bin"), entriesBefore.value("xl/vbaProject.bin"));
            // Two missing entries would compare equal as well. This check makes sure the macro
            // part is really there.
            EXPECT_FALSE(entriesAfter.value("xl/vbaProject.bin").toString().isEmpty());
            EXPECT_TRUE(after.value("content_types").toString().contains("application/vnd.ms-office.vbaProject"));
            EXPECT_TRUE(after.value("content_types").toString().contains("application/vnd.ms-excel.sheet.macroEnabled.main+xml"));
        }
    }
}

TEST_F(XlsxDocument, AFailedWriteLeavesTheOldFileWhole)
{
    const QString path = Fixture(QStringLiteral("fixture"), QStringLiteral("keep.xlsx"));
    // The bytes on disk are kept before the document is changed, to compare them after the failed
    // save.
    const QByteArray old = TestSupport::ReadFile(path);
    Document book(path);
    ASSERT_TRUE(book.isLoadPackage());
    book.sheet("A")->writeString(1, 1, QStringLiteral("changed"));
    // The store is told to fail writes to this file name. The changed cell exists in memory alone,
    // so the file must keep its old bytes.
    TestSupport::FileStore().FailWrites(QStringLiteral("keep.xlsx"), 0);
    EXPECT_FALSE(book.save());
    EXPECT_EQ(TestSupport::ReadFile(path), old);
    // The injected failure is lifted here, so that the calls below fail for their own reasons.
    TestSupport::FileStore().Clear();
    // A folder that cannot be made.
    TestSupport::WriteFile(P("plain"), "x");
    // The name "plain" belongs to a regular file, so no folder can be created beneath it.
    EXPECT_FALSE(book.saveAs(P("plain/sub/out.xlsx")));
    EXPECT_FALSE(Document().save());  // no file of its own
}

TEST_F(XlsxDocument, SheetNamesAndRenames)
{
    Document book;
    // Without a name the sheet gets a generated one, the first being Sheet1.
    EXPECT_TRUE(book.addSheet());
    EXPECT_EQ(book.sheetNames(), QStringList({"Sheet1"}));
    // Names with a bracket or a colon, names longer than 31 characters (here 32) and names
    // starting with an apostrophe are refused.
    for (const QString bad : {QString("a[b"), QString("a:b"), QString(32, 'x'), QString("'q")}) EXPECT_FALSE(book.addSheet(bad));
    EXPECT_TRUE(book.addSheet("Two"));
    EXPECT_EQ(book.currentWorksheet()->sheetName(), QStringLiteral("Two"));
    // A rename follows the rule for adding: a name another sheet has in a different letter case is
    // taken. Renaming to the unchanged name is refused too.
    EXPECT_FALSE(book.renameSheet("Two", "sheet1"));
    EXPECT_FALSE(book.renameSheet("Two", "Two"));
    EXPECT_TRUE(book.renameSheet("Two", "Three"));
    EXPECT_EQ(book.sheetNames(), QStringList({"Sheet1", "Three"}));
    // After the rename the old name finds nothing.
    EXPECT_FALSE(book.selectSheet("Two"));
}

TEST(XlsxReferences, ParseAndShift)
{
    struct S_Case
    {
        const char* text;
        bool ok;
        int row;
        int column;
    };
    // Column letters count in base 26 with A as 1: XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last
    // column, so XFE is one too far. Lower case is accepted. The long row number checks that a
    // value beyond 32 bits is refused and does not wrap into range.
    for (const S_Case& c : {S_Case{"A1", true, 1, 1}, S_Case{"xfd1048576", true, 1048576, 16384}, S_Case{"A0", false, 0, 0},
                            S_Case{"XFE1", false, 0, 0}, S_Case{"A1048577", false, 0, 0}, S_Case{"1A", false, 0, 0},
                            S_Case{"", false, 0, 0}, S_Case{"AAAA1", false, 0, 0}, S_Case{"A99999999999", false, 0, 0}}) {
        int row = 0;
        int column = 0;
        EXPECT_EQ(Worksheet::ParseReference(QString::fromLatin1(c.text), row, column), c.ok) << c.text;
        // The outputs are compared for valid references alone; nothing is expected of them after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
    // The shift is one row down and two columns right, so A2 becomes C3. A "$" pins its part: C$1
    // moves by column to E$1, $C1 by row to $C2. LOG10 is a function name, "A1" in double quotes a
    // string and 'A1' a sheet name, so they stay, but the cell after the sheet name moves.
    EXPECT_EQ(Worksheet::ShiftFormula("SUM(A2:B3)+$C$1+C$1+$C1+LOG10(A1)+\"A1\"+'A1'!A1", 1, 2),
              QStringLiteral("SUM(C3:D4)+$C$1+E$1+$C2+LOG10(C2)+\"A1\"+'A1'!C2"));
    // Row 1 moved up by one would be row 0, which does not exist, so the reference turns into the
    // error text.
    EXPECT_EQ(Worksheet::ShiftFormula("A1", -1, 0), QStringLiteral("#REF!"));
}
