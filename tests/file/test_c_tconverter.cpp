// The document converter with the fake mutool and soffice first on the search path and a
// recording owner: what it runs, measures, writes and hands over, its cancels and its limits.
// ctest: cost 20
#include "c_tconverter.h"

#include "c_tbandwitdthmanager.h"
#include "c_tconverterownerrecorder.h"
#include "c_tconverterprobe.h"
#include "c_tfakedoctools.h"
#include "c_tlogfile.h"
#include "c_tpathmanager.h"
#include "c_ttempfoldertest.h"
#include "tbundlepacker.h"
#include "tloglevellines.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QResource>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <random>

namespace {
// Runs the converter's thread on files in a temporary folder, with the fake tools answering it and
// a recording owner collecting what it hands over. The usual order is Start, Measured, SetDocId,
// then WaitEnd on the owner, after which PagesOf and BaseOf read the recorded jobs. Measuring ends
// in a report; rendering starts once the document id is given and closes with an end job of page
// index -1. The bandwidth and path managers are process-wide singletons, so SetUp puts the
// settings back that cases change, and TearDown cancels what still runs.
class Converter : public ::testing::Test
{
protected:
    // The singletons are made once for the suite and outlive each case; the path manager must be
    // initialised before Cache() or a converter asks it for a folder.
    static void SetUpTestSuite()
    {
        C_TPathManager::Create()->Init();
        C_TBandwitdthManager::Create();
    }

    void SetUp() override
    {
        // The cases that configure AUTO or PNG would otherwise leave that format to the next one,
        // and the many checks on format 1 and names in _b.jpg would fail.
        Bandwidth()->ConfigureDocumentFormat(QStringLiteral("JPG"));
        Bandwidth()->ConfigureImageCompression(C_TBandwitdthManager::kDefaults.m_imageQuality);
        // Three pages is the default; a case that needs another count sets it before Start,
        // because the converter asks the tool while measuring.
        m_tools.SetInfo(C_TFakeDocTools::Info(3));
        ASSERT_TRUE(m_dir.isValid());
        TestSupport::TakeLogLines();
    }

    void TearDown() override
    {
        // Every converter a case started is gone before the next one.
        for (const QPointer<C_TConverter>& converter : m_started) {
            // A converter left waiting for a document id or for high-definition requests does not
            // end by itself, so it is cancelled here. One that has already gone reads as null
            // through its QPointer and is passed over. The wait matters because each converter
            // holds a pointer to m_owner, which dies with the fixture.
            if (converter) converter->Cancel();
            EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
        }
    }

    static C_TBandwitdthManager* Bandwidth() { return C_TBandwitdthManager::GetInstance(); }
    static QString Cache() { return C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("cache/"); }

    // A file of that name in the case's folder.
    QString Document(const QString& name, const QByteArray& bytes = "%PDF-1.4\n")
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        // An EXPECT because gtest's ASSERT macros return without a value, which a function
        // returning QString cannot do. The file is closed by its destructor on return, so the
        // bytes are written out before a converter is started on the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }

    C_TConverter* Start(const QString& path, int placeholder = 100)
    {
        // The fixture does not delete it: a converter goes away after its thread has ended, which
        // WaitDeleted observes through the QPointer. The raw pointer returned is good just as long
        // as the converter lives.
        auto* converter = new C_TConverter(&m_owner);
        m_started << converter;
        converter->Start(placeholder, path);
        return converter;
    }

    // The converter is measured and waits for its document.
    C_TConverterOwnerRecorder::S_TReport Measured(int count = 1)
    {
        // The count is the total of reports since the case began, not a number per converter: a
        // second converter's report is Measured(2), which reads reports[1]. If it does not come,
        // the expectation fails and a default report is returned, so the index stays in range.
        EXPECT_TRUE(m_owner.WaitReports(count));
        const auto reports = m_owner.Reports();
        return reports.size() >= count ? reports[count - 1] : C_TConverterOwnerRecorder::S_TReport();
    }

    // The owner records page jobs and end jobs of all documents in one list. The index test drops
    // the end job, whose index is -1, and the pages keep the order in which they were handed over.
    QList<PageJob> PagesOf(int docId) const
    {
        QList<PageJob> pages;
        for (const PageJob& job : m_owner.Jobs())
            if (job.m_docId == docId && job.m_pageIndex >= 0) pages << job;
        return pages;
    }

    // The base path is taken from the end job, so the answer is empty until the document has
    // ended. Cases call this after WaitEnd; the last case uses the empty answer as its sign that a
    // document is still being rendered.
    QString BaseOf(int docId) const
    {
        for (const PageJob& job : m_owner.Jobs())
            if (job.m_docId == docId && job.m_pageIndex == -1) return job.m_basePath;
        return QString();
    }

    // The whole argument list expected of one mutool draw, compared in order. The page is counted
    // from 1 here, while the page files are numbered from 0. The document's path is at index 11,
    // which the office case reads back.
    static QStringList Draw(const char* gamma, const char* aa, int w, int h, const QString& out, const QString& path,
                            int page)
    {
        return {"draw", "-G", gamma, "-A", aa, "-w", QString::number(w), "-h", QString::number(h), "-o", out, path,
                QString::number(page)};
    }

