// The room-server part of one controller step with a session of four open, idle channels
// against the room-server test peer (started here): the manager's Update and
// UpdateSequencers plus the bandwidth manager's Update, as the fraction of the 30 ms step
// they take (counter "fraction_of_30ms_step"). No socket work may happen on this thread, so
// the figure stays far below 1 whatever the network does.
#include "benchsupport.h"
#include "../tests/support/tscriptbundles.h"
#include "c_tbandwitdthmanager.h"
#include "c_tmain.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tchannels.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {
constexpr double kStepNs = 30e6;
constexpr int kWaitMs = 15000;
const int kChannels[] = {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile};

QString SourceDir()
{
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    dir.cdUp();
    return dir.absolutePath();
}

bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > kWaitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        // "Main" runs from the test script bundle, as a built client runs its home package.
        if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR"))
            qputenv("QELLAN_BINARY_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/..")).toUtf8());
        if (!TestSupport::InstallTestScriptBundle())
            qFatal("no test script bundle in %s", qPrintable(TestSupport::TestBundleDir()));
        main = C_TMain::Create();
        main->Init();
        I_TPackageManager::Get()->Load(QStringLiteral("Main"));
        servers = static_cast<C_TProcotolServerManager*>(I_TServersManager::Get());

        // Periodic frames and probes off: the channels stay idle.
        peer.setWorkingDirectory(SourceDir() + QStringLiteral("/tests"));
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-B"), QStringLiteral("-m"), QStringLiteral("peers.roomserver"),
                    QStringLiteral("--frame-ms"), QStringLiteral("0"),
                    QStringLiteral("--rtt-ms"), QStringLiteral("0")});
        if (!peer.waitForStarted(kWaitMs)) return;
        QElapsedTimer timer;
        timer.start();
        while (!peer.canReadLine() && timer.elapsed() < kWaitMs) peer.waitForReadyRead(100);
        const QJsonObject ports =
            QJsonDocument::fromJson(peer.readLine()).object().value(QStringLiteral("ports")).toObject();
        for (int c : kChannels) {
            QList<quint16> list;
            for (const QJsonValue& v : ports.value(QString::number(c)).toArray()) list << quint16(v.toInt());
            servers->SetServerConfig(c, QStringLiteral("127.0.0.1"), list);
        }
        if (!servers->ConnectAll(false) || !servers->Authenticate(QStringLiteral("bench-token"))) return;
        ready = WaitUntil([&] {
            servers->Update(true);
            servers->UpdateSequencers(true);
            return servers->AreAllInTable() && !servers->IsFirstDescription();
        });
    }

    ~S_Setup()
    {
        if (servers) servers->DisconnectAll();
        if (peer.state() != QProcess::NotRunning) {
            peer.closeWriteChannel();  // the peer ends when its input closes
            if (!peer.waitForFinished(5000)) peer.kill();
            peer.waitForFinished(2000);
        }
    }

    QTemporaryDir dir;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
    C_TProcotolServerManager* servers = nullptr;
    QProcess peer;
    bool ready = false;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_RoomServerTick(benchmark::State& state)
{
    S_Setup& setup = Setup();
    if (!setup.ready) {
        state.SkipWithError("no session with the room-server peer");
        return;
    }
    C_TProcotolServerManager* servers = setup.servers;
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(servers->Update(true));
        benchmark::DoNotOptimize(servers->UpdateSequencers(true));
        if (bandwidth) bandwidth->Update();
        total += std::chrono::steady_clock::now() - t0;
    }
    const double perStepNs =
        std::chrono::duration<double, std::nano>(total).count() / double(qMax<int64_t>(1, state.iterations()));
    state.counters["ns_per_step"] = perStepNs;
    state.counters["fraction_of_30ms_step"] = perStepNs / kStepNs;
}

}  // namespace

BENCHMARK(BM_RoomServerTick);

BENCHMARK_MAIN();
