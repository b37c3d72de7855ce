// ctest: one process per case
// ctest: cost 8
// The demo package's own card through the real program: the demo user's client on a display
// server of its own (xcb, no window manager) joins the demo table, whose package makes a
// rounded Bitmap of its "card.png" and shows it on a local sprite left of the table's boxes.
// Its log names the picture's id, and a screenshot shows the magenta card with the table's
// grey where the rounding cut the corner off. The picture and the log stay in
// <build>/tests/output/demo_card/.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace DemoCardCheck {
// Sign-in, join and the table's start on a loaded machine.
constexpr int kJoinMs = 180000;
// The card reaching the screen once the table runs.
constexpr int kShowMs = 20000;
// Where the package puts the card: scene coordinates of its centre, and its size.
constexpr int kCardX = -300;
constexpr int kCardY = 0;
constexpr int kCardSize = 100;
const QColor kMagenta(255, 0, 255);
const QColor kGrey(128, 128, 128);

bool Near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) <= 8 && qAbs(seen.green() - expected.green()) <= 8 &&
           qAbs(seen.blue() - expected.blue()) <= 8;
}

class DemoCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        m_out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/demo_card");
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
    }
    void TearDown() override
    {
        if (!m_runner) return;
        QFile::remove(m_out + QStringLiteral("/log.txt"));
        QFile::copy(m_runner->LogFile(), m_out + QStringLiteral("/log.txt"));
    }

    QTemporaryDir m_folder;
    QString m_out;
    C_TDemoWorld m_world;
    C_TXvfb m_display;
    std::optional<C_TProgramRunner> m_runner;
};

TEST_F(DemoCard, TheDemoTableShowsItsRoundedCard)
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
    const int process = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
    ASSERT_GT(runner.ProcessId(process), 0);
    const auto context = [&] { return runner.ReadLog().right(4000).toStdString(); };

    const QString title = QStringLiteral("Qellan - ") + C_TDemoWorld::RoomCode();
    QString window;
    ASSERT_TRUE(TPeerProcess::WaitUntil(
        [&] {
            window = m_display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$"));
            return !window.isEmpty() && m_display.Xdotool({QStringLiteral("getwindowname"), window}) == title;
        },
        kJoinMs))
        << context();
    // The package's line: the id is the one the name "demo_card" gives.
    ASSERT_TRUE(TPeerProcess::WaitUntil(
        [&] { return runner.ReadLog().contains(QStringLiteral("<SCRIPT> DemoTable card 413487146")); }, kJoinMs))
        << context();
    std::optional<QSize> size;
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return (size = TDemoScreens::LastScreenSize(runner.ReadLog())).has_value(); }, kJoinMs))
        << context();

    // Scene 15 shows scene coordinates at the table's centre, y downwards.
    const QPoint centre(size->width() / 2 + kCardX, size->height() / 2 + kCardY);
    const QPoint corner = centre - QPoint(kCardSize / 2, kCardSize / 2) + QPoint(2, 2);
    const QString shot = m_out + QStringLiteral("/card.png");
    QColor atCentre, atCorner;
    const bool shown = TPeerProcess::WaitUntil(
        [&] {
            if (!m_display.Import(window, shot)) return false;
            const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
            if (!picture.valid(centre) || !picture.valid(corner)) return false;
            atCentre = picture.pixelColor(centre);
            atCorner = picture.pixelColor(corner);
            return Near(atCentre, kMagenta) && Near(atCorner, kGrey);
        },
        kShowMs);
    EXPECT_TRUE(shown) << "centre (" << centre.x() << ", " << centre.y() << ") " << atCentre.name().toStdString()
                       << ", corner (" << corner.x() << ", " << corner.y() << ") " << atCorner.name().toStdString();
    // The table's own boxes are where they were.
    if (shown) {
        const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(TDemoScreens::TableFailures(picture, *size).join(QStringLiteral("; ")).toStdString(), "");
    }
}
}  // namespace DemoCardCheck