    C_TFakeDocTools m_tools;
    C_TConverterOwnerRecorder m_owner;
    QTemporaryDir m_dir{TestSupport::HomeDir() + QStringLiteral("/docs-XXXXXX")};
    // Guarded pointers, since converters delete themselves while the case still runs.
    QList<QPointer<C_TConverter>> m_started;
};

// Encodes with Qt's own JPG writer, the same picture and quality giving the same bytes, so that a
// page file can be compared byte for byte instead of pixel by pixel with a tolerance.
QByteArray Jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// ---- PDF-like documents --------------------------------------------------------------------

// The Part's A4 example end to end: the runs, the size, the pages and their files, the end,
// then high-definition pages until the cancel.
TEST_F(Converter, PdfIsMeasuredRenderedPageByPageAndServesHighDefinition)
{
    const QString path = Document(QStringLiteral("report.pdf"));
    // The LOG3 lines checked below are written while measuring, so that level is on just for this
    // span and is off again before the rendering.
    C_TLogFile::GetInstance()->EnableLog3(true);
    C_TConverter* converter = Start(path);
    const auto report = Measured();
    C_TLogFile::GetInstance()->EnableLog3(false);
    EXPECT_EQ(report.code, 0);
    EXPECT_EQ(report.pageCount, 3);
    EXPECT_EQ(report.width, 1350);
    // The width is set to 1350 and the height follows from the media box of 595 x 842: 1350 x 842
    // / 595 = 1910.4, so 1910.
    EXPECT_EQ(report.height, 1910);
    EXPECT_EQ(report.placeholderId, 100);
    EXPECT_EQ(report.sourcePath, path);
    EXPECT_FALSE(report.hasAlpha);
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("LOG1 C_TConverter Thread start on file " + path + " with doc id 100"));
    EXPECT_TRUE(lines.contains("LOG1 C_TConverter::run() id 0 - document is 1350x1910 with 3 pages"));
    EXPECT_TRUE(lines.contains("LOG3 ***> Pages found Pages: 3"));
    EXPECT_TRUE(lines.contains("LOG3 ***> Size found 0 0 595 842"));
    EXPECT_TRUE(m_tools.Arguments("mutool", "draw").isEmpty()) << "nothing is drawn before the document exists";

    // The thread has been waiting since its report; the id lets it start rendering and is the
    // number its jobs carry.
    converter->SetDocId(101);
    ASSERT_TRUE(m_owner.WaitEnd(101));
    const QString base = BaseOf(101);
    ASSERT_FALSE(base.isEmpty());
    EXPECT_TRUE(base.startsWith(C_TPathManager::GetInstance()->GetGeneratedFolder()));
    const QList<PageJob> pages = PagesOf(101);
    ASSERT_EQ(pages.size(), 3);
    const QList<QStringList> runs = m_tools.Arguments("mutool");
    // One info run and two draws for each of the three pages: 1 + 3 x 2 = 7.
    ASSERT_EQ(runs.size(), 7);
    EXPECT_EQ(runs[0], QStringList({"info", "-M", path}));
    for (int n = 0; n < 3; ++n) {
        const QString p = base + "_" + QString::number(n);
        // Runs alternate preview, page: page n has its preview at 1 + 2n and its full draw at 2 +
        // 2n, so the last page uses 5 and 6. The preview is a quarter of the page, cut to whole
        // pixels: 1350 / 4 = 337 and 1910 / 4 = 477. Both draws write the same tmp.png, so the
        // preview has to be taken from it before the second draw replaces it.
        EXPECT_EQ(runs[1 + 2 * n], Draw("1.1", "4", 337, 477, p + "tmp.png", path, n + 1));
        EXPECT_EQ(runs[2 + 2 * n], Draw("1.2", "8", 1350, 1910, p + "tmp.png", path, n + 1));
        EXPECT_EQ(pages[n].m_basePath, p);
        EXPECT_EQ(pages[n].m_pageIndex, n);
        EXPECT_EQ(pages[n].m_pageCount, 3);
        EXPECT_EQ(pages[n].m_format, 1);
        EXPECT_EQ(pages[n].m_width, 1350);
        EXPECT_EQ(pages[n].m_height, 1910);
        EXPECT_EQ(QImage(p + "_b.jpg").size(), QSize(1350, 1910));
        EXPECT_EQ(QImage(p + "_s.jpg").size(), QSize(337, 477));
        EXPECT_FALSE(QFileInfo::exists(p + "tmp.png")) << "the renders are removed";
    }

