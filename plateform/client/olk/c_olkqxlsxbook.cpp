/*
 * Lets scripts open, create, read, format and save xlsx workbooks through a book object and the
 * sheet objects it hands out. The book owns the current workbook, the workbooks replaced by
 * CreateBook and every sheet object; a sheet only borrows its worksheet and workbook. Loading
 * starts by clearing all of this, so sheets must be fetched again after it. Sheet methods count
 * rows and columns from 0, check them with Inside and shift them by one for the library. Failures
 * are reported as false, null or an empty value.
 */
#include "c_olkqxlsxbook.h"

#include "c_tclock.h"
#include "c_tdesktop.h"
#include "c_tdropfile.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "i_tpackagemanager.h"
#include "slb.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "xlsx/document.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString kBookCounter = QStringLiteral("C_OLKExcelBook");
const QString kSheetCounter = QStringLiteral("C_OLKExcelSheet");

bool EndsWithXls(const QString& path)
{
    // The suffix has to end the path, so "book.XLS" matches and "book.xlsx" does not.
    return path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
}

// Script numbering -> the workbook's (from 1).
int Row(int row)
{
    // Columns are shifted with it too: script cell (0, 0) is workbook cell (1, 1).
    return row + 1;
}
}  // namespace

// ---- ExcelBook

C_OLKExcelBook::C_OLKExcelBook()
{
    CountInstanceCreated(kBookCounter);
}

C_OLKExcelBook::~C_OLKExcelBook()
{
    // The book's end takes its sheet objects with it, so a script has to keep the book for as long
    // as it uses one of its sheets.
    Clear();
    CountInstanceDeleted(kBookCounter);
}

void C_OLKExcelBook::Clear()
{
    // The sheet objects go first because they point into the workbooks freed below. The replaced
    // workbooks can be freed here as well, since no sheet object that refers to them is left.
    for (C_OLKExcelSheet* sheet : qAsConst(m_sheets)) delete sheet;
    m_sheets.clear();
    m_workbook.reset();
    qDeleteAll(m_replacedWorkbooks);
    m_replacedWorkbooks.clear();
}

bool C_OLKExcelBook::LeavesFolder(const QString& path)
{
    int count = 0;
    // The search resumes one character after each match, so overlapping pairs count separately:
    // "..." contains two, at offsets 0 and 1.
    for (int at = path.indexOf(QStringLiteral("..")); at >= 0; at = path.indexOf(QStringLiteral(".."), at + 1)) ++count;
    return count >= 2;
}

bool C_OLKExcelBook::Load(const QString& path)
{
    TASSERT_GUI_THREAD();
    if (LeavesFolder(path)) {
        TLOG_ERROR(QStringLiteral("C_OLKExcelBook::Load > forbid access outside package folder ") + path);
        return false;
    }
    return LoadResolved(path, false);
}

bool C_OLKExcelBook::LoadFromUserChosenFile()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    // Without a main object the path is empty and the load fails in LoadResolved. The flag true
    // keeps the chosen path from being looked up in the package folder.
    return LoadResolved(main ? main->GetChosenExcelFile() : QString(), true);
}

bool C_OLKExcelBook::LoadResolved(const QString& path, bool asGiven)
{
    // Clearing comes before every check below, so even a refused .xls costs the book its former
    // workbook and the sheets handed out.
    Clear();
    if (EndsWithXls(path)) {
        TLOG_ERROR(QStringLiteral("C_OLKExcelBook xls not managed"));
        return false;
    }
    QString resolved = path;
    C_TMain* main = C_TMain::Get();
    C_TDropfile* drops = main ? main->GetDropManager() : nullptr;
    // Two kinds of path are used as they stand: one passed with asGiven, and one equal to the
    // spreadsheet dropped on the application. The test for an empty path keeps it from matching
    // when nothing has been dropped and both sides are empty.
    if (!asGiven && !(drops && !path.isEmpty() && path == drops->GetDroppedSpreadsheet())) {
        // Any other path is taken relative to the current package. The two parts are joined
        // without a separator, so one of them has to supply it. Without a package the path stays
        // empty and the load fails below.
        I_TPackageManager* packages = I_TPackageManager::Get();
        C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
        // The canonical form of a path naming no file is empty, and empty loads nothing.
        resolved = package ? QFileInfo(package->GetPath() + path).canonicalFilePath() : QString();
    }
    m_workbook.reset(new QXlsx::Document(resolved));
    // The document object exists even when nothing could be loaded, so success has to be asked for
    // separately.
    if (!m_workbook->isLoadPackage()) {
        TLOG_ERROR(QStringLiteral("C_OLKExcelBook cannot load ") + path);
        return false;
    }
    for (const QString& name : m_workbook->sheetNames()) {
        m_workbook->selectSheet(name);
        QXlsx::Worksheet* sheet = m_workbook->sheet(name);
        // Sheets of other types, such as charts, are passed over. If several worksheets pass the
        // test, the last one wins; SaveCurrent selects the remembered name again before it writes.
        if (sheet && sheet->sheetType() == QXlsx::Worksheet::WorksheetType && sheet->isSelected()) m_selectedSheet = name;
    }
    return true;
}

