// Shared main of every test program: a temporary HOME and data folders, the offscreen
// platform, no proxy variables, the application's names, then GoogleTest.
#include "c_taudiodevicemaker.h"
#include "c_tbackendpeer.h"
#include "c_tcalltracerecorder.h"
#include "c_tfilestoredouble.h"
#include "c_tlogfileprobe.h"
#include "c_ttestanswers.h"
#include "c_ttestseams.h"
#include "tchildcase.h"
#include "testsupport.h"
#include "ttestthemes.h"

#include <api/task_queue/default_task_queue_factory.h>
#include <modules/audio_device/include/audio_device.h>

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {
QString g_home;
}

C_TCallTraceRecorder& TestSupport::TraceRecorder()
{
    static C_TCallTraceRecorder* recorder = new C_TCallTraceRecorder();
    return *recorder;
}

C_TTestAnswers& TestSupport::TestAnswers()
{
    static C_TTestAnswers* answers = new C_TTestAnswers();
    return *answers;
}

bool TestSupport::IsAskedOperation(const QString& operation)
{
    static const QSet<QString> asked{
#include "tarmedkeys.inc"
    };
    return asked.contains(operation);
}

C_TTestSeams& TestSupport::Seams()
{
    static C_TTestSeams* seams = new C_TTestSeams();
    return *seams;
}

C_TFileStoreDouble& TestSupport::FileStore()
{
    static C_TFileStoreDouble* store = new C_TFileStoreDouble(C_TFileStore::Get());
    return *store;
}

namespace {
// What one test armed never reaches the next one in the same process, nor does the log's
// error throttle that an earlier case's burst of errors set.
class C_TDisarmAfterEachTest final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { C_TLogFileProbe::ResetErrorThrottle(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        TestSupport::TestAnswers().Clear();
        TestSupport::FileStore().Clear();
        TestSupport::Seams().Clear();
    }
};
}  // namespace

QString TestSupport::HomeDir()
{
    return g_home;
}

QString TestSupport::LoopbackDeploymentFile()
{
    return g_home + QStringLiteral("/loopback-deployment.json");
}

QString TestSupport::CommonAppDataDir()
{
    return g_home + QStringLiteral("/common");
}

QStringList TestSupport::TakeLogLines()
{
    C_TLogFile* log = C_TLogFile::GetInstance();
    return log ? log->TakePendingLines() : QStringList();
}

bool TestSupport::AnyLineContains(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines)
        if (line.contains(text)) return true;
    return false;
}

int main(int argc, char** argv)
{
    C_TCallTrace::Set(&TestSupport::TraceRecorder());
    C_TArmedAnswers::Set(&TestSupport::TestAnswers());
    C_TFileStore::Set(&TestSupport::FileStore());
    TestSupport::Seams().Install();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qellan-test-XXXXXX"));
    if (!home.isValid()) return 2;
    g_home = home.path();
    qputenv("HOME", g_home.toUtf8());
    qputenv("XDG_DATA_HOME", (g_home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (g_home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (g_home + QStringLiteral("/Documents")).toUtf8());
    qputenv("XDG_PICTURES_DIR", (g_home + QStringLiteral("/Pictures")).toUtf8());
    qputenv("QELLAN_COMMON_APPDATA", TestSupport::CommonAppDataDir().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes a proxy from these by default, and children inherit them: a test that wants a
    // proxy sets one to the proxy peer.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
#ifdef QELLAN_TEST_SOURCE_DIR
    if (qEnvironmentVariableIsEmpty("QELLAN_SOURCE_DIR")) qputenv("QELLAN_SOURCE_DIR", QELLAN_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR")) qputenv("QELLAN_BINARY_DIR", QELLAN_TEST_BINARY_DIR);
#endif
    QDir().mkpath(g_home + QStringLiteral("/Documents"));
    QDir().mkpath(g_home + QStringLiteral("/Pictures"));
    QDir().mkpath(TestSupport::CommonAppDataDir());
    // The source tree's settings with the back end on port 1 of loopback addresses, refused at once;
    // the peers read the same file. A test that needs the back end points the settings at its
    // peer, and back here when done.
    QJsonObject deployment = C_TBackendPeer::SourceDeployment();
    if (deployment.isEmpty()) return 2;
    // As many hosts as the built-in settings name, so that the host table reads the same.
    QJsonArray loopbackHosts;
    for (int i = 1; i <= deployment.value(QStringLiteral("api_hosts")).toArray().size(); ++i)
        loopbackHosts.append(QStringLiteral("127.0.0.%1:1").arg(i));
    deployment.insert(QStringLiteral("api_hosts"), loopbackHosts);
    QFile loopback(TestSupport::LoopbackDeploymentFile());
    if (!loopback.open(QIODevice::WriteOnly) || loopback.write(QJsonDocument(deployment).toJson()) <= 0) return 2;
    loopback.close();
    if (qEnvironmentVariableIsEmpty("QELLAN_DEPLOYMENT_JSON"))
        qputenv("QELLAN_DEPLOYMENT_JSON", TestSupport::LoopbackDeploymentFile().toUtf8());

    // No sound server is reached or started: the socket names a place where nothing
    // listens (programs a test starts inherit it unless the test names a private server of
    // its own). The audio engine gets WebRTC's silent dummy device.
    qputenv("PULSE_SERVER", ("unix:" + g_home + "/no-sound-server/native").toUtf8());
    static std::unique_ptr<webrtc::TaskQueueFactory> taskQueues = webrtc::CreateDefaultTaskQueueFactory();
    C_TAudioDeviceMaker::Set([] {
        return webrtc::AudioDeviceModule::Create(webrtc::AudioDeviceModule::kDummyAudio, taskQueues.get());
    });

    QApplication::setOrganizationName(QStringLiteral("Qellan"));
    QApplication::setApplicationName(QStringLiteral("Qellan"));
    QApplication app(argc, argv);
    // As the start's installers leave the user data folder: the Default theme installed.
    TestSupport::InstallTestTheme(QStringLiteral("Default"));
    TestSupport::RegisterRequestedChildCase(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new C_TDisarmAfterEachTest());
    const int result = RUN_ALL_TESTS();
    // A filter that names no case (a suite renamed since the build last configured its
    // entries) would otherwise pass having checked nothing.
    if (!GTEST_FLAG_GET(list_tests) && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "No test case matches the filter \"%s\": configure the build again.\n",
                     GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return result;
}
