// BM_ApplyProxy/entries: the proxy application of the start, on the GUI thread, with that
// many dead override entries (proxies on closed ports of 127.0.0.1) and the direct way to the
// fake back end (started here) working: each entry costs a helper-program run through it and
// one without it. The reference is one helper-program run without proxy; counter "x_program_run".
// This is how long the window stays frozen before the start's first step.
#include "benchsupport.h"
#include "c_tmain.h"
#include "c_tnetworkhelper.h"
#include "c_tnetworkmanager.h"
#include "c_tproxymanager.h"
#include "tapihostpool.h"

#include <QApplication>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        backend.Start(dir.path() + QStringLiteral("/backend"));
        main = C_TMain::Create();
        main->Init();
        SetApiHosts({backend.host});
        // The helper program is built beside Qellan, one folder above the benchmarks.
        C_TNetworkHelper::SetHelperPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../NoluNetwork"));
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    C_TMain* main = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void BM_ApplyProxy(benchmark::State& state)
{
    S_Setup& s = Setup();
    C_TProxyManager proxies;
    for (int i = 0; i < state.range(0); ++i) {
        S_TProxyEntry entry;
        entry.m_host = QStringLiteral("127.0.0.1");
        entry.m_port = ClosedPort();
        proxies.AddProxy(entry);
    }
    C_TNetworkManager* network = s.main->GetNetworkManager();
    BenchSupport::S_TTimes times;
    int failures = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // No entry works, so nothing but the dead ones is left to try.
                failures += proxies.ApplyProxy();
            },
            [&] {
                QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
                failures += !network->CheckHttpsAccessFromAnyThread();
            });
    }
    state.counters["failures"] = failures;
    times.SetRatio(state, "x_program_run");
}
}  // namespace

BENCHMARK(BM_ApplyProxy)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));

BENCHMARK_MAIN();
