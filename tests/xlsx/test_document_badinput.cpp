// Workbooks from packages and users as they come: damaged archives, missing parts, targets
// outside the archive, bad indices, references and values, deep nesting and entity bombs, and
// a seeded mutation fuzz at zip and XML level. Nothing crashes; a failed load leaves an
// empty document.
#include "c_ttempfoldertest.h"
#include "c_tzipwriter.h"
#include "tworkbooks.h"
#include "xlsx/document.h"

#include <QMap>
#include <QRandomGenerator>
#include <sys/stat.h>

using QXlsx::Document;
using QXlsx::Worksheet;

namespace {
// The workbook, the shared strings and the sheet all use this one namespace.
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Only defaults by file extension are declared and no part has an override, so the loader has to
// find the workbook and sheets through the relationships.
QByteArray ContentTypes()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
}

// The loader starts here: this relationship leads from the package root to the workbook part.
QByteArray PackageRelationships()
{
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"xl/workbook.xml\"/></Relationships>";
}

// The sheet's r:id must match the rId1 of WorkbookRelationships(), which holds the path of the
// sheet part.
QByteArray WorkbookXml()
{
    return QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"R\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The target is relative to the xl folder, where the workbook lies. Tests pass another one to
// point the sheet elsewhere, while the shared strings stay in place.
QByteArray WorkbookRelationships(const QByteArray& sheetTarget = "worksheets/sheet1.xml")
{
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
           "Target=\"" + sheetTarget + "\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
           "Target=\"sharedStrings.xml\"/></Relationships>";
}

// With two strings the valid indices are 0 and 1. The tests count on 2 being the first one out of
// range.
QByteArray SharedStrings()
{
    return QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + kMain + "\"><si><t>zero</t></si><si><t>one</t></si></sst>";
}

// Both arguments go in unescaped, so a test can pass broken markup. The second one lands after
// sheetData, where merged cells and extension lists belong.
QByteArray Sheet(const QByteArray& sheetData, const QByteArray& after = QByteArray())
{
    return QByteArray("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain + "\"><sheetData>" + sheetData + "</sheetData>" + after +
           "</worksheet>";
}

class XlsxBadInput : public C_TTempFolderTest
{
protected:
    // A workbook of those entries (name -> bytes) at the relative path.
    QString Zip(const QString& name, const QMap<QByteArray, QByteArray>& entries)
    {
        const QString path = P(name);
        // gtest's ASSERT macros need a function returning void, so a failure is recorded with
        // EXPECT and a null writer is handled by the early return.
        std::unique_ptr<C_TZipWriter> zip = C_TZipWriter::Create(path.toUtf8());
        EXPECT_NE(zip, nullptr);
        if (!zip) return path;
        int n = 0;
        // QMap iterates in key order, so the same entries give the same archive order, with
        // [Content_Types].xml first. AddFile() takes a source path, so the bytes go through a
        // numbered file first, whose name does not depend on the entry's.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QString source = P(QStringLiteral("parts/%1").arg(++n));
            TestSupport::WriteFile(source, it.value());
            EXPECT_EQ(zip->AddFile(it.key(), source.toUtf8()), int(C_TZipWriter::kOk));
        }
        // The archive must be closed before a test opens the returned path.
        EXPECT_EQ(zip->Close(), int(C_TZipWriter::kOk));
        return path;
    }
    // A minimal workbook that loads, from which tests remove or replace one entry. The argument is
    // the whole sheet part, not just its rows, so it can be text that is no XML at all.
    QMap<QByteArray, QByteArray> Entries(const QByteArray& sheet)
    {
        return {{"[Content_Types].xml", ContentTypes()},
                {"_rels/.rels", PackageRelationships()},
                {"xl/workbook.xml", WorkbookXml()},
                {"xl/_rels/workbook.xml.rels", WorkbookRelationships()},
                {"xl/sharedStrings.xml", SharedStrings()},
                {"xl/worksheets/sheet1.xml", sheet}};
    }
    // Counts the lines that contain the text, not its occurrences within a line.
    static int Count(const QStringList& lines, const QString& text)
    {
        int count = 0;
        for (const QString& line : lines) count += line.contains(text) ? 1 : 0;
        return count;
    }
};
}  // namespace