    // Page 1 in high definition, then again from its file, then past the last page.
    converter->RequestHDPage(1);
    ASSERT_TRUE(m_owner.WaitOffered(1));
    EXPECT_EQ(m_owner.Offered()[0], base + "_0_hd.jpg");
    // The longer side becomes 4096 and the other follows from the page size already rounded: 4096
    // x 1350 / 1910 = 2895.08. Working from the media box instead would give 2894.
    EXPECT_EQ(QImage(base + "_0_hd.jpg").size(), QSize(2895, 4096));
    // Index 7 is the eighth run, the first after the seven of the normal rendering. Requests count
    // pages from 1 and files from 0, hence page 1 and _0.
    EXPECT_EQ(m_tools.Arguments("mutool").value(7), Draw("1.2", "8", 2895, 4096, base + "_0tmp.png", path, 1));
    converter->RequestHDPage(1);
    ASSERT_TRUE(m_owner.WaitOffered(2));
    EXPECT_EQ(m_owner.Offered()[1], base + "_0_hd.jpg");
    converter->RequestHDPage(99);
    ASSERT_TRUE(m_owner.WaitOffered(3));
    // A request past the end is still answered with a name, 99 becoming _98, although no such file
    // exists; the owner gets an offer and must not take it as proof of a file.
    EXPECT_EQ(m_owner.Offered()[2], base + "_98_hd.jpg");
    EXPECT_FALSE(QFileInfo::exists(base + "_98_hd.jpg"));
    EXPECT_EQ(m_tools.Arguments("mutool").size(), 8) << "no tool for a file there or a page past the last";

    // Taken before the cancel, because the raw pointer may dangle once the converter has deleted
    // itself.
    QPointer<C_TConverter> alive(converter);
    TestSupport::TakeLogLines();
    converter->Cancel();
    ASSERT_TRUE(m_owner.WaitRemoved(1));
    EXPECT_EQ(m_owner.Removed(), QList<quint32>{101});
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(alive));
    const QStringList end = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(end.contains("LOG1 C_TConverter id 101 - Thread run return"));
    EXPECT_TRUE(end.contains("LOG1 C_TConverter destructor Thread ?"));
}

// Without a media box page 1 is drawn at 1350 x 1350 and measured: a 955 x 1350 answer
// gives pages of 1350 x 1908.
TEST_F(Converter, WithoutMediaBoxTheFirstPageIsMeasuredByItsRender)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(2, QByteArray()));
    m_tools.Set("QELLAN_FAKE_MEASURE_SIZE", "955x1350");
    const QString path = Document(QStringLiteral("scan.pdf"));
    Start(path);
    const auto report = Measured();
    EXPECT_EQ(report.code, 0);
    EXPECT_EQ(report.pageCount, 2);
    EXPECT_EQ(report.width, 1350);
    // The measured picture is scaled to a width of 1350: 1350 x 1350 / 955 = 1908.4, so 1908.
    EXPECT_EQ(report.height, 1908);
    const QList<QStringList> draws = m_tools.Arguments("mutool", "draw");
    ASSERT_EQ(draws.size(), 1);
    // The measuring render goes to a fixed name in the cache folder, with nothing of the document
    // in it. Two converters measuring at the same time would write over each other's picture,
    // which is one reason their measuring steps must not overlap.
    EXPECT_EQ(draws[0], Draw("1.1", "4", 1350, 1350, Cache() + "tmpPdfConvert.png", path, 1));
}

// More than 50 pages: reported, never drawn, and the thread ends without waiting for a
// document. 50 pages are drawn.
TEST_F(Converter, FiftyPagesAreRenderedFiftyOneAreRefusedUndrawn)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(51));
    QPointer<C_TConverter> refused(Start(Document(QStringLiteral("big.pdf"))));
    EXPECT_EQ(Measured().pageCount, 51);
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(refused)) << "ended without a document id";
    EXPECT_TRUE(m_tools.Arguments("mutool", "draw").isEmpty());
    EXPECT_TRUE(m_owner.Removed().isEmpty()) << "it never entered the owner's map";

    m_tools.SetInfo(C_TFakeDocTools::Info(50));
    m_tools.Set("QELLAN_FAKE_DRAW_SIZE", "8x8");  // cheap renders; each counts as a failed one
    C_TConverter* converter = Start(Document(QStringLiteral("fifty.pdf")));
    // The refused document reported too, so this converter's report is the second.
    EXPECT_EQ(Measured(2).pageCount, 50);
    converter->SetDocId(7);
    ASSERT_TRUE(m_owner.WaitEnd(7));
    EXPECT_EQ(PagesOf(7).size(), 50);
    // Two draws for each of the 50 pages. As these small renders count as failed, it also shows
    // that a failed preview does not skip the page's own draw, nor a failed page the ones after
    // it.
    EXPECT_EQ(m_tools.Arguments("mutool", "draw").size(), 100);
}

