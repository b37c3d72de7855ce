// BM_ScriptRequest: one scripts' HTTP request (C_TExternalHttp::Request) until its event 69
// is posted, against the fake back end (started here), compared with a plain
// QNetworkAccessManager GET of the same file awaited with a QEventLoop; counter "x_qnam".
// The event manager keeps its read-out of posted events only under a trace hook: a quiet one
// is installed.
#include "benchreply.h"
#include "benchsupport.h"
#include "c_tdeploymentsettings.h"
#include "c_teventmanager.h"
#include "c_texternalhttp.h"
#include "c_tmain.h"
#include "c_tquiettrace.h"
#include "tapihostpool.h"
#include "tevent.h"
#include "tscripteventtypes.h"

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
        url = QStringLiteral("https://") + backend.host + QStringLiteral("/assets/ping.txt");
    }
    C_TQuietTrace trace;
    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    C_TMain* main = nullptr;
    QString url;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_ScriptRequest(benchmark::State& state)
{
    S_Setup& s = Setup();
    C_TExternalHttp http;
    C_TEventManager* events = s.main->GetEventManager();
    QNetworkAccessManager plain;
    QNetworkRequest reference{QUrl(s.url)};
    QSslConfiguration tls = reference.sslConfiguration();
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + C_TDeploymentSettings::GetExtraCaCertificates());
    reference.setSslConfiguration(tls);
    BenchSupport::S_TTimes times;
    int failures = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                const int before = events->GetPosted().size();
                const int number = http.Request(s.url, QStringLiteral("GET"), {}, {}, QString());
                // Until the event manager holds the answer's event.
                for (;;) {
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                    const QList<TEvent> posted = events->GetPosted();
                    if (posted.size() > before && posted.last().m_type == TScriptEvent::RequestResult) {
                        failures += posted.last().m_value != number || posted.last().m_value2 != 200;
                        break;
                    }
                }
            },
            [&] {
                failures += BenchSupport::FinishReply(plain.get(reference));
            });
    }
    state.counters["failures"] = failures;
    times.SetRatio(state, "x_qnam");
}
}  // namespace

BENCHMARK(BM_ScriptRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