TEST_F(XlsxBadInput, DamagedArchivesAndMissingPartsFailTheLoad)
{
    const QString good = Zip("good.xlsx", Entries(Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")));
    // The intact package has to load first, otherwise the failures below would prove nothing about
    // the damage.
    ASSERT_TRUE(Document(good).isLoadPackage());
    const QByteArray bytes = TestSupport::ReadFile(good);

    TestSupport::WriteFile(P("text.xlsx"), "not a zip at all");
    // A zip's directory is at its end, so the first half of the file has entries but no directory.
    TestSupport::WriteFile(P("cut.xlsx"), bytes.left(bytes.size() / 2));
    TestSupport::WriteFile(P("empty.xlsx"), QByteArray());
    QMap<QByteArray, QByteArray> noWorkbook = Entries(Sheet(""));
    noWorkbook.remove("xl/workbook.xml");
    QMap<QByteArray, QByteArray> noSheet = Entries(Sheet(""));
    noSheet.remove("xl/worksheets/sheet1.xml");
    QMap<QByteArray, QByteArray> outside = Entries(Sheet(""));
    // From the xl folder three steps up lead above the archive's root.
    outside["xl/_rels/workbook.xml.rels"] = WorkbookRelationships("../../../etc/passwd");
    QMap<QByteArray, QByteArray> external = Entries(Sheet(""));
    external["xl/_rels/workbook.xml.rels"] = WorkbookRelationships("file:///etc/passwd");
    QMap<QByteArray, QByteArray> noTypes = Entries(Sheet(""));
    noTypes.remove("[Content_Types].xml");
    // Opening a FIFO for reading normally blocks until a writer comes. A loader that did not check
    // the file's kind would hang here.
    ASSERT_EQ(mkfifo(P("fifo.xlsx").toUtf8().constData(), 0600), 0);
    // The list also holds a folder, m_root, and a path where nothing exists. The Zip() calls write
    // their archives while the list is built.
    const QStringList failing = {P("fifo.xlsx"), m_root, P("text.xlsx"), P("cut.xlsx"), P("empty.xlsx"), P("missing.xlsx"), Zip("nowb.xlsx", noWorkbook),
                                 Zip("nosheet.xlsx", noSheet), Zip("outside.xlsx", outside), Zip("external.xlsx", external),
                                 Zip("notypes.xlsx", noTypes), Zip("notxml.xlsx", Entries("<<<"))};
    for (const QString& path : failing) {
        SCOPED_TRACE(path.toStdString());
        TestSupport::TakeLogLines();
        Document book(path);
        EXPECT_FALSE(book.isLoadPackage());
        EXPECT_TRUE(book.sheetNames().isEmpty());
        EXPECT_FALSE(book.save());  // never over the file that failed
    }
    // An absolute target is looked up inside the archive.
    QMap<QByteArray, QByteArray> absolute = Entries(Sheet("<row r=\"1\"><c r=\"A1\"><v>4</v></c></row>"));
    absolute["xl/_rels/workbook.xml.rels"] = WorkbookRelationships("/xl/worksheets/sheet1.xml");
    Document book(Zip("absolute.xlsx", absolute));
    ASSERT_TRUE(book.isLoadPackage());
    EXPECT_EQ(book.sheet("R")->read(1, 1).toDouble(), 4);
}

TEST_F(XlsxBadInput, BadIndicesReferencesAndValues)
{
    // Row 1 has one valid shared string index and three bad ones, row 2 four bad references before
    // a good one, row 3 bad values and style indices. Two rows with unusable numbers follow.
    const QByteArray data =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"C1\" t=\"s\"><v>-1</v></c>"
        "<c r=\"D1\" t=\"s\"><v>x</v></c></row>"
        "<row r=\"2\"><c r=\"A0\"><v>1</v></c><c r=\"XFE2\"><v>1</v></c><c r=\"A1048577\"><v>1</v></c><c r=\"%%\"><v>1</v></c>"
        "<c r=\"B2\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>abc</v></c><c r=\"B3\" t=\"b\"><v>2</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
        "<c r=\"D3\" s=\"999\"><v>1</v></c><c r=\"E3\" s=\"-4\"><v>1</v></c></row>"
        "<row r=\"0\"><c><v>1</v></c></row><row r=\"x\"><c><v>1</v></c></row>";
    Document book(Zip("bad.xlsx", Entries(Sheet(data))));
    // The log is taken right after loading, so it holds the loader's warnings and none from the
    // reads or the save below.
    const QStringList log = TestSupport::TakeLogLines();
    ASSERT_TRUE(book.isLoadPackage());
    Worksheet* r = book.sheet("R");
    EXPECT_EQ(r->read(1, 1).toString(), QStringLiteral("one"));
    // A bad index costs the cell its text, not the workbook its load.
    for (int column : {2, 3, 4}) EXPECT_EQ(r->read(1, column).toString(), QString()) << column;
    // Three bad indices in the sheet give one line, so a badly damaged file cannot flood the log.
    EXPECT_EQ(Count(log, QStringLiteral("shared string index")), 1);
    // Bad references and bad row numbers share one warning: four cells and two rows together give
    // a single line.
    EXPECT_EQ(Count(log, QStringLiteral("invalid cell reference")) + Count(log, QStringLiteral("invalid row number")), 1);
    EXPECT_EQ(r->read(2, 2).toDouble(), 2);  // the cell after the skipped ones
    // The rows numbered 0 and x add no cells, so the used range still ends at row 3.
    EXPECT_EQ(r->dimension().lastRow(), 3);
    // Text in a number cell reads as 0, and a boolean cell with 2 reads as false.
    EXPECT_EQ(r->read(3, 1).toDouble(), 0);
    EXPECT_EQ(r->read(3, 2).toBool(), false);
    EXPECT_EQ(r->read(3, 3).toBool(), true);
    // An index outside the style table, too high or negative, becomes -1, which means no style.
    EXPECT_EQ(r->cellAt(3, 4)->styleIndex(), -1);
    EXPECT_EQ(r->cellAt(3, 5)->styleIndex(), -1);
    // Loaded twice: one warning per load.
    Document again(P("bad.xlsx"));
    EXPECT_EQ(Count(TestSupport::TakeLogLines(), QStringLiteral("shared string index")), 1);
    // Saving must not carry the bad indices on in a way that keeps the copy from loading.
    ASSERT_TRUE(book.saveAs(P("bad-out.xlsx")));
    EXPECT_TRUE(Document(P("bad-out.xlsx")).isLoadPackage());
}

TEST_F(XlsxBadInput, DeepNestingAndEntityBombs)
{
    // Ten thousand nested elements go both into a cell and behind the sheet data. A reader or
    // writer that recursed once per level would use up that much stack.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i) deep += "<x>";
    for (int i = 0; i < 10000; ++i) deep += "</x>";
    const QByteArray cells = "<row r=\"1\"><c r=\"A1\"><v>1</v>" + deep + "</c></row>";
    Document nested(Zip("deep.xlsx", Entries(Sheet(cells, "<extLst>" + deep + "</extLst>"))));
    ASSERT_TRUE(nested.isLoadPackage());
    // The value that precedes the nested elements in the cell is still read.
    EXPECT_EQ(nested.sheet("R")->read(1, 1).toDouble(), 1);
    ASSERT_TRUE(nested.saveAs(P("deep-out.xlsx")));
    EXPECT_TRUE(Document(P("deep-out.xlsx")).isLoadPackage());

    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity repeats the one before it ten times: a has 10 characters, b 100, and so on up to
    // k with 10 to the 11th power.
    for (char c = 'b'; c <= 'k'; ++c) {
        const char previous = char(c - 1);
        bomb += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + previous + ";" + "&" + previous + ";&" + previous + ";&" +
                previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" + previous +
                ";\">";
    }
    bomb += QByteArray("]><worksheet xmlns=\"") + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&k;</t></is></c></row></sheetData></worksheet>";
    Document exploded(Zip("bomb.xlsx", Entries(bomb)));
    // The loader may refuse the file or cut the expansion short. If it loads, the text must stay
    // below a million characters.
    if (exploded.isLoadPackage()) EXPECT_LT(exploded.sheet("R")->read(1, 1).toString().size(), 1000000);
}

// Seeded, bounded: the same cases in every run.
TEST_F(XlsxBadInput, MutatedWorkbooksNeverCrash)
{
    const QString fixture = P("fixture.xlsx");
    TestSupport::WriteWorkbookFixture(QStringLiteral("fixture"), fixture);
    const QByteArray original = TestSupport::ReadFile(fixture);
    ASSERT_GT(original.size(), 100);
    // One generator serves both loops, so an extra draw in the first changes the cases of the
    // second as well.
    QRandomGenerator random(4801);
    int loaded = 0;
    for (int i = 0; i < 120; ++i) {
        QByteArray bytes = original;
        // Every third case cuts the archive at a random length, which can be 0. The others flip
        // one to eight single bits.
        if (i % 3 == 0) {
            bytes.truncate(int(random.bounded(bytes.size())));
        } else {
            const int flips = 1 + int(random.bounded(8));
            for (int f = 0; f < flips; ++f) {
                const int at = int(random.bounded(bytes.size()));
                bytes[at] = char(bytes.at(at) ^ (1 << random.bounded(8)));
            }
        }
        TestSupport::WriteFile(P("zip.xlsx"), bytes);
        Document book(P("zip.xlsx"));
        // A refused load is a valid result here; the test asks that what does load can be used and
        // saved.
        if (!book.isLoadPackage()) continue;
        ++loaded;
        for (const QString& name : book.sheetNames()) (void)book.sheet(name)->dimension();
        EXPECT_TRUE(book.saveAs(P("zip-out.xlsx")));
    }

    // The seed sheet has shared and inline strings, a shared formula with its child, a boolean, an
    // error, a date, a row height and a merged range, so the mutations reach many branches of the
    // reader.
    const QByteArray sheet = Sheet(
        "<row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><r><t>a</t></r></is></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">SUM(B1:B1)</f><v>1</v></c><c r=\"B2\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/></c><c r=\"B3\" t=\"e\"><v>#N/A</v></c><c r=\"C3\" t=\"d\"><v>2024-01-01</v></c></row>",
        "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>");
    // These replace quoted values: references and numbers out of range, 1e400 beyond what a double
    // holds, type names in the wrong place and bytes that are not UTF-8.
    const QList<QByteArray> garbage = {"-1", "A0", "99999999999", "", "XFE1", "&amp;", "1e400", "shared", "s", "\xff\xfe"};
    for (int i = 0; i < 200; ++i) {
        QByteArray xml = sheet;
        const int operations = 1 + int(random.bounded(4));
        for (int o = 0; o < operations; ++o) {
            const int at = int(random.bounded(xml.size()));
            // The length is 0 to 40 and stops at the end of the text: 10 bytes before the end it
            // is 0 to 10.
            const int length = int(random.bounded(std::min(40, xml.size() - at) + 1));
            switch (random.bounded(4)) {
            case 0:
                xml.remove(at, length);
                break;
            case 1:
                // Doubles a piece in place, which can repeat attributes, cells or half a tag.
                xml.insert(at, xml.mid(at, length));
                break;
            case 2: {
                const int quote = xml.indexOf('"', at);
                const int end = quote < 0 ? -1 : xml.indexOf('"', quote + 1);
                // Without two quotes after the position, end is -1 and nothing is replaced. The
                // quotes found may also enclose the text between two attributes.
                if (end > quote) xml.replace(quote + 1, end - quote - 1, garbage.at(int(random.bounded(garbage.size()))));
                break;
            }
            default: {
                const int tag = xml.indexOf('<', at);
                // Overwrites the character after "<", so "<row" can become "<cow" and "</c>" can
                // become "<vc>". This gives wrong elements and unbalanced tags.
                if (tag >= 0 && tag + 1 < xml.size()) xml[tag + 1] = "cvrfsx"[random.bounded(6)];
            }
            }
        }
        Document book(Zip(QStringLiteral("xml.xlsx"), Entries(xml)));
        if (!book.isLoadPackage()) continue;
        ++loaded;
        Worksheet* r = book.sheet("R");
        ASSERT_NE(r, nullptr);
        // The seed's cells lie within these three rows and columns. Cells lost to a mutation are
        // read too and must do no harm.
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 3; ++column) (void)r->read(row, column).toString();
        // Whatever the loader accepted has to be writable, and the result has to load again. The
        // mutated XML is printed on a failure to reproduce the case.
        ASSERT_TRUE(book.saveAs(P("xml-out.xlsx")));
        EXPECT_TRUE(Document(P("xml-out.xlsx")).isLoadPackage()) << xml.constData();
    }
    // If nothing had loaded, the checks after loading would have been skipped in both loops and
    // the test would pass without testing them.
    EXPECT_GT(loaded, 0);
}