// The tool's output the converter cannot take: a failed page (a job of 0 x 0 and no page file).
TEST_F(Converter, RendersThatFailGiveEmptyPagesAndNoFiles)
{
    struct S_TCase
    {
        const char* variable;
        const char* value;
    };
    // The first three rows change how the fake tool writes its picture, the last two just its
    // size: one far smaller and one larger than the size asked for, so both directions of a wrong
    // size are refused.
    const S_TCase cases[] = {{"QELLAN_FAKE_DRAW_MODE", "none"},
                             {"QELLAN_FAKE_DRAW_MODE", "empty"},
                             {"QELLAN_FAKE_DRAW_MODE", "junk"},
                             {"QELLAN_FAKE_DRAW_SIZE", "10x10"},
                             {"QELLAN_FAKE_DRAW_SIZE", "3000x3000"}};
    m_tools.SetInfo(C_TFakeDocTools::Info(1));
    int docId = 200;
    int reports = 0;
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        // Settings stay in m_tools from one round to the next, so both variables go back to their
        // normal values before the row sets its own; otherwise a row could fail for its
        // predecessor's reason.
        m_tools.Set("QELLAN_FAKE_DRAW_MODE", "png");
        m_tools.Set("QELLAN_FAKE_DRAW_SIZE", "");
        m_tools.Set(c.variable, QString::fromLatin1(c.value));
        C_TConverter* converter = Start(Document(QStringLiteral("page%1.pdf").arg(docId)));
        Measured(++reports);
        converter->SetDocId(quint32(++docId));
        ASSERT_TRUE(m_owner.WaitEnd(docId));
        const QList<PageJob> pages = PagesOf(docId);
        // A failed page still gives a job, and the end job still comes, so the owner's count of
        // pages stays complete.
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].m_width, 0);
        EXPECT_EQ(pages[0].m_height, 0);
        EXPECT_FALSE(QFileInfo::exists(pages[0].m_basePath + "_b.jpg"));
        EXPECT_FALSE(QFileInfo::exists(pages[0].m_basePath + "_s.jpg"));
        EXPECT_FALSE(QFileInfo::exists(pages[0].m_basePath + "tmp.png"));
        converter->Cancel();
    }
}

// A document with no page or a tool that printed nothing: measuring failed (code 0), the
// thread ends. A file deleted before its conversion fails the same way.
TEST_F(Converter, NoPageOrNoInfoFailsTheMeasuring)
{
    // A negative count must be reported as 0, not passed on as -5, and a media box without a page
    // count is not taken as one page.
    const QByteArray infos[] = {"", "Pages: 0\n", "Pages: -5\n", "Pages: x\n", "Mediaboxes (1):\n\t1\t(1 0 R):\t[ 0 0 5 5 ]\n"};
    int count = 0;
    for (const QByteArray& info : infos) {
        SCOPED_TRACE(info.toStdString());
        m_tools.SetInfo(info);
        QPointer<C_TConverter> converter(Start(Document(QStringLiteral("none%1.pdf").arg(count))));
        const auto report = Measured(++count);
        EXPECT_EQ(report.code, 0);
        EXPECT_EQ(report.pageCount, 0);
        EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
    }
    // The id is 0 in this line because no document id was ever given.
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TConverter id 0 - Thread run return"));
    // Nothing writes this path, so the converter finds no file. The .png name takes it through the
    // picture reading, which needs no tool, whereas the rounds above failed on what mutool
    // answered.
    QPointer<C_TConverter> gone(Start(m_dir.path() + QStringLiteral("/deleted.png")));
    EXPECT_EQ(Measured(++count).pageCount, 0);
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(gone));
}

// The cancel and the document id arrive together while the thread waits: it leaves the
// owner's map and renders nothing.
TEST_F(Converter, CancelArrivingWithTheDocumentIdRendersNothing)
{
    QPointer<C_TConverter> converter(Start(Document(QStringLiteral("late.pdf"))));
    Measured();
    TestSupport::TakeLogLines();
    // Both are set in one step through the probe. With SetDocId and Cancel called one after the
    // other, the thread could wake in between and begin to render.
    C_TConverterProbe::SetDocIdAndCancel(*converter, 101);
    ASSERT_TRUE(m_owner.WaitRemoved(1));
    // Once an id has been set the owner is told to drop it, even though nothing was rendered. A
    // converter that ends without an id leaves this list empty, as the refused 51-page document
    // shows.
    EXPECT_EQ(m_owner.Removed(), QList<quint32>{101});
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
    // The blank at the end belongs to the text: the list's contains compares whole strings. The
    // line logged after normal serving has no such blank, so this one tells that the thread left
    // from its wait for the id.
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TConverter id 101 - Thread run return "));
    EXPECT_TRUE(m_tools.Arguments("mutool", "draw").isEmpty());
    EXPECT_TRUE(m_owner.Jobs().isEmpty());
}

// An owner that deletes a converter still serving high-definition pages: the thread is
// stopped and awaited first, and it says it leaves.
TEST_F(Converter, DeletingARunningConverterStopsItsThreadFirst)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(1));
    C_TConverter* converter = Start(Document(QStringLiteral("idle.pdf")));
    Measured();
    converter->SetDocId(12);
    ASSERT_TRUE(m_owner.WaitEnd(12));
    // A tool-drawn document keeps its thread after the end job to serve high-definition requests,
    // unlike a picture, whose converter ends there.
    ASSERT_TRUE(converter->isRunning());
    delete converter;
    // No wait is needed before this check, because the destructor returns after the thread has
    // ended and the removal is already recorded.
    EXPECT_EQ(m_owner.Removed(), QList<quint32>{12});
}

