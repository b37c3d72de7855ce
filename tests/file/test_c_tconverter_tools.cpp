// The document converter with the real mutool and LibreOffice (mupdf-tools and the
// libreoffice-*-nogui packages of scripts/install-deps.sh): documents written at test time,
// office files through soffice, a CBZ through the measuring script. A missing tool fails.
// ctest: cost 30
#include "c_tconverter.h"

#include "c_tbandwitdthmanager.h"
#include "c_tconverterownerrecorder.h"
#include "c_tdocumenttools.h"
#include "c_tpathmanager.h"
#include "c_ttempfoldertest.h"
#include "tloglevellines.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Runs real documents through C_TConverter with the installed tools and checks what reaches its
// owner. A test builds a document and calls Start(), Measured() waits for the report, and
// SetDocId() then lets the pages follow. Pages() and Base() pick that document's jobs from the
// recorder by its id, so each test uses ids of its own choosing. Converters hold a pointer to the
// fixture's recorder, so TearDown() has to see them gone before the members are destroyed.
class ConverterTools : public ::testing::Test
{
protected:
    // Runs once, ahead of the first SetUp(), which already needs the bandwidth manager's instance.
    static void SetUpTestSuite()
    {
        C_TPathManager::Create()->Init();
        C_TBandwitdthManager::Create();
    }

    void SetUp() override
    {
        ASSERT_FALSE(C_TDocumentTools::Mutool().isEmpty()) << "mutool (mupdf-tools) is not installed";
        ASSERT_TRUE(m_dir.isValid());
        // The format is a setting of the shared manager, so it is put back to "AUTO" for each
        // test; the PNG pages of the .docx test depend on it.
        C_TBandwitdthManager::GetInstance()->ConfigureDocumentFormat(QStringLiteral("AUTO"));
        // Drops the lines logged so far, so that a later search of the log finds only what this
        // test caused.
        TestSupport::TakeLogLines();
    }

    // Also runs after a failed assertion, when a converter may still be working. One that has
    // already finished is null here and needs no cancel.
    void TearDown() override
    {
        for (const QPointer<C_TConverter>& converter : m_started) {
            if (converter) converter->Cancel();
            EXPECT_TRUE(C_TConverterOwnerRecorder::WaitDeleted(converter, 60000));
        }
    }

    // "docx" or "odt" of that many pages, by tests/support/officedocs.py.
    QString Office(const QString& kind, const QString& name, int pages)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QProcess writer;
        writer.start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/support/officedocs.py"), kind, path,
                      QString::number(pages)});
        // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // a function returning a path cannot do.
        EXPECT_TRUE(writer.waitForFinished(30000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        return path;
    }

    C_TConverter* Start(const QString& path)
    {
        auto* converter = new C_TConverter(&m_owner);
        // Noted before it starts, so TearDown() can end it whatever the test does next.
        m_started << converter;
        converter->Start(100, path);
        return converter;
    }

    // The count is the number of reports in the whole test, from 1: after a first document the
    // second is Measured(2). On a timeout it returns an empty report instead of reading past the
    // list.
    C_TConverterOwnerRecorder::S_TReport Measured(int count)
    {
        EXPECT_TRUE(m_owner.WaitFor([count](const auto& r) { return r.Reports().size() >= count; }, 90000));
        const auto reports = m_owner.Reports();
        return reports.size() >= count ? reports[count - 1] : C_TConverterOwnerRecorder::S_TReport();
    }

    // Jobs with an index from 0 are pages; the one with -1 is left out here and read by Base().
    QList<PageJob> Pages(int docId) const
    {
        QList<PageJob> pages;
        for (const PageJob& job : m_owner.Jobs())
            if (job.m_docId == docId && job.m_pageIndex >= 0) pages << job;
        return pages;
    }
    // Empty until the job with index -1 has come. The tests wait on this and then count the pages
    // at once, so they rely on that job coming after the last page.
    QString Base(int docId) const
    {
        for (const PageJob& job : m_owner.Jobs())
            if (job.m_docId == docId && job.m_pageIndex == -1) return job.m_basePath;
        return QString();
    }

    C_TConverterOwnerRecorder m_owner;
    QTemporaryDir m_dir{TestSupport::HomeDir() + QStringLiteral("/real-docs-XXXXXX")};
    QList<QPointer<C_TConverter>> m_started;
};

