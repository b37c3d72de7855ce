// ctest: one process per case
// ctest: cost 10
// A PDF pasted on the demo table through the real program: the demo user's client on a display
// server of its own (xcb, no window manager) joins the demo table; xclip then owns the
// clipboard with the file URL of a two-page A4 PDF written here, and Ctrl+V on the window
// hands it to the drop manager. mutool measures and renders it, and the demo package lays the
// pages out right of the table's boxes, 130 apart; a pasted text file becomes a text item in
// the same place. The pictures and the log stay in <build>/tests/output/demo_paste/.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>

namespace DemoPasteCheck {
// Sign-in, join and the table's start on a loaded machine.
constexpr int kJoinMs = 180000;
// The conversion (two mutool renders per page) and the pages reaching the screen.
constexpr int kShowMs = 60000;
// Where the package puts a document: the scene position of its first page's centre, and the
// step to the next page.
constexpr int kDocumentX = 200;
constexpr int kPageStep = 130;
const QColor kFirstPage(200, 30, 30);
const QColor kSecondPage(30, 30, 200);
const QString kMeasured = QStringLiteral("C_TConverter::run() id 0 - document is 1350x1910 with 2 pages");

// The page render corrects the gamma by 1.2 ("draw -G 1.2"), which darkens each channel:
// 200 shows as 191 and 30 as 20, more than the tolerance away from the colour written.
QColor RenderedPage(const QColor& written)
{
    const auto channel = [](int c) { return qRound(255.0 * std::pow(c / 255.0, 1.2)); };
    return QColor(channel(written.red()), channel(written.green()), channel(written.blue()));
}

bool Near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) <= 8 && qAbs(seen.green() - expected.green()) <= 8 &&
           qAbs(seen.blue() - expected.blue()) <= 8;
}

// An A4 PDF whose pages are filled edge to edge with these colours.
bool WritePdf(const QString& path, const QList<QColor>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0 && !writer.newPage()) return false;
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), pages.at(i));
    }
    return painter.end();
}

class DemoPaste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        m_out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/demo_paste");
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
    }
    void TearDown() override
    {
        // The clipboard owner runs in the foreground: ended here, by its own handle.
        if (m_clipboard.state() != QProcess::NotRunning) {
            m_clipboard.kill();
            m_clipboard.waitForFinished(5000);
        }
        if (!m_runner) return;
        QFile::remove(m_out + QStringLiteral("/log.txt"));
        QFile::copy(m_runner->LogFile(), m_out + QStringLiteral("/log.txt"));
    }

    // The demo user's client on the display, at the demo table once its window has the
    // room's title.
    void JoinDemoRoom()
    {
        QString error;
        ASSERT_TRUE(m_display.Start(error)) << error.toStdString();
        m_runner.emplace(m_folder.filePath(QStringLiteral("home")));
        C_TProgramRunner& runner = *m_runner;
        ASSERT_TRUE(m_world.PrepareHome(runner.Root(), true, 0)) << m_world.ErrorText().toStdString();
        runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        runner.SetEnvironment(QStringLiteral("DISPLAY"), m_display.Display());
        runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
        m_process = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
        ASSERT_GT(runner.ProcessId(m_process), 0);
        const QString title = QStringLiteral("Qellan - ") + C_TDemoWorld::RoomCode();
        ASSERT_TRUE(TPeerProcess::WaitUntil(
            [&] {
                m_window = m_display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$"));
                return !m_window.isEmpty() && m_display.Xdotool({QStringLiteral("getwindowname"), m_window}) == title;
            },
            kJoinMs))
            << runner.ReadLog().right(4000).toStdString();
    }

    // The URL on the clipboard as a copied file, then Ctrl+V on the window.
    void PasteUrl(const QUrl& url)
    {
        const QString list = m_folder.filePath(QStringLiteral("uri-list.txt"));
        {
            QFile file(list);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(url.toEncoded() + "\r\n");
        }
        ASSERT_TRUE(OfferClipboard(QStringLiteral("text/uri-list"), list));
        int code = -1;
        m_display.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}, &code);
        ASSERT_EQ(code, 0);
        m_display.Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}, &code);
        ASSERT_EQ(code, 0);
    }

    // xclip holding the clipboard with this text list under the type, until it is ended.
    bool OfferClipboard(const QString& type, const QString& listFile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display.Display());
        m_clipboard.setProcessEnvironment(env);
        m_clipboard.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                    QStringLiteral("clipboard"), QStringLiteral("-t"), type, listFile});
        if (!m_clipboard.waitForStarted(20000)) return false;
        // The owner is set once the other side sees the type offered.
        return TPeerProcess::WaitUntil(
            [&] {
                int code = -1;
                const QString targets = m_display.Run(
                    QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                     QStringLiteral("TARGETS")},
                    &code);
                return code == 0 && targets.contains(type);
            },
            20000);
    }

    QTemporaryDir m_folder;
    QString m_out;
    C_TDemoWorld m_world;
    C_TXvfb m_display;
    QProcess m_clipboard;
    QString m_window;
    int m_process = -1;
    std::optional<C_TProgramRunner> m_runner;
};