// Two documents dropped together: one measuring at a time; the renders may overlap.
TEST_F(Converter, MeasuringStepsOfTwoDocumentsNeverOverlap)
{
    // The delay stretches each mutool run, so two measurings started together would show
    // overlapping times if nothing kept them apart.
    m_tools.Set("QELLAN_FAKE_MUTOOL_DELAY", "150");
    Start(Document(QStringLiteral("one.pdf")));
    Start(Document(QStringLiteral("two.pdf")));
    Measured(2);
    QList<C_TFakeDocTools::S_TRun> infos;
    for (const C_TFakeDocTools::S_TRun& run : m_tools.Runs())
        if (run.args.value(0) == QLatin1String("info")) infos << run;
    ASSERT_EQ(infos.size(), 2);
    // Either document may be first; it is enough that one run ended before the other began.
    // Neither converter gets an id, so both are still waiting when TearDown cancels them.
    EXPECT_TRUE(infos[0].end <= infos[1].start || infos[1].end <= infos[0].start)
        << infos[0].start << "-" << infos[0].end << " / " << infos[1].start << "-" << infos[1].end;
}

// "AUTO" lets each render choose PNG or JPG: the high-definition page is offered as the file
// its render wrote, not under the last page's format.
TEST_F(Converter, AutoFormatOffersTheFileTheHighDefinitionRenderWrote)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(1));
    C_TConverter* converter = Start(Document(QStringLiteral("auto.pdf")));
    Measured();
    converter->SetDocId(5);
    ASSERT_TRUE(m_owner.WaitEnd(5));
    const QString base = BaseOf(5);
    EXPECT_TRUE(QFileInfo::exists(base + "_0_b.jpg"));
    // One colour compresses far below the estimate of a JPEG: the render picks PNG.
    Bandwidth()->ConfigureDocumentFormat(QStringLiteral("AUTO"));
    // The document ended before the format was changed, so its page is a JPG and this render alone
    // sees AUTO. An offer built from the page's format would name _0_hd.jpg, which does not exist.
    converter->RequestHDPage(1);
    ASSERT_TRUE(m_owner.WaitOffered(1));
    EXPECT_EQ(m_owner.Offered()[0], base + "_0_hd.png");
    EXPECT_TRUE(QFileInfo::exists(base + "_0_hd.png"));
    EXPECT_FALSE(QFileInfo::exists(base + "_0_hd.jpg"));
}

// A page asked for below the first renders nothing.
TEST_F(Converter, HighDefinitionPageBelowTheFirstRendersNothing)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(1));
    C_TConverter* converter = Start(Document(QStringLiteral("low.pdf")));
    Measured();
    converter->SetDocId(6);
    ASSERT_TRUE(m_owner.WaitEnd(6));
    const int runs = m_tools.Runs().size();
    converter->RequestHDPage(0);
    converter->RequestHDPage(-5);
    // The two requests before this one give no offer that could be awaited. The valid page gives
    // the case something to wait for, and then exactly one offer and one more tool run must have
    // appeared.
    converter->RequestHDPage(1);
    ASSERT_TRUE(m_owner.WaitOffered(1));
    EXPECT_EQ(m_owner.Offered(), QStringList{BaseOf(6) + "_0_hd.jpg"}) << "only the last request was a page";
    EXPECT_EQ(m_tools.Runs().size(), runs + 1);
}

// Every file name reaches the tools as one argument, absolute and unchanged: quotes, blanks,
// shell text, a leading "-" or a line end run nothing and name nothing else.
TEST_F(Converter, FileNamesReachTheToolsAsOneAbsoluteArgumentEach)
{
    const QString marker = m_dir.path() + QStringLiteral("/MARKER");
    const QString names[] = {QStringLiteral("a \"b\" c.pdf"), QStringLiteral("$(touch MARKER).pdf"),
                             QStringLiteral("x; touch MARKER.pdf"), QStringLiteral("-o.pdf"),
                             QStringLiteral("two\nlines.pdf"), QStringLiteral("-x \"q\" $(id);.docx")};
    m_tools.SetInfo(C_TFakeDocTools::Info(1));
    const QString current = QDir::currentPath();
    // The relative names below resolve against this folder. A child process inherits it too, so a
    // touch run by a shell would put its file just where the marker is looked for. It is
    // process-wide and is set back after the loop.
    QDir::setCurrent(m_dir.path());
    int count = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        Document(name);
        C_TConverter* converter = Start(name);  // relative: the tools get it absolute
        Measured(++count);
        converter->SetDocId(quint32(300 + count));
        ASSERT_TRUE(m_owner.WaitEnd(300 + count));
        converter->Cancel();
    }
    QDir::setCurrent(current);
    const QList<C_TFakeDocTools::S_TRun> runs = m_tools.Runs();
    for (const QString& name : names) {
        const QString absolute = m_dir.path() + QLatin1Char('/') + name;
        int seen = 0;
        // Counts arguments equal to the whole path; a name split at a blank or a quote would not
        // be counted.
        for (const C_TFakeDocTools::S_TRun& run : runs)
            seen += run.args.count(absolute);
        // A one-page PDF is named three times: in the info run and in two draws. The .docx is
        // named to soffice, while mutool reads the PDF made from it, so one is enough there.
        EXPECT_GE(seen, name.endsWith(".docx") ? 1 : 3) << name.toStdString();
    }
    for (const C_TFakeDocTools::S_TRun& run : runs)
        for (const QString& name : names) EXPECT_FALSE(run.args.contains(name)) << "relative: " << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker)) << "no shell read a name";
    // The name with "; touch MARKER.pdf" would leave a file with the suffix, the one with "$(touch
    // MARKER)" a file without it, so both are looked for.
    EXPECT_FALSE(QFileInfo::exists(marker + ".pdf"));
}