bool C_OLKExcelBook::Save(const QString& name)
{
    TASSERT_GUI_THREAD();
    if (!m_workbook) return false;
    if (LeavesFolder(name)) {
        TLOG_ERROR(QStringLiteral("C_OLKExcelBook::Save > forbid access outside export folder ") + name);
        return false;
    }
    C_TMain* main = C_TMain::Get();
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // The export path of the main object takes precedence, but only once the table has ended and
    // the path is set. Otherwise the path manager's export folder is used, and with neither there
    // is nowhere to save.
    QString folder;
    if (main && main->IsTableEnded() && !main->GetExportPath().isEmpty())
        folder = main->GetExportPath();
    else if (paths)
        folder = paths->GetExportFolder();
    if (folder.isEmpty()) return false;
    const QString joined = folder + SanitizeFileName(name);
    const QString directory = GetFileDirectory(joined);
    const QString extension = GetFileExtension(joined);
    // The file name gets the local time in front, with a literal h between hours and minutes:
    // "score.xlsx" saved at 14:07 ends in "14h07 score.xlsx" after the day.
    const QString base = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toString(QStringLiteral("yyyy-MM-dd HH'h'mm")) +
                         QLatin1Char(' ') + GetFileBaseName(joined);
    CreatePath(directory);
    // The parts are put together without separators, so the directory has to bring its trailing
    // slash and the extension its dot.
    QString candidate = directory + base + extension;
    // An existing file is not overwritten: the number goes up until a free name is found. It
    // starts at 2 and is padded to two digits, so the suffixes run "_02" to "_09", then "_10".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = directory + base + (n < 10 ? QStringLiteral("_0") : QStringLiteral("_")) + QString::number(n) + extension;
    // The folder is opened before the file is written, so this happens whatever saveAs returns.
    C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(directory));
    return m_workbook->saveAs(candidate);
}

bool C_OLKExcelBook::SaveCurrent()
{
    TASSERT_GUI_THREAD();
    if (!m_workbook) return false;
    // Reading a sheet by name may have moved the workbook's selection, so the sheet remembered at
    // loading is selected again before the file is written.
    m_workbook->selectSheet(m_selectedSheet);
    return m_workbook->save();
}

bool C_OLKExcelBook::SaveFromUserChosenFile()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    if (!m_workbook || !main) return false;
    return m_workbook->saveAs(main->GetChosenExcelFile());
}

C_OLKExcelSheet* C_OLKExcelBook::MakeSheet(QXlsx::Worksheet* sheet)
{
    // Only real worksheets have cells to offer, so a null or differently typed sheet yields no
    // object.
    if (!sheet || sheet->sheetType() != QXlsx::Worksheet::WorksheetType) return nullptr;
    auto* object = new C_OLKExcelSheet(sheet, m_workbook.get());
    // Each call makes a new object, even for a sheet already handed out: two GetSheet(0) calls
    // give two objects over the same worksheet. The book keeps them all until the next Clear.
    m_sheets << object;
    return object;
}

