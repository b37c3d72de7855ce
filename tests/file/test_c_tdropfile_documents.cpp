// Documents dropped on a running table with the "DocFixture" package and the fake mutool and
// soffice first on the search path: what the scripts get from the drop object and its real
// converters, their high-definition pages, their refusals, the office exit codes, documents
// dropped together, the drop object going while converters run, and converters offering
// pages while the GUI thread steps and changes the document format.
// ctest: cost 20
#include "../olk/c_tdocworld.h"

#include "c_tbandwitdthmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tdocumenttools.h"
#include "c_tdropfile.h"
#include "c_tdropfileprobe.h"
#include "c_tfakedoctools.h"
#include "c_titemmanager.h"
#include "c_tnolube.h"
#include "tpeerprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
class DocumentTable : public C_TDocWorld
{
protected:
    void SetUp() override
    {
        C_TDocWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_dir.isValid());
        m_drops = m_main->GetDropManager();
        ASSERT_NE(m_drops, nullptr);
        ASSERT_NE(Bandwidth(), nullptr);
        Bandwidth()->ConfigureDocumentFormat(QStringLiteral("JPG"));
        m_main->SetTableRunning(true);
        Notes();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        // The converters still serving pages go before the next case.
        for (int docId = 100; docId < 400; ++docId) m_drops->CancelConversion(quint32(docId));
        EXPECT_TRUE(TPeerProcess::WaitUntil([&] {
            QCoreApplication::sendPostedEvents();
            return C_TDropfileProbe::Started(*m_drops) == 0;
        }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main->SetTableRunning(false);
        C_TDocWorld::TearDown();
    }

    static C_TBandwitdthManager* Bandwidth() { return C_TBandwitdthManager::GetInstance(); }

    QString File(const QString& name, const QByteArray& bytes = "%PDF-1.4\n")
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Steps until the notes gathered since the call hold `count` notes starting with `what`,
    // or 30 s pass; every note gathered.
    QStringList StepUntil(const QString& what, int count = 1)
    {
        QStringList notes;
        TPeerProcess::WaitUntil([&] {
            m_drops->ProcessDrops();
            QCoreApplication::sendPostedEvents();
            notes += Notes();
            return Starting(notes, what).size() >= count;
        }, 30000);
        return notes;
    }
    static QStringList Starting(const QStringList& notes, const QString& what)
    {
        QStringList out;
        for (const QString& note : notes)
            if (note.startsWith(what)) out << note;
        return out;
    }
    // The document ids the fixture's create calls gave, in the order of the notes (it counts
    // from 100), for the notes that start with `what`.
    static QList<int> Created(const QStringList& notes, const QString& what)
    {
        QList<int> ids;
        int next = 100;
        for (const QString& note : notes) {
            if (!note.startsWith(QLatin1String("TCreateADocument "))) continue;
            if (note.startsWith(what)) ids << next;
            ++next;
        }
        return ids;
    }
    static QStringList Usage()
    {
        return TestSupport::Trace().filter(QStringLiteral("C_TNoluBE::LogInfo(Vantrel_Usage,"));
    }
    QTemporaryDir m_dir{TestSupport::HomeDir() + QStringLiteral("/dropped-XXXXXX")};
    C_TDropfile* m_drops = nullptr;
};

// With the fake tools first on the search path.
class DocumentDrops : public DocumentTable
{
protected:
    void SetUp() override
    {
        m_tools.SetInfo(C_TFakeDocTools::Info(3));
        DocumentTable::SetUp();
    }

    // The base name of a converter's files, from its first page render.
    QString Base() const
    {
        for (const QStringList& draw : m_tools.Arguments(QStringLiteral("mutool"), QStringLiteral("draw"))) {
            const QString out = draw.value(draw.indexOf(QStringLiteral("-o")) + 1);
            if (out.endsWith(QLatin1String("_0tmp.png"))) return out.chopped(9);
        }
        return QString();
    }