// ---- office documents ------------------------------------------------------------------------

// soffice's exit codes become the converter's error code; an end without a PDF is -3.
TEST_F(Converter, OfficeExitCodesAndMissingPdf)
{
    struct S_TCase
    {
        const char* exit;
        const char* mode;
        int code;
    };
    // In the first three rows the mode stays the same and the exit code alone decides, being
    // passed on unchanged. The last row ends with 0 but yields no PDF, which would look like
    // success if the exit code were all that counted.
    const S_TCase cases[] = {{"4", "pdf", 4}, {"3", "pdf", 3}, {"7", "pdf", 7}, {"0", "none", -3}};
    int count = 0;
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.exit);
        m_tools.Set("QELLAN_FAKE_SOFFICE_EXIT", QString::fromLatin1(c.exit));
        m_tools.Set("QELLAN_FAKE_SOFFICE_MODE", QString::fromLatin1(c.mode));
        TestSupport::TakeLogLines();
        QPointer<C_TConverter> converter(Start(Document(QStringLiteral("memo%1.docx").arg(count))));
        const auto report = Measured(++count);
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.pageCount, 0);
        EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
        EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
            QStringLiteral("ERROR C_TConverter::GetFileInfoOffice() > OfficeToPDF return %1").arg(c.code)));
    }
    // A failed office step ends the measuring before any info run.
    EXPECT_TRUE(m_tools.Arguments("mutool").isEmpty());
}

// A converted office file is measured and drawn as its PDF, base + ".pdf"; soffice gets a
// private profile as a file URL, a fresh output folder and the absolute source.
TEST_F(Converter, OfficeFileBecomesAPdfThatIsRendered)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(2));
    const QString source = Document(QStringLiteral("note.docx"), "PK");
    C_TConverter* converter = Start(source);
    const auto report = Measured();
    EXPECT_EQ(report.code, 0);
    EXPECT_EQ(report.pageCount, 2);
    EXPECT_EQ(report.sourcePath, source);
    const QList<QStringList> office = m_tools.Arguments("soffice");
    ASSERT_EQ(office.size(), 1);
    const QStringList& a = office[0];
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a.mid(0, 2), QStringList({"--headless", "--norestore"}));
    ASSERT_TRUE(a[2].startsWith("-env:UserInstallation=file:///"));
    // The option's name up to and including "=" is 22 characters long, so the rest is the file
    // URL. Both sides are cleaned because they may differ in doubled or trailing slashes and still
    // be the same folder.
    EXPECT_EQ(QDir::cleanPath(QUrl(a[2].mid(22)).toLocalFile()), QDir::cleanPath(Cache() + "office-profile"));
    EXPECT_EQ(a.mid(3, 3), QStringList({"--convert-to", "pdf", "--outdir"}));
    EXPECT_TRUE(a[6].startsWith(Cache() + "office-")) << a[6].toStdString();
    EXPECT_FALSE(QFileInfo::exists(a[6])) << "the output folder goes after the run";
    EXPECT_EQ(a[7], source);

    converter->SetDocId(9);
    ASSERT_TRUE(m_owner.WaitEnd(9));
    const QString base = BaseOf(9);
    EXPECT_TRUE(QFileInfo::exists(base + ".pdf"));
    const QList<QStringList> mutool = m_tools.Arguments("mutool");
    ASSERT_FALSE(mutool.isEmpty());
    // The base path is chosen while measuring, before any document id exists: the first info run
    // already reads the PDF under that name, outside the output folder, which is removed.
    EXPECT_EQ(mutool[0], QStringList({"info", "-M", base + ".pdf"}));
    EXPECT_EQ(mutool.last().value(11), base + ".pdf");
    EXPECT_EQ(PagesOf(9).size(), 2);
}

// A cancel kills an office run that holds the thread; nothing is reported.
TEST_F(Converter, CancelKillsTheOfficeRun)
{
    // The fake soffice stays running until it is released, so the converter's thread is held
    // inside the office step. No report can be awaited here; the process id from WaitHeldStart
    // shows that the run has begun.
    m_tools.HoldRuns("SOFFICE");
    QPointer<C_TConverter> converter(Start(Document(QStringLiteral("stuck.odt"))));
    const qint64 pid = m_tools.WaitHeldStart();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(C_TFakeDocTools::Running(pid));
    converter->Cancel();
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
    // Checked once the converter is gone, so its thread has ended and can no longer be about to
    // stop the process.
    EXPECT_FALSE(C_TFakeDocTools::Running(pid));
    EXPECT_TRUE(m_owner.Reports().isEmpty());
    m_tools.Release();
}