C_OLKExcelSheet* C_OLKExcelBook::GetSheet(int index)
{
    if (!m_workbook) return nullptr;
    const QStringList names = m_workbook->sheetNames();
    // The index counts from 0 over all sheet names, including sheets that are no worksheets. A
    // valid index can therefore still give null through MakeSheet, while GetName returns that
    // sheet's name.
    if (index < 0 || index >= names.size()) return nullptr;
    return MakeSheet(m_workbook->sheet(names.at(index)));
}

C_OLKExcelSheet* C_OLKExcelBook::GetSheetByName(const QString& name)
{
    return m_workbook ? MakeSheet(m_workbook->sheet(name)) : nullptr;
}

QString C_OLKExcelBook::GetName(int index) const
{
    if (!m_workbook) return QString();
    const QStringList names = m_workbook->sheetNames();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

int C_OLKExcelBook::GetSheetCount() const
{
    return m_workbook ? int(m_workbook->sheetNames().size()) : 0;
}

bool C_OLKExcelBook::CreateBook(const QString& name)
{
    TASSERT_GUI_THREAD();
    // The name serves only for this test and is not kept; the new workbook gets its file name when
    // it is saved. A refusal leaves the current workbook in place, unlike in LoadResolved.
    if (EndsWithXls(name)) {
        TLOG_ERROR(QStringLiteral("C_OLKExcelBook::CreateBook xls not managed"));
        return false;
    }
    // Sheet objects handed out keep the workbook they came from until the next clearing.
    if (m_workbook) m_replacedWorkbooks << m_workbook.release();
    m_workbook.reset(new QXlsx::Document());
    return true;
}

void C_OLKExcelBook::AddSheet(const QString& name)
{
    if (m_workbook) m_workbook->addSheet(name);
}

// ---- ExcelSheet

C_OLKExcelSheet::C_OLKExcelSheet(QXlsx::Worksheet* sheet, QXlsx::Document* workbook) : m_sheet(sheet), m_workbook(workbook)
{
    CountInstanceCreated(kSheetCounter);
}

C_OLKExcelSheet::~C_OLKExcelSheet()
{
    CountInstanceDeleted(kSheetCounter);
}

bool C_OLKExcelSheet::Inside(int row, int column)
{
    // Tests the script's numbering before the shift: the last row allowed, kMaxRows - 1, becomes
    // kMaxRows in the workbook. Callers must test before they call Row, which also keeps the
    // addition from overflowing.
    return row >= 0 && row < QXlsx::Worksheet::kMaxRows && column >= 0 && column < QXlsx::Worksheet::kMaxColumns;
}

QString C_OLKExcelSheet::ReadStr(int row, int column) const
{
    // The value is converted to text, so a number cell gives its digits. An absent cell and one
    // outside the sheet both give an empty string.
    return Inside(row, column) ? m_sheet->read(Row(row), Row(column)).toString() : QString();
}

bool C_OLKExcelSheet::WriteStr(int row, int column, const QString& text)
{
    return Inside(row, column) && m_sheet->writeString(Row(row), Row(column), text);
}

double C_OLKExcelSheet::ReadNum(int row, int column) const
{
    // Text that is no number converts to 0, the same answer as for an absent cell; GetCellType
    // tells them apart.
    return Inside(row, column) ? m_sheet->read(Row(row), Row(column)).toDouble() : 0;
}

bool C_OLKExcelSheet::WriteNum(int row, int column, double number)
{
    return Inside(row, column) && m_sheet->writeNumeric(Row(row), Row(column), number);
}

bool C_OLKExcelSheet::ReadBool(int row, int column) const
{
    // For text, Qt's conversion gives false for an empty string, "0" and "false" and true for
    // anything else.
    return Inside(row, column) && m_sheet->read(Row(row), Row(column)).toBool();
}

bool C_OLKExcelSheet::WriteBool(int row, int column, bool value)
{
    return Inside(row, column) && m_sheet->writeBool(Row(row), Row(column), value);
}

bool C_OLKExcelSheet::ReadBlank(int row, int column) const
{
    // Tests whether a cell exists, not what it holds. A position outside the sheet counts as
    // blank, so true does not mean that the position can be written.
    return !Inside(row, column) || !m_sheet->cellAt(Row(row), Row(column));
}

bool C_OLKExcelSheet::WriteBlank(int row, int column)
{
    return Inside(row, column) && m_sheet->writeBlank(Row(row), Row(column));
}

int C_OLKExcelSheet::LastRow() const
{
    // Returned in the workbook's numbering, without shifting back: if the last used row is script
    // row 4, the result is 5. A script can thus loop from 0 while the row is below it. LastCol
    // works the same way.
    return m_sheet->dimension().lastRow();
}

int C_OLKExcelSheet::LastCol() const
{
    return m_sheet->dimension().lastColumn();
}

QString C_OLKExcelSheet::GetName() const
{
    return m_sheet->sheetName();
}

bool C_OLKExcelSheet::InsertRow(int, int)
{
    // No row is inserted, whatever the arguments, and false tells the script so.
    return false;
}

QString C_OLKExcelSheet::GetCellType(int row, int column) const
{
    const QXlsx::Cell* cell = Inside(row, column) ? m_sheet->cellAt(Row(row), Row(column)) : nullptr;
    // Covers both a position outside the sheet and a cell that does not exist, as distinct from
    // "blank" at the end, which is for a cell that exists with a type not named here.
    if (!cell) return QStringLiteral("empty");
    switch (cell->cellType()) {
    case QXlsx::Cell::BooleanType:
        return QStringLiteral("boolean");
    case QXlsx::Cell::DateType:
        // A date cell answers with an empty string, which is neither "empty" nor "blank", so a
        // script can still recognise it.
        return QString();
    case QXlsx::Cell::ErrorType:
        return QStringLiteral("error");
    case QXlsx::Cell::InlineStringType:
    case QXlsx::Cell::SharedStringType:
    case QXlsx::Cell::StringType:
        return QStringLiteral("string");
    case QXlsx::Cell::NumberType:
        return QStringLiteral("number");
    case QXlsx::Cell::CustomType:
        break;
    }
    return QStringLiteral("blank");
}

bool C_OLKExcelSheet::IsFormula(int row, int column) const
{
    const QXlsx::Cell* cell = Inside(row, column) ? m_sheet->cellAt(Row(row), Row(column)) : nullptr;
    return cell && cell->hasFormula();
}

QString C_OLKExcelSheet::ReadFormula(int row, int column) const
{
    const QXlsx::Cell* cell = Inside(row, column) ? m_sheet->cellAt(Row(row), Row(column)) : nullptr;
    // An empty string means no cell or no formula; IsFormula answers the same question as a bool.
    return cell && cell->hasFormula() ? cell->formula().formulaText() : QString();
}

void C_OLKExcelSheet::SetName(const QString& name)
{
    // The rename goes through the workbook, which finds the sheet by its present name. That name
    // is read at the call, so earlier renames are taken into account.
    m_workbook->renameSheet(m_sheet->sheetName(), name);
}

void C_OLKExcelSheet::setColWidth(int column, int width)
{
    // Row 0 is always inside, so this tests the column alone. The same column is passed as first
    // and last, which limits the width to that one; setRowHeight does the same for rows.
    if (Inside(0, column)) m_sheet->setColumnWidth(Row(column), Row(column), width);
}

void C_OLKExcelSheet::setRowHeight(int row, int height)
{
    if (Inside(row, 0)) m_sheet->setRowHeight(Row(row), Row(row), height);
}

// The six cell formats a script names by number.
enum E_TCellFormat : int {
    kCellFormatBordered = 1,  // thin border
    kCellFormatHeader = 2,    // thin border, light blue fill, bold
    kCellFormatAlert = 3,     // medium red border, bold
    kCellFormatBoldRed = 4,   // bold red text
    kCellFormatNote = 5,      // italic dark grey text
    kCellFormatGood = 6,      // dark green text on light green
};

void C_OLKExcelSheet::SetCellFormat(int row, int column, int kind)
{
    if (!Inside(row, column)) return;
    const QColor red(255, 0, 0);
    const QColor white(255, 255, 255);
    // Starts without any property set, so each case states its whole look and nothing carries over
    // from a format applied earlier.
    QXlsx::Format format;
    switch (kind) {
    case kCellFormatBordered:
        format.setBorderStyle(QXlsx::Format::BorderThin);
        break;
    case kCellFormatHeader:
        format.setBorderStyle(QXlsx::Format::BorderThin);
        format.setFillPattern(QXlsx::Format::PatternSolid);
        format.setPatternBackgroundColor(QColor(153, 204, 255));
        format.setPatternForegroundColor(white);
        format.setFontBold(true);
        break;
    case kCellFormatAlert:
        format.setBorderStyle(QXlsx::Format::BorderMedium);
        format.setFontBold(true);
        format.setBorderColor(red);
        break;
    case kCellFormatBoldRed:
        format.setFontBold(true);
        format.setFontColor(red);
        break;
    case kCellFormatNote:
        format.setFontItalic(true);
        format.setFontColor(QColor(64, 64, 64));
        break;
    case kCellFormatGood:
        format.setFontColor(QColor(0, 97, 0));
        format.setFillPattern(QXlsx::Format::PatternSolid);
        format.setPatternBackgroundColor(QColor(198, 239, 206));
        format.setPatternForegroundColor(white);
        break;
    default:
        // An unknown number is no error: the cell is still written below, with a format that sets
        // nothing.
        break;
    }
    // The format travels with a write, so the cell's present value is read and written back
    // together with it.
    m_sheet->write(Row(row), Row(column), m_sheet->read(Row(row), Row(column)), format);
}

// ---- registration

void C_OLKExcelBook::RegisterScriptClass()
{
    // Scripts can construct a book themselves, and obtain its sheets through GetSheet and
    // GetSheetByName.
    OLK::Class<C_OLKExcelBook, OLK::Instance::NoCopy>("ExcelBook")
        .constructor()
        .set("Load", &C_OLKExcelBook::Load)
        .set("LoadFromUserChosenFile", &C_OLKExcelBook::LoadFromUserChosenFile)
        .set("Save", &C_OLKExcelBook::Save)
        .set("SaveCurrent", &C_OLKExcelBook::SaveCurrent)
        .set("SaveFromUserChosenFile", &C_OLKExcelBook::SaveFromUserChosenFile)
        .set("GetSheet", &C_OLKExcelBook::GetSheet)
        .set("GetSheetByName", &C_OLKExcelBook::GetSheetByName)
        .set("GetName", &C_OLKExcelBook::GetName)
        .set("GetSheetCount", &C_OLKExcelBook::GetSheetCount)
        .set("CreateBook", &C_OLKExcelBook::CreateBook)
        .set("AddSheet", &C_OLKExcelBook::AddSheet);
}

// Scripts cannot make one: the constructor's argument types are no script classes.
void C_OLKExcelSheet::RegisterScriptClass()
{
    OLK::Class<C_OLKExcelSheet, OLK::Instance::NoCopy>("ExcelSheet")
        .constructor<QXlsx::Worksheet*, QXlsx::Document*>()
        .set("ReadStr", &C_OLKExcelSheet::ReadStr)
        .set("WriteStr", &C_OLKExcelSheet::WriteStr)
        .set("ReadNum", &C_OLKExcelSheet::ReadNum)
        .set("WriteNum", &C_OLKExcelSheet::WriteNum)
        .set("ReadBool", &C_OLKExcelSheet::ReadBool)
        .set("WriteBool", &C_OLKExcelSheet::WriteBool)
        .set("ReadBlank", &C_OLKExcelSheet::ReadBlank)
        .set("WriteBlank", &C_OLKExcelSheet::WriteBlank)
        .set("LastRow", &C_OLKExcelSheet::LastRow)
        .set("LastCol", &C_OLKExcelSheet::LastCol)
        .set("GetName", &C_OLKExcelSheet::GetName)
        .set("InsertRow", &C_OLKExcelSheet::InsertRow)
        .set("GetCellType", &C_OLKExcelSheet::GetCellType)
        .set("IsFormula", &C_OLKExcelSheet::IsFormula)
        .set("ReadFormula", &C_OLKExcelSheet::ReadFormula)
        .set("SetName", &C_OLKExcelSheet::SetName)
        .set("setColWidth", &C_OLKExcelSheet::setColWidth)
        .set("setRowHeight", &C_OLKExcelSheet::setRowHeight)
        .set("SetCellFormat", &C_OLKExcelSheet::SetCellFormat);
}