    C_TFakeDocTools m_tools;
};

// The A4 example through the drop object: the placeholder, the document of the measured size,
// three pages with their previews and the end; page 1 in high definition becomes a picture
// document, and asked again it runs no tool.
TEST_F(DocumentDrops, PdfGivesItsPagesThenHighDefinitionPicturesAsTheScriptsSeeThem)
{
    const QString pdf = File(QStringLiteral("report.pdf"));
    m_drops->DropFile(pdf, 0, QPointF());
    QStringList notes = StepUntil(QStringLiteral("TEndDocument"));
    ASSERT_EQ(Starting(notes, "TCreateADocument"),
              (QStringList{"TCreateADocument  0 0 0 0 false 2 false",
                           "TCreateADocument report 3 1350 1910 100 false 2 false"}))
        << notes.join('\n').toStdString();
    const QStringList pages = Starting(notes, "TAddPageToDocument");
    ASSERT_EQ(pages.size(), 3);
    for (const QString& page : pages) {
        EXPECT_EQ(page.section(QLatin1Char(' '), 1, 1), QStringLiteral("101"));
        EXPECT_NE(m_main->GetResourceManager()->GetResource(page.section(QLatin1Char(' '), 2, 2).toUInt()), nullptr);
    }
    EXPECT_EQ(Starting(notes, "TEndDocument"), QStringList{"TEndDocument 101"});
    const QString base = Base();
    ASSERT_FALSE(base.isEmpty());
    for (int n = 0; n < 3; ++n) {
        const QString p = base + QLatin1Char('_') + QString::number(n);
        EXPECT_EQ(QImage(p + "_b.jpg").size(), QSize(1350, 1910)) << n;
        EXPECT_EQ(QImage(p + "_s.jpg").size(), QSize(337, 477)) << n;
    }
    EXPECT_EQ(Log().filter(QStringLiteral("C_TConverter::run() id 0 - document is 1350x1910 with 3 pages")).size(), 1);

    const int runs = m_tools.Arguments(QStringLiteral("mutool")).size();
    m_drops->RequestHDPage(101, 1);
    notes = StepUntil(QStringLiteral("TEndDocument"));
    EXPECT_EQ(Starting(notes, "TCreateADocument"), QStringList{"TCreateADocument  1 2895 4096 0 true 1 false"});
    EXPECT_EQ(m_tools.Arguments(QStringLiteral("mutool")).size(), runs + 1);
    EXPECT_EQ(m_tools.Arguments(QStringLiteral("mutool")).last().mid(5, 4),
              (QStringList{"-w", "2895", "-h", "4096"}));
    EXPECT_EQ(QImage(base + "_0_hd.jpg").size(), QSize(2895, 4096));
    m_drops->RequestHDPage(101, 1);
    notes = StepUntil(QStringLiteral("TEndDocument"));
    EXPECT_EQ(Starting(notes, "TCreateADocument"), QStringList{"TCreateADocument  1 2895 4096 0 true 1 false"});
    EXPECT_EQ(m_tools.Arguments(QStringLiteral("mutool")).size(), runs + 1) << "the page's file is there";
}

// 51 pages: the placeholder goes and the scripts get 21; nothing is drawn.
TEST_F(DocumentDrops, FiftyOnePagesDeleteThePlaceholderUndrawn)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(51));
    // The placeholder is an item of the table.
    constexpr quint32 kPlaceholder = 3355800;
    ASSERT_EQ(Run("NEXT_DOCUMENT = 3355800"), QString());
    ASSERT_NE(Make(kPlaceholder, C_TItem::TypeSprite), nullptr);
    m_drops->DropFile(File(QStringLiteral("big.pdf")), 0, QPointF());
    const QStringList notes = StepUntil(QStringLiteral("TSessionError"));
    EXPECT_EQ(notes, (QStringList{"TCreateADocument  0 0 0 0 false 2 false", "TSessionError 21"}));
    EXPECT_FALSE(m_main->GetItemManager()->ItemExists(kPlaceholder)) << "the placeholder is deleted";
    EXPECT_TRUE(m_tools.Arguments(QStringLiteral("mutool"), QStringLiteral("draw")).isEmpty());
}

// The fake soffice's exit codes as the scripts see them; a run that exits 0 and writes no
// PDF is 22, with the converter's ERROR line.
TEST_F(DocumentDrops, OfficeExitCodesReachTheScriptsAsSessionErrors)
{
    struct Case
    {
        const char* exit;
        const char* mode;
        const char* error;
    };
    const Case cases[] = {{"4", "pdf", "TSessionError 24"},
                          {"3", "pdf", "TSessionError 21"},
                          {"7", "pdf", "TSessionError 25"},
                          {"0", "none", "TSessionError 22"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit);
        m_tools.Set("QELLAN_FAKE_SOFFICE_EXIT", QString::fromLatin1(c.exit));
        m_tools.Set("QELLAN_FAKE_SOFFICE_MODE", QString::fromLatin1(c.mode));
        Log();
        m_drops->DropFile(File(QStringLiteral("memo%1.docx").arg(n++), "PK"), 0, QPointF());
        const QStringList notes = StepUntil(QStringLiteral("TSessionError"));
        EXPECT_EQ(notes, (QStringList{"TCreateADocument  0 0 0 0 false 3 false", QString::fromLatin1(c.error)}));
        if (QByteArray(c.mode) == "none")
            EXPECT_EQ(Log().filter(QStringLiteral("ERROR C_TConverter::GetFileInfoOffice() > OfficeToPDF return -3")).size(), 1);
    }
    EXPECT_TRUE(m_tools.Arguments(QStringLiteral("mutool")).isEmpty());
}