TEST_F(DemoPaste, APastedPdfShowsItsPagesRightOfTheBoxes)
{
    // The clipboard's owner and the converter's tool: a missing one fails, never skips.
    for (const char* tool : {"xclip", "mutool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) << tool << " is missing";
    const QString pdf = m_folder.filePath(QStringLiteral("two pages.pdf"));
    ASSERT_TRUE(WritePdf(pdf, {kFirstPage, kSecondPage}));
    ASSERT_NO_FATAL_FAILURE(JoinDemoRoom());
    ASSERT_NO_FATAL_FAILURE(PasteUrl(QUrl::fromLocalFile(pdf)));
    C_TProgramRunner& runner = *m_runner;
    const auto context = [&] { return runner.ReadLog().right(4000).toStdString(); };
    ASSERT_TRUE(runner.WaitForLogLine(kMeasured, kShowMs)) << context();
    std::optional<QSize> size;
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return (size = TDemoScreens::LastScreenSize(runner.ReadLog())).has_value(); }, kJoinMs))
        << context();

    // Scene 15 shows scene coordinates at the table's centre, y downwards.
    const QPoint first(size->width() / 2 + kDocumentX, size->height() / 2);
    const QPoint second = first + QPoint(kPageStep, 0);
    const QString shot = m_out + QStringLiteral("/pasted.png");
    QColor atFirst, atSecond;
    const bool shown = TPeerProcess::WaitUntil(
        [&] {
            if (!m_display.Import(m_window, shot)) return false;
            const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
            if (!picture.valid(first) || !picture.valid(second)) return false;
            atFirst = picture.pixelColor(first);
            atSecond = picture.pixelColor(second);
            return Near(atFirst, RenderedPage(kFirstPage)) && Near(atSecond, RenderedPage(kSecondPage));
        },
        kShowMs);
    EXPECT_TRUE(shown) << "page 1 at (" << first.x() << ", " << first.y() << ") " << atFirst.name().toStdString()
                       << ", page 2 at (" << second.x() << ", " << second.y() << ") " << atSecond.name().toStdString()
                       << "\n"
                       << context();
    // The table's own boxes are where they were.
    if (shown) {
        const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(TDemoScreens::TableFailures(picture, *size).join(QStringLiteral("; ")).toStdString(), "");
    }

    EXPECT_EQ(runner.Signal(m_process, SIGTERM), 0) << context();
}

TEST_F(DemoPaste, APastedTextFileShowsAsTextRightOfTheBoxes)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) << "xclip is missing";
    const QString notes = m_folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("HHHHHHHH HHHHHHHH\nHHHHHHHH HHHHHHHH\n");
    }
    ASSERT_NO_FATAL_FAILURE(JoinDemoRoom());
    ASSERT_NO_FATAL_FAILURE(PasteUrl(QUrl::fromLocalFile(notes)));
    C_TProgramRunner& runner = *m_runner;
    const auto context = [&] { return runner.ReadLog().right(4000).toStdString(); };
    ASSERT_TRUE(runner.WaitForLogLine(QStringLiteral("<SCRIPT> DemoTable text document "), kShowMs)) << context();
    std::optional<QSize> size;
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return (size = TDemoScreens::LastScreenSize(runner.ReadLog())).has_value(); }, kJoinMs))
        << context();

    // White letters in the text item's box (240 x 120 around (200, 0)), none in the same box
    // mirrored left of the boxes, where nothing was placed.
    const auto whiteIn = [](const QImage& picture, const QRect& box) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (picture.valid(x, y) && qGray(picture.pixel(x, y)) > 200) ++count;
        return count;
    };
    const QPoint centre(size->width() / 2, size->height() / 2);
    const QRect text(centre + QPoint(kDocumentX - 120, -60), QSize(240, 120));
    const QRect empty(centre + QPoint(-kDocumentX - 120, 120), QSize(240, 120));
    const QString shot = m_out + QStringLiteral("/pasted_text.png");
    int inText = 0, inEmpty = 0;
    const bool shown = TPeerProcess::WaitUntil(
        [&] {
            if (!m_display.Import(m_window, shot)) return false;
            const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
            inText = whiteIn(picture, text);
            inEmpty = whiteIn(picture, empty);
            return inText > 100;
        },
        kShowMs);
    EXPECT_TRUE(shown) << inText << " white pixels in the text's box\n" << context();
    EXPECT_EQ(inEmpty, 0);

    EXPECT_EQ(runner.Signal(m_process, SIGTERM), 0) << context();
}
}  // namespace DemoPasteCheck
