// ctest: one process per case
// The real program, offscreen, at the demo room whose package is the "Probe" fixture: once
// the session starts, the package's scripts reach the back end (usage entry, meeting
// information), the room server (table chat), the configuration (a protected option and a
// protected key) and the application facts, log each answer, and leave the table on their
// third frame update. The program then ends on SIGTERM with exit 0, and its log holds none
// of the world's secrets.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "tchannels.h"
#include "tconffiles.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <csignal>
#include <functional>

namespace DemoProbeCheck {
// Sign-in, join, the package's download and the start of the table on a loaded machine.
constexpr int kJoinMs = 120000;

bool Eventually(const std::function<bool()>& condition, int timeoutMs = kJoinMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

class DemoProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseDeployment()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseTestPackage(QStringLiteral("Probe"))) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.Backend().SetWorld({{"meetings", QJsonArray{QJsonObject{
                                                       {"id", "m1"}, {"code", "m1"}, {"package_key", "pk-m1"}, {"guests", "3"}}}}}));
    }

    // The texts of the table-chat lines (DISPATCH_MESSAGE kind 1) the room peer received, by zone.
    QList<QPair<int, QByteArray>> ChatLines()
    {
        QList<QPair<int, QByteArray>> out;
        for (const QJsonObject& r : m_world.Rooms().Frames(100, TChannel::kLogical)) {
            const QJsonObject fields = r.value(QStringLiteral("fields")).toObject();
            if (fields.value(QStringLiteral("m_messageID")).toInt() != 1) continue;
            out << qMakePair(fields.value(QStringLiteral("zone")).toInt(),
                             QByteArray::fromHex(fields.value(QStringLiteral("data")).toString().toLatin1()));
        }
        return out;
    }

    C_TDemoWorld m_world;
};

TEST_F(DemoProbe, TheProbePackageReachesThePeersLogsItsAnswersAndLeavesTheTable)
{
    const QString home = TestSupport::HomeDir() + QStringLiteral("/probe-home");
    ASSERT_TRUE(m_world.PrepareHome(home, true)) << m_world.ErrorText().toStdString();
    const QString conf = C_TDemoWorld::UserDataFolder(home) + QStringLiteral("nolu.client.conf");
    C_TProgramRunner runner(home);
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
    const int program = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
    const auto context = [&] { return runner.ReadLog().right(6000).toStdString(); };

    // The exit comes after every answer was logged.
    const QString ended = QStringLiteral("C_TMain::EndTable() > endTable : SelfQuit ask true");
    ASSERT_TRUE(runner.WaitForLogLine(ended, kJoinMs)) << context();

    // The back end: the meeting asked for, and the package's usage entry.
    EXPECT_EQ(m_world.Backend().Requests(QStringLiteral("meetings/m1/prepare"), QStringLiteral("GET")).size(), 1) << context();
    EXPECT_TRUE(Eventually([&] { return m_world.Backend().LogEntries().contains(QStringLiteral("SCRIPT_Probe=up")); }))
        << m_world.Backend().LogEntries().join(QStringLiteral(", ")).toStdString();
    // The room server: the chat line in the current zone.
    EXPECT_TRUE(Eventually([&] { return ChatLines().contains(qMakePair(1, QByteArray("hello probe"))); })) << context();

    const QString log = runner.ReadLog();
    for (const char* line : {"probe meeting pk-m1 3 0", "probe app Probe Protocole 5.2", "probe os WIN", "probe dev 0",
                             "probe pswd []"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << context();
    EXPECT_LT(log.indexOf(QStringLiteral("probe pswd []")), log.indexOf(ended));

    ASSERT_EQ(runner.Signal(program, SIGTERM), 0) << context();
    const QString last = runner.ReadLog();
    for (const QString& secret : C_TDemoWorld::Secrets())
        EXPECT_FALSE(last.contains(secret)) << "the log holds " << secret.toStdString();
    // The package's developer mode was refused: the option stays as the sign-in left it.
    const QString devMode = TestSupport::StoredValue(conf, QStringLiteral("#18#"));
    EXPECT_TRUE(devMode == QLatin1String("<absent>") || devMode == QLatin1String("0")) << devMode.toStdString();
}
}  // namespace DemoProbeCheck