// Two documents dropped together are measured one after the other; both are placed.
TEST_F(DocumentDrops, TwoDocumentsDroppedTogetherNeverOverlapTheirInfoRuns)
{
    m_tools.Set("QELLAN_FAKE_MUTOOL_DELAY", "150");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File(QStringLiteral("one.pdf"))), QUrl::fromLocalFile(File(QStringLiteral("two.pdf")))});
    ASSERT_TRUE(m_drops->DropMimeData(&data, QPointF(0, 0)));
    const QStringList notes = StepUntil(QStringLiteral("TEndDocument"), 2);
    const QStringList created = Starting(notes, "TCreateADocument");
    EXPECT_TRUE(created.contains("TCreateADocument one 3 1350 1910 100 false 2 false")) << notes.join('\n').toStdString();
    EXPECT_TRUE(created.contains("TCreateADocument two 3 1350 1910 101 false 2 false"));
    QList<C_TFakeDocTools::S_TRun> infos;
    for (const C_TFakeDocTools::S_TRun& run : m_tools.Runs())
        if (run.args.value(0) == QLatin1String("info")) infos << run;
    ASSERT_EQ(infos.size(), 2);
    EXPECT_TRUE(infos[0].end <= infos[1].start || infos[1].end <= infos[0].start)
        << infos[0].start << "-" << infos[0].end << " / " << infos[1].start << "-" << infos[1].end;
}

// A PNG dropped as a file link is converted as a one-page document of kind 1.
TEST_F(DocumentDrops, APngDroppedAsAFileLinkTakesTheDocumentRoad)
{
    const QString png = m_dir.filePath(QStringLiteral("shot.png"));
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(20, 160, 90));
    ASSERT_TRUE(picture.save(png));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(png)});
    ASSERT_TRUE(m_drops->DropMimeData(&data, QPointF(0, 0)));
    const QStringList notes = StepUntil(QStringLiteral("TEndDocument"));
    EXPECT_EQ(Starting(notes, "TCreateADocument"),
              (QStringList{"TCreateADocument  0 0 0 0 false 1 false", "TCreateADocument shot 1 640 400 100 false 1 false"}))
        << notes.join('\n').toStdString();
    EXPECT_EQ(Starting(notes, "TAddPageToDocument").size(), 1);
    EXPECT_TRUE(m_tools.Runs().isEmpty()) << "a picture needs no tool";
    if (C_TNoluBE::Get()) EXPECT_EQ(Usage().filter("Drop a file : .png").size(), 1) << Usage().join('\n').toStdString();
}

// The scripts delete a document whose pages are all waiting in the queue: they go, its
// converter ends, and no page or end reaches them.
TEST_F(DocumentDrops, DeletingADocumentWhosePagesWaitDropsThemAndEndsItsConverter)
{
    // The placeholder and the document get ids of test items.
    constexpr quint32 kDocument = 3355811;
    ASSERT_EQ(Run("NEXT_DOCUMENT = 3355810"), QString());
    ASSERT_NE(Make(kDocument, C_TItem::TypeLayer), nullptr) << "the document the scripts make";
    m_drops->DropFile(File(QStringLiteral("report.pdf")), 0, QPointF());
    const QStringList notes = StepUntil(QStringLiteral("TCreateADocument report"));
    ASSERT_EQ(Starting(notes, "TCreateADocument report").size(), 1) << notes.join('\n').toStdString();
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return C_TDropfileProbe::PageJobDocs(*m_drops).count(int(kDocument)) == 4; }, 30000))
        << "three pages and the end wait";
    ASSERT_EQ(C_TDropfileProbe::Started(*m_drops), 1);
    EXPECT_TRUE(m_main->GetItemManager()->DeleteItem(kDocument));
    EXPECT_FALSE(C_TDropfileProbe::PageJobDocs(*m_drops).contains(int(kDocument)));
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        QCoreApplication::sendPostedEvents();
        return C_TDropfileProbe::Started(*m_drops) == 0;
    }, 30000)) << "the idle converter ends";
    QStringList later;
    for (int i = 0; i < 20; ++i) {
        m_drops->ProcessDrops();
        later += Notes();
    }
    EXPECT_TRUE(Starting(later, "TAddPageToDocument").isEmpty()) << later.join('\n').toStdString();
    EXPECT_TRUE(Starting(later, "TEndDocument").isEmpty());
}