// A document of the program's resources (a package's file) is copied out, and the copy is
// measured and drawn; what the owner reads stays the source's.
TEST_F(Converter, ResourceSourceIsCopiedOutForTheTools)
{
    const QString bundle = m_dir.path() + QStringLiteral("/docs.rcc");
    const QByteArray pdf("%PDF-1.4\n% bundled\n");
    ASSERT_TRUE(TestSupport::PackBundle({{QStringLiteral("Pkg/guide.pdf"), pdf}}, QStringLiteral("/QRCPackage"), bundle));
    ASSERT_TRUE(QResource::registerResource(bundle));
    // Paths beginning with ":/" are resolved by Qt inside this process; an external tool cannot
    // open them, which is why a copy on disk is needed.
    const QString source = QStringLiteral(":/QRCPackage/Pkg/guide.pdf");
    m_tools.SetInfo(C_TFakeDocTools::Info(1));
    C_TConverter* converter = Start(source);
    const auto report = Measured();
    EXPECT_EQ(report.code, 0);
    EXPECT_EQ(report.sourcePath, source);
    converter->SetDocId(11);
    ASSERT_TRUE(m_owner.WaitEnd(11));
    const QString copy = BaseOf(11) + ".pdf";
    EXPECT_EQ(TestSupport::ReadFile(copy), pdf);
    EXPECT_EQ(m_tools.Arguments("mutool").value(0), QStringList({"info", "-M", copy}));
    converter->Cancel();
    // The converter has to be gone before the bundle is unregistered: unregisterResource returns
    // false while something still refers to the resource.
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
    EXPECT_TRUE(QResource::unregisterResource(bundle));
}

// ---- image files -----------------------------------------------------------------------------

TEST_F(Converter, LargeJpegBecomesA1920PageAtQuality69AndAQuarterPreview)
{
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor(250, 40, 10));
    gradient.setColorAt(1, QColor(10, 60, 240));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    const QString path = m_dir.path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(picture.save(path, "JPG", 95));
    // Read back from the file because JPG is lossy: the converter starts from these decoded
    // pixels, not from the painted ones, and the byte comparison below needs the same start.
    const QImage source(path);

    QPointer<C_TConverter> converter(Start(path));
    const auto report = Measured();
    EXPECT_EQ(report.pageCount, 1);
    EXPECT_EQ(report.width, 1920);
    // The width is brought down to 1920 and the height keeps the ratio: 3000 x 1920 / 4000 = 1440.
    // The preview is a quarter of that, 480 x 360.
    EXPECT_EQ(report.height, 1440);
    EXPECT_FALSE(report.hasAlpha);
    converter->SetDocId(21);
    ASSERT_TRUE(m_owner.WaitEnd(21));
    const QList<PageJob> pages = PagesOf(21);
    ASSERT_EQ(pages.size(), 1);
    const QString base = pages[0].m_basePath;
    // A picture's single page uses the document's base path itself, without the _0 that pages
    // drawn by mutool carry.
    EXPECT_EQ(base, BaseOf(21));
    EXPECT_EQ(pages[0].m_format, 1);
    EXPECT_EQ(pages[0].m_width, 1920);
    EXPECT_EQ(pages[0].m_height, 1440);
    EXPECT_EQ(TestSupport::ReadFile(base + "_b.jpg"),
              Jpeg(source.scaled(1920, 1440, Qt::KeepAspectRatio, Qt::SmoothTransformation), 69));
    EXPECT_EQ(TestSupport::ReadFile(base + "_s.jpg"),
              Jpeg(source.scaled(480, 360, Qt::KeepAspectRatio, Qt::FastTransformation), 4));
    EXPECT_TRUE(m_owner.WaitRemoved(1)) << "an image converter ends after its end job";
    EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter));
    EXPECT_TRUE(m_tools.Runs().isEmpty()) << "pictures need no tool";
}

// A transparent picture whose PNG page passes 2 MiB is saved again as JPG.
TEST_F(Converter, TransparentPictureOverTwoMegabytesBecomesJpeg)
{
    // Random pixels hardly compress: 1600 x 1200 x 4 bytes is 7.68 million, far above the limit of
    // 2,097,152. The alpha bytes are random too, so the picture counts as transparent. The fixed
    // seed gives the same picture on each run.
    QImage noise(1600, 1200, QImage::Format_ARGB32);
    std::mt19937 random(49);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) line[x] = random();
    }
    const QString path = m_dir.path() + QStringLiteral("/noise.png");
    ASSERT_TRUE(noise.save(path));
    C_TConverter* converter = Start(path);
    EXPECT_TRUE(Measured().hasAlpha);
    converter->SetDocId(22);
    ASSERT_TRUE(m_owner.WaitEnd(22));
    // The thread changes the alpha flag while rendering, so it is read after the thread has
    // finished. The report said true; saving as JPG, which has no transparency, turns it to false.
    converter->wait();
    EXPECT_FALSE(converter->HasAlpha());
    const QString base = BaseOf(22);
    ASSERT_EQ(PagesOf(22).size(), 1);
    EXPECT_EQ(PagesOf(22)[0].m_format, 1);
    EXPECT_TRUE(QFileInfo::exists(base + "_b.jpg"));
    EXPECT_FALSE(QFileInfo::exists(base + "_b.png"));
}

