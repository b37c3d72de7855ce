// One full network check against the fake back end, with the real helper program and the
// probe (HEAD and GET of the ping file), against one plain QNetworkAccessManager GET of the
// ping file awaited with a QEventLoop; counter "x_get". It shows what starting the program
// and the probe cost per check, a cold path (every 5 s at most while offline).
#include "benchreply.h"
#include "benchsupport.h"
#include "c_tdeploymentsettings.h"
#include "c_tmain.h"
#include "c_tnetworkhelper.h"
#include "c_tnetworkmanager.h"
#include "tapihostpool.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSslConfiguration>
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
        // The benchmarks sit in bench/ of the build, the helper program beside Qellan.
        C_TNetworkHelper::SetHelperPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../NoluNetwork"));
        network = main->GetNetworkManager();
        network->Start();
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    C_TMain* main = nullptr;
    C_TNetworkManager* network = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_CheckAll(benchmark::State& state)
{
    S_Setup& s = Setup();
    QNetworkAccessManager plain;
    QNetworkRequest reference(QUrl(QStringLiteral("https://") + GetApiPingUrl()));
    QSslConfiguration tls = reference.sslConfiguration();
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + C_TDeploymentSettings::GetExtraCaCertificates());
    reference.setSslConfiguration(tls);
    BenchSupport::S_TTimes times;
    int failures = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                const int before = s.network->GetFinishedChecks();
                s.network->ReCheckNow();
                while (s.network->GetFinishedChecks() == before)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                failures += s.network->IsOnline() ? 0 : 1;
            },
            [&] {
                failures += BenchSupport::FinishReply(plain.get(reference));
            });
    }
    state.counters["failures"] = failures;
    times.SetRatio(state, "x_get");
}
}  // namespace

BENCHMARK(BM_CheckAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(10));

BENCHMARK_MAIN();