// A drop object that goes while a converter waits in a held soffice and another idles after
// its pages: it returns, the office process is gone, and nothing calls the freed owner.
TEST_F(DocumentDrops, TheDestructorEndsAHeldOfficeRunAndAnIdleConverter)
{
    auto* drops = new C_TDropfile;
    drops->DropFile(File(QStringLiteral("idle.pdf")), 0, QPointF());
    QStringList notes;
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        drops->ProcessDrops();
        notes += Notes();
        return !Starting(notes, "TEndDocument").isEmpty();
    }, 30000)) << notes.join('\n').toStdString();
    m_tools.HoldRuns("SOFFICE");
    drops->DropFile(File(QStringLiteral("stuck.odt"), "PK"), 0, QPointF());
    for (int i = 0; i < 12 && C_TDropfileProbe::Started(*drops) < 2; ++i) drops->ProcessDrops();
    ASSERT_EQ(C_TDropfileProbe::Started(*drops), 2);
    const qint64 pid = m_tools.WaitHeldStart();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(C_TFakeDocTools::Running(pid));
    QElapsedTimer timer;
    timer.start();
    delete drops;
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(C_TFakeDocTools::Running(pid)) << "the held soffice is killed";
    m_tools.Release();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    Notes();
}

// Converters hand over pages and high-definition pictures while the GUI thread steps and
// changes the document format (the sanitizer twin runs it): every page arrives.
TEST_F(DocumentDrops, ConvertersOfferPagesWhileTheTableStepsAndTheFormatChanges)
{
    m_tools.SetInfo(C_TFakeDocTools::Info(4));
    m_tools.Set("QELLAN_FAKE_DRAW_SIZE", "");
    constexpr int kDocuments = 3;
    for (int i = 0; i < kDocuments; ++i) m_drops->DropFile(File(QStringLiteral("stress%1.pdf").arg(i)), 0, QPointF());
    const QString formats[] = {QStringLiteral("PNG"), QStringLiteral("AUTO"), QStringLiteral("JPG")};
    QStringList notes;
    int turn = 0;
    const auto ended = [&] {
        int count = 0;
        for (int docId : Created(notes, QStringLiteral("TCreateADocument stress")))
            count += Starting(notes, QStringLiteral("TEndDocument %1").arg(docId)).size();
        return count;
    };
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        Bandwidth()->ConfigureDocumentFormat(formats[turn++ % 3]);
        m_drops->ProcessDrops();
        notes += Notes();
        // Now and then a page of a placed document in high definition, while others render.
        if (turn % 20 == 0)
            for (int docId : Created(notes, QStringLiteral("TCreateADocument stress")))
                m_drops->RequestHDPage(quint32(docId), 1 + turn % 4);
        return ended() >= kDocuments;
    }, 60000)) << notes.join('\n').toStdString();
    const QList<int> documents = Created(notes, QStringLiteral("TCreateADocument stress"));
    ASSERT_EQ(documents.size(), kDocuments);
    for (int docId : documents)
        EXPECT_EQ(Starting(notes, QStringLiteral("TAddPageToDocument %1 ").arg(docId)).size(), 4) << docId;
}
// A 3-page A4 "note.docx" written at test time through the real LibreOffice and mutool (one
// office run): dropped as a file link it gives the scripts an office document of three A4
// pages and its end. A missing tool fails.
TEST_F(DocumentTable, ADocxDroppedAsAFileLinkGoesThroughTheRealTools)
{
    ASSERT_FALSE(C_TDocumentTools::Mutool().isEmpty()) << "mutool (mupdf-tools) is not installed";
    ASSERT_FALSE(C_TDocumentTools::Soffice().isEmpty()) << "soffice (libreoffice-*-nogui) is not installed";
    const QString docx = m_dir.filePath(QStringLiteral("note.docx"));
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/support/officedocs.py"),
                  QStringLiteral("docx"), docx, QStringLiteral("3")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(docx)});
    ASSERT_TRUE(m_drops->DropMimeData(&data, QPointF(0, 0)));
    QStringList notes;
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        m_drops->ProcessDrops();
        notes += Notes();
        return !Starting(notes, "TEndDocument").isEmpty() || !Starting(notes, "TSessionError").isEmpty();
    }, 90000)) << notes.join('\n').toStdString();
    EXPECT_EQ(Starting(notes, "TCreateADocument"),
              (QStringList{"TCreateADocument  0 0 0 0 false 3 false",
                           "TCreateADocument note 3 1350 1910 100 false 3 false"}))
        << notes.join('\n').toStdString();
    EXPECT_EQ(Starting(notes, "TAddPageToDocument 101 ").size(), 3);
    EXPECT_EQ(Starting(notes, "TEndDocument"), QStringList{"TEndDocument 101"});
    EXPECT_EQ(Log().filter(QStringLiteral("C_TConverter::run() id 0 - document is 1350x1910 with 3 pages")).size(), 1);
}
}  // namespace