// A transparent SVG shows light grey behind its page and mid grey behind its preview; a small
// transparent PNG stays PNG with its transparency.
TEST_F(Converter, TransparentPicturesKeepPngOrGetTheirBackgrounds)
{
    const QString svg = Document(QStringLiteral("shape.svg"),
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"400\">"
                                 "<rect x=\"300\" y=\"100\" width=\"200\" height=\"200\" fill=\"#1040c0\"/></svg>");
    C_TConverter* converter = Start(svg);
    EXPECT_TRUE(Measured().hasAlpha);
    converter->SetDocId(23);
    ASSERT_TRUE(m_owner.WaitEnd(23));
    const QString base = BaseOf(23);
    const QImage page(base + "_b.png");
    ASSERT_EQ(page.size(), QSize(800, 400));
    // The point (5, 5) lies outside the rectangle and shows the background; (400, 200) is the
    // rectangle's middle and must keep its own colour. The page is a PNG, so both are compared
    // exactly.
    EXPECT_EQ(page.pixelColor(5, 5), QColor(216, 216, 216));
    EXPECT_EQ(page.pixelColor(400, 200), QColor(0x10, 0x40, 0xc0));
    const QImage preview(base + "_s.jpg");
    ASSERT_EQ(preview.size(), QSize(200, 100));
    const QColor corner = preview.pixelColor(2, 2);
    // The preview is a lossy JPG, so the grey of 128 is allowed to be off by 8.
    EXPECT_NEAR(corner.red(), 128, 8);
    EXPECT_NEAR(corner.green(), 128, 8);
    EXPECT_NEAR(corner.blue(), 128, 8);

    QImage clear(300, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString png = m_dir.path() + QStringLiteral("/clear.png");
    ASSERT_TRUE(clear.save(png));
    C_TConverter* second = Start(png);
    EXPECT_TRUE(Measured(2).hasAlpha);
    second->SetDocId(24);
    ASSERT_TRUE(m_owner.WaitEnd(24));
    ASSERT_EQ(PagesOf(24).size(), 1);
    EXPECT_EQ(PagesOf(24)[0].m_format, 2);
    // Alpha 0 shows that the grey put behind the SVG is not put behind a transparent PNG.
    EXPECT_EQ(QImage(BaseOf(24) + "_b.png").pixelColor(3, 3).alpha(), 0);
}

// ---- threads ----------------------------------------------------------------------------------

// Converters hand over pages while the GUI thread changes the document format: every page is
// written in a format read whole, and its job names the file that exists.
TEST_F(Converter, PagesOfSeveralConvertersWhileTheFormatChanges)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(4));
    m_tools.Set("QELLAN_FAKE_DRAW_SIZE", "");
    constexpr int kDocuments = 4;
    QList<C_TConverter*> converters;
    for (int i = 0; i < kDocuments; ++i) converters << Start(Document(QStringLiteral("stress%1.pdf").arg(i)));
    ASSERT_TRUE(m_owner.WaitReports(kDocuments));
    // Reports may arrive in any order, so ids are given through the converters' own pointers and
    // document 400 + i is the i-th file whichever was measured first.
    for (int i = 0; i < kDocuments; ++i) converters[i]->SetDocId(quint32(400 + i));
    const QString formats[] = {QStringLiteral("PNG"), QStringLiteral("AUTO"), QStringLiteral("JPG")};
    int turn = 0;
    const auto allEnded = [&] {
        for (int i = 0; i < kDocuments; ++i)
            if (BaseOf(400 + i).isEmpty()) return false;
        return true;
    };
    const QDeadlineTimer deadline(60000);
    // The loop ends when the fourth end job is in, or after 60 s, so a stuck converter fails the
    // case instead of hanging it.
    while (!allEnded() && !deadline.hasExpired()) {
        Bandwidth()->ConfigureDocumentFormat(formats[turn++ % 3]);
        QThread::msleep(1);
    }
    ASSERT_TRUE(allEnded());
    for (int i = 0; i < kDocuments; ++i) {
        const QList<PageJob> pages = PagesOf(400 + i);
        ASSERT_EQ(pages.size(), 4);
        for (const PageJob& job : pages) {
            EXPECT_TRUE(job.m_format == 1 || job.m_format == 2);
            // The format may change between two reads. A converter that read it once for the file
            // and again for the job could write a PNG and announce a JPG; this check would then
            // miss the file.
            EXPECT_TRUE(QFileInfo::exists(job.m_basePath + (job.m_format == 2 ? "_b.png" : "_b.jpg")));
            // A failed page would have a width of 0, so this also shows that the pages were really
            // rendered.
            EXPECT_EQ(job.m_width, 1350);
        }
    }
}
}  // namespace
