// What the converter reads of the measuring tool's output, the page scale it derives, and the
// file-kind tests: tables of cases and a seeded fuzz of the info file.
#include "c_tconverter.h"

#include "c_tbandwitdthmanager.h"
#include "c_tconverterownerrecorder.h"
#include "c_tfakedoctools.h"
#include "c_tpathmanager.h"
#include "c_ttempfoldertest.h"

#include <QFile>
#include <QPointer>
#include <QSize>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
// Checks what the converter makes of the measuring tool's text, from the raw bytes to the page
// size a table shows. Read() puts a case into one scratch file and runs
// C_TConverter::ReadInfoFile() on it, which gives a page count and a box, with -1 for what it
// could not read. ComputePageScale() and PdfPageSize() then turn a box into pixels, and the
// file-kind functions sort paths by extension. The tables fix exact answers, the first fuzz checks
// only ranges, and the last test sends odd boxes through a whole converter and its owner's
// reports.
C_TConverter::S_TInfo Read(const QByteArray& text)
{
    // The cases share this one path, so Truncate is needed: a short case after a long one would
    // otherwise keep the old tail. The file is closed before it is parsed, because QFile buffers
    // its writes and the reader opens the path by itself.
    const QString path = TestSupport::HomeDir() + QStringLiteral("/info-case.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    return C_TConverter::ReadInfoFile(path);
}

// A field that cannot be read is -1, and each field stands alone: a bad box leaves the page count
// as it was, and a missing count leaves the box. The two sides go together, so one bad number in
// the brackets makes both -1.
TEST(ConverterInfoFile, TableOfOutputs)
{
    struct S_TCase
    {
        const char* name;
        QByteArray text;
        qint64 pages;
        double width;
        double height;
    };
    // The heading and the start of the box line, up to where the brackets begin; each case adds
    // its own brackets. The box is read from the line after the heading, which is why a "Pages:"
    // line placed there is lost as a page count.
    const QByteArray box = "Mediaboxes (1):\n\t1\t(1 0 R):\t";
    // The brackets hold two corners, so the sides are differences: [ 10.5 20 605.776 861.89 ]
    // gives 605.776 - 10.5 = 595.276 and 861.89 - 20 = 841.89. The two long lines fix where a line
    // is cut: after 2048 filler bytes "Pages: 6" still counts, after 2047 it does not, so another
    // read length in the parser changes these results.
    const S_TCase cases[] = {
        {"mutool's A4", "doc.pdf:\n\nPDF-1.7\nPages: 3\n\n" + box + "[ 0 0 595 842 ]\n", 3, 595, 842},
        {"fractions and an offset box", "Pages: 2\n" + box + "[ 10.5 20 605.776 861.89 ]\n", 2, 595.276, 841.89},
        {"CR LF line ends", "Pages: 4\r\n" + QByteArray(box).replace('\n', "\r\n") + "[ 0 0 612 792 ]\r\n", 4, 612, 792},
        {"no media box", "Pages: 5\n", 5, -1, -1},
        {"no pages", box + "[ 0 0 595 842 ]\n", -1, 595, 842},
        {"pages of junk", "Pages: many\n", -1, -1, -1},
        {"pages with blanks around", "Pages:    12   \n", 12, -1, -1},
        {"negative pages", "Pages: -5\n", -5, -1, -1},
        {"no page", "Pages: 0\n", 0, -1, -1},
        {"pages past 32 bits", "Pages: 1099511627776\n", 1099511627776LL, -1, -1},
        {"pages past 64 bits", "Pages: 99999999999999999999999\n", -1, -1, -1},
        {"the last pages line counts", "Pages: 2\nPages: 7\n", 7, -1, -1},
        {"box without brackets", "Pages: 1\nMediaboxes (1):\n0 0 595 842\n", 1, -1, -1},
        {"missing closing bracket", "Pages: 1\n" + box + "[ 0 0 595 842\n", 1, -1, -1},
        {"brackets the wrong way", "Pages: 1\n" + box + "] 0 0 595 842 [\n", 1, -1, -1},
        {"empty brackets", "Pages: 1\n" + box + "[]\n", 1, -1, -1},
        {"three numbers", "Pages: 1\n" + box + "[ 0 0 595 ]\n", 1, -1, -1},
        {"a word in the box", "Pages: 1\n" + box + "[ 0 0 wide 842 ]\n", 1, -1, -1},
        {"zero width", "Pages: 1\n" + box + "[ 0 0 0 842 ]\n", 1, -1, -1},
        {"negative height", "Pages: 1\n" + box + "[ 0 842 595 0 ]\n", 1, -1, -1},
        {"infinite", "Pages: 1\n" + box + "[ 0 0 inf 842 ]\n", 1, -1, -1},
        {"not a number", "Pages: 1\n" + box + "[ 0 0 nan 842 ]\n", 1, -1, -1},
        {"huge", "Pages: 1\n" + box + "[ 0 0 1e300 842 ]\n", 1, -1, -1},
        {"a second box line is not read", "Pages: 1\n" + box + "[ 0 0 100 200 ]\nMediaboxes (1):\n\t1\t(2 0 R):\t[ 0 0 300 400 ]\n",
         1, 100, 200},
        {"a bad first box stays none", "Pages: 1\n" + box + "[ x ]\nMediaboxes (1):\n\t1\t(2 0 R):\t[ 0 0 300 400 ]\n", 1, -1,
         -1},
        {"the box line is no pages line", "Mediaboxes (1):\nPages: 9\n", -1, -1, -1},
        {"a long line's tail is a line of its own", QByteArray(2048, 'x') + "Pages: 6\n", 6, -1, -1},
        {"a long line in one piece is skipped", QByteArray(2047, 'x') + "Pages: 6\n", -1, -1, -1},
        {"nothing", "", -1, -1, -1},
    };
    for (const S_TCase& c : cases) {
        // The cases run in one loop, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        const C_TConverter::S_TInfo info = Read(c.text);
        EXPECT_EQ(info.m_pages, c.pages);
        // The sides come from subtracting decimal fractions, which doubles hold only nearly, so
        // they are compared with a tolerance; the page count is an integer and must match exactly.
        EXPECT_NEAR(info.m_boxWidth, c.width, 1e-9);
        EXPECT_NEAR(info.m_boxHeight, c.height, 1e-9);
    }
    // A file that cannot be opened gives the same -1 as an empty one, so a caller has a single
    // "not measured" value to test for.
    EXPECT_EQ(C_TConverter::ReadInfoFile(TestSupport::HomeDir() + "/no-such-info.txt").m_pages, -1);
}

// The scale brings the shorter side to the minimum, unless that takes the longer side above 1920,
// which then decides. For 500 x 300 and 1350 the first scale is 4.5 and the width 2250, so the
// scale becomes 1920 / 500 = 3.84 and the page 1920 x 1152. A minimum of -1 only shrinks: 1000 x
// 800 stays as it is.
TEST(ConverterPageScale, PartExamplesAndEdges)
{
    struct S_TCase
    {
        int width, height, minimum;
        QSize expected;
    };
    const S_TCase cases[] = {{595, 842, 1350, {1350, 1910}}, {612, 792, 1350, {1350, 1747}}, {500, 300, 1350, {1920, 1152}},
                             {4000, 3000, -1, {1920, 1440}}, {1000, 800, -1, {1000, 800}},  {842, 595, 1350, {1910, 1350}},
                             {1350, 1350, 1350, {1350, 1350}}, {1, 1000, 1350, {1, 1920}}, {3000, 10, -1, {1920, 6}}};
    for (const S_TCase& c : cases) {
        const double s = C_TConverter::ComputePageScale(c.width, c.height, c.minimum);
        // The sides are cut, not rounded: 842 x 1350 / 595 is 1910.4 and counts as 1910.
        EXPECT_EQ(QSize(int(c.width * s), int(c.height * s)), c.expected) << c.width << "x" << c.height;
    }
    // A side of zero or below has no scale. The answer is exactly 0, so a caller can test for it
    // before using the result.
    EXPECT_EQ(C_TConverter::ComputePageScale(0, 842, 1350), 0.0);
    EXPECT_EQ(C_TConverter::ComputePageScale(595, -1, 1350), 0.0);
    // The box keeps its fractions for the sides, the scale takes its whole points.
    EXPECT_EQ(C_TConverter::PdfPageSize(595.304, 841.89), QSize(1350, 1910));
    // The scale comes from 1000 whole points, 1920 / 1000 = 1.92, but the width keeps its
    // fraction: 1000.9 x 1.92 is 1921.7, which has to be held at 1920.
    EXPECT_EQ(C_TConverter::PdfPageSize(1000.9, 500), QSize(1920, 960)) << "never above 1920";
    // Where the scale's rounding would take a pixel off the limit.
    EXPECT_EQ(C_TConverter::PdfPageSize(161, 200), QSize(1350, 1677));
    // Here the long side sets the scale, 1920 / 2148. Multiplying back may land just under 1920,
    // and cutting that would give 1919, so the limiting side must come out as the limit itself.
    EXPECT_EQ(C_TConverter::PdfPageSize(2148, 1000), QSize(1920, 893));
    EXPECT_EQ(C_TConverter::PdfPageSize(955, 1350), QSize(1350, 1908));
    // Half a point has no whole point to scale by, so the size is empty on both sides.
    EXPECT_EQ(C_TConverter::PdfPageSize(0.5, 842), QSize(0, 0));
    EXPECT_EQ(C_TConverter::PdfPageSize(NAN, 842), QSize(0, 0));
    // By the scale alone this would be 1920 x 0, as 842 x 0.00096 is 0.8. The expected answer is
    // empty on both sides instead of a page with a width and no height.
    EXPECT_EQ(C_TConverter::PdfPageSize(2e6, 842), QSize(0, 0));
}

// The kinds overlap: an SVG is both an image and an office file, and the spreadsheets are office
// files too. Code that branches on the kind must therefore test the narrower kind first.
TEST(ConverterFileKinds, ListsAndLetterCase)
{
    struct S_TCase
    {
        const char* path;
        bool image, pdfLike, spreadsheet, office;
    };
    // Only the last extension counts, in either letter case and as a whole: "n.pdf.zip" is no PDF,
    // "p.xlsxxxx" is no spreadsheet, and "pdf" without a dot has no extension at all.
    const S_TCase cases[] = {
        {"a.PNG", true, false, false, false},         {"/x/b.jpeg", true, false, false, false},
        {"c.TiFf", true, false, false, false},        {"d.svg", true, false, false, true},
        {"e.Pdf", false, true, false, false},         {"f.xps", false, true, false, false},
        {"g.CBZ", false, true, false, false},         {"h.xlsx", false, false, true, true},
        {"i.CSV", false, false, true, true},          {"j.docx", false, false, false, true},
        {"k.odt", false, false, false, true},         {"l.txt", false, false, false, false},
        {"m.zip", false, false, false, false},        {"pdf", false, false, false, false},
        {"n.pdf.zip", false, false, false, false},    {"o", false, false, false, false},
        {"p.xlsxxxx", false, false, false, false},    {"q.vsdx", false, false, false, true},
    };
    for (const S_TCase& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(IsImageFile(path), c.image) << c.path;
        EXPECT_EQ(IsPdfLikeFile(path), c.pdfLike) << c.path;
        EXPECT_EQ(IsSpreadsheetFile(path), c.spreadsheet) << c.path;
        EXPECT_EQ(IsOfficeFile(path), c.office) << c.path;
        // Spreadsheets need no term of their own here, since each spreadsheet row is an office row
        // as well.
        EXPECT_EQ(IsConvertibleFile(path), c.image || c.pdfLike || c.office) << c.path;
    }
}

// Random outputs of a broken tool or a crafted document: whatever the parser reads is a page
// count or none and a usable box or none, and no page side ends above 1920 or below 0.
TEST(ConverterInfoFile, SeededFuzzKeepsEveryValueInRange)
{
    // The seed is fixed so that a failing round comes back on the next run and can be studied.
    std::mt19937 random(4917);
    const char* pieces[] = {"Pages: ", "Mediaboxes (1):", "\t1\t(1 0 R):\t", "[", "]", " ", "0", "595", "-842",
                            "1e308", "-1e308", "inf", "nan", "2147483648", "9223372036854775807", "-5", "0.0001",
                            "junk", "\n", "\r\n", "\t", "x", "[ 0 0 595 842 ]", "[ 1 2 3 4 ]"};
    const int pieceCount = int(sizeof(pieces) / sizeof(pieces[0]));
    for (int round = 0; round < 2000; ++round) {
        QByteArray text;
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieceCount];
        // About one round in ten ends in a run of up to 4999 equal letters, long enough to pass
        // the 2048 byte line cut that short pieces seldom reach.
        if (random() % 10 == 0) text += QByteArray(int(random() % 5000), char('a' + random() % 26));
        const C_TConverter::S_TInfo info = Read(text);
        SCOPED_TRACE(text.toStdString());
        // The -1 is a marker and not a computed value, so comparing doubles exactly is right. One
        // side at -1 beside a usable one fits neither this nor the next condition and fails the
        // round.
        const bool noBox = info.m_boxWidth == -1 && info.m_boxHeight == -1;
        // NaN fails each of these comparisons and infinity is above the maximum, so neither can
        // pass as a usable box.
        const bool box = info.m_boxWidth > 0 && info.m_boxWidth <= C_TConverter::kMaxBoxSide && info.m_boxHeight > 0 &&
                         info.m_boxHeight <= C_TConverter::kMaxBoxSide;
        ASSERT_TRUE(noBox || box) << info.m_boxWidth << " " << info.m_boxHeight;
        if (box) {
            // A side of 0 is allowed, because a usable box can still be too thin for a pixel: a
            // width of 0.0001 has no whole point.
            const QSize size = C_TConverter::PdfPageSize(info.m_boxWidth, info.m_boxHeight);
            ASSERT_TRUE(size.width() >= 0 && size.width() <= 1920 && size.height() >= 0 && size.height() <= 1920);
        }
    }
}