// A 3-page A4 .docx: LibreOffice's PDF beside the pages, A4 pages of 1350 x 1910, PNG in
// "AUTO" (text pages compress well), a high-definition page 2895 wide; its PDF dropped by
// itself measures the same.
TEST_F(ConverterTools, DocxThroughLibreOfficeThenItsPdf)
{
    // Asked for here and not in SetUp(), so the CBZ test does not depend on LibreOffice.
    ASSERT_FALSE(C_TDocumentTools::Soffice().isEmpty()) << "soffice (libreoffice-*-nogui) is not installed";
    C_TConverter* converter = Start(Office(QStringLiteral("docx"), QStringLiteral("note.docx"), 3));
    const auto report = Measured(1);
    ASSERT_EQ(report.code, 0);
    EXPECT_EQ(report.pageCount, 3);
    EXPECT_EQ(report.width, 1350);
    EXPECT_EQ(report.height, 1910);
    // The id is still 0 in this line because the document is measured before SetDocId() gives it
    // one.
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TConverter::run() id 0 - document is 1350x1910 with 3 pages"));
    converter->SetDocId(101);
    ASSERT_TRUE(m_owner.WaitFor([this](const auto&) { return !Base(101).isEmpty(); }, 90000));
    const QString base = Base(101);
    EXPECT_TRUE(QFileInfo::exists(base + ".pdf"));
    const QList<PageJob> pages = Pages(101);
    ASSERT_EQ(pages.size(), 3);
    for (const PageJob& page : pages) {
        EXPECT_EQ(page.m_format, 2);
        EXPECT_EQ(QImage(page.m_basePath + "_b.png").size(), QSize(1350, 1910));
        // The small picture is a quarter of the page with the fractions cut: 1350 / 4 = 337.5 and
        // 1910 / 4 = 477.5 give 337 x 477.
        EXPECT_EQ(QImage(page.m_basePath + "_s.jpg").size(), QSize(337, 477));
    }
    converter->RequestHDPage(1);
    ASSERT_TRUE(m_owner.WaitFor([](const auto& r) { return !r.Offered().isEmpty(); }, 90000));
    const QImage hd(m_owner.Offered().first());
    EXPECT_EQ(hd.width(), 2895);
    // Two heights are accepted, which leaves the real tool free to round the last pixel either
    // way.
    EXPECT_TRUE(hd.height() == 4095 || hd.height() == 4096) << hd.height();

    // A copy under another name, with a blank in it, so the second run does not hang on how long
    // the first converter keeps its own output.
    const QString pdf = m_dir.path() + QStringLiteral("/note copy.pdf");
    ASSERT_TRUE(QFile::copy(base + ".pdf", pdf));
    Start(pdf);
    const auto again = Measured(2);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.pageCount, 3);
    EXPECT_EQ(again.width, 1350);
    EXPECT_EQ(again.height, 1910);
}

// The same path as the .docx for the other office format: the page count must agree between the
// report and the pages that follow.
TEST_F(ConverterTools, OdtThroughLibreOffice)
{
    ASSERT_FALSE(C_TDocumentTools::Soffice().isEmpty()) << "soffice (libreoffice-*-nogui) is not installed";
    C_TConverter* converter = Start(Office(QStringLiteral("odt"), QStringLiteral("memo.odt"), 2));
    const auto report = Measured(1);
    ASSERT_EQ(report.code, 0);
    EXPECT_EQ(report.pageCount, 2);
    converter->SetDocId(102);
    ASSERT_TRUE(m_owner.WaitFor([this](const auto&) { return !Base(102).isEmpty(); }, 90000));
    EXPECT_EQ(Pages(102).size(), 2);
}

// mutool info reads only PDF: a CBZ of two pictures is measured by the shipped script.
TEST_F(ConverterTools, CbzThroughTheMeasuringScript)
{
    const QString folder = m_dir.path() + QStringLiteral("/pages");
    for (int n = 1; n <= 2; ++n) {
        QImage page(600, 800, QImage::Format_RGB32);
        page.fill(n == 1 ? QColor(200, 30, 30) : QColor(30, 30, 200));
        // Inside the loop without harm, since mkpath() also succeeds when the folder is already
        // there.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(page.save(folder + QStringLiteral("/%1.png").arg(n)));
    }
    const QString cbz = m_dir.path() + QStringLiteral("/comic.cbz");
    QProcess zip;
    // The script names the pictures without a folder, so it must run in theirs; the archive then
    // holds plain "1.png" and "2.png".
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                              "    z.write('1.png')\n    z.write('2.png')\n"),
               cbz});
    ASSERT_TRUE(zip.waitForFinished(30000));
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    C_TConverter* converter = Start(cbz);
    const auto report = Measured(1);
    ASSERT_EQ(report.code, 0);
    EXPECT_EQ(report.pageCount, 2);
    EXPECT_GT(report.width, 0);
    // 1350 / 600 = 2.25, and 800 x 2.25 = 1800, below the limit of 1920, so the short side
    // decides.
    EXPECT_EQ(report.height, 1800) << "600 x 800 pictures: the short side goes to 1350";
    converter->SetDocId(103);
    ASSERT_TRUE(m_owner.WaitFor([this](const auto&) { return !Base(103).isEmpty(); }, 90000));
    // Must be fatal: the next line reads the second entry of the list.
    ASSERT_EQ(Pages(103).size(), 2);
    EXPECT_GT(Pages(103)[1].m_width, 0) << "the second page was drawn";
}
}  // namespace