// A few fuzzed outputs through a converter and the fake tool: a report with a page size in
// range, or a failed measuring, never a crash.
TEST(ConverterInfoFile, FuzzedOutputsThroughTheConverter)
{
    C_TPathManager::Create()->Init();
    C_TBandwitdthManager::Create();
    C_TFakeDocTools tools;
    // Far wider than 1920, so a report that passed this size on unscaled would fail the range
    // check below.
    tools.Set("QELLAN_FAKE_MEASURE_SIZE", "40000x3");
    C_TConverterOwnerRecorder owner;
    std::mt19937 random(1750);
    // Boxes at the edges of the number range: a width that is positive but nearly nothing, very
    // long strips, a box of no area, one that is no number, and 1920.9, which is above the limit
    // only by its fraction.
    const QByteArray boxes[] = {"[ 0 0 595 842 ]", "[ 0 0 1e-300 842 ]", "[ 0 0 999999 1 ]", "[ -1e6 0 0 1 ]",
                                "[ 0 0 1 1 ]",     "[ nan ]",           "[ 3 3 3 3 ]",      "[ 0 0 1920.9 1 ]"};
    const QString document = TestSupport::HomeDir() + QStringLiteral("/fuzz.pdf");
    TestSupport::WriteFile(document, "%PDF");
    int reports = 0;
    for (const QByteArray& box : boxes) {
        SCOPED_TRACE(box.toStdString());
        // Page counts from -5 to 54, so both impossible counts and long documents can come up.
        const qint64 pages = qint64(random() % 60) - 5;
        tools.SetInfo(C_TFakeDocTools::Info(int(pages), box));
        // The test does not delete the converter. The QPointer turns null when the object goes,
        // which is what WaitDeleted() looks for below.
        QPointer<C_TConverter> converter(new C_TConverter(&owner));
        converter->Start(0, document);
        // Each box must bring one more report. Counting up before the wait makes sure that the
        // last report is this round's and not the one before.
        ASSERT_TRUE(owner.WaitReports(++reports));
        const auto report = owner.Reports().last();
        EXPECT_TRUE(report.width >= 0 && report.width <= 1920 && report.height >= 0 && report.height <= 1920)
            << report.width << "x" << report.height;
        if (pages < 1) {
            EXPECT_EQ(report.pageCount, 0);
        }
        // This test gives the converter no document id, so the cancel is what ends it. Waiting for
        // its deletion keeps it from reaching the recorder after the recorder is gone.
        converter->Cancel();
        ASSERT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
    }
}
}  // namespace
