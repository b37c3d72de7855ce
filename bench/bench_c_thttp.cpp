// BM_SynchronousRequest: a synchronous ExecRequest against the fake back end
// (tests/peers/backend.py, started here) against a plain QNetworkAccessManager request to the
// same endpoint awaited with a QEventLoop; counter "x_qnam" (about 40 while the wait polled
// with a 25 ms sleep per pass).
// BM_Upload: a 50 MB synchronous POST to the peer's log upload, as SendLogFile makes it, against
// the same POST by a plain QNetworkAccessManager; counter "x_qnam" is the time ratio and
// "throughput_of_qnam" its inverse (goal at least 0.8; about 0.4 MB/s through the polling wait).
#include "benchreply.h"
#include "benchsupport.h"
#include "c_tdeploymentsettings.h"
#include "c_thttp.h"
#include "tapihostpool.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

namespace {
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        backend.Start(dir.path() + QStringLiteral("/backend"));
        host = backend.host;
        SetApiHosts({host});
        http = new C_THttp();
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    QString host;
    C_THttp* http = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_SynchronousRequest(benchmark::State& state)
{
    S_Setup& s = Setup();
    QNetworkAccessManager plain;
    QNetworkRequest reference(QUrl(QStringLiteral("https://") + s.host + QStringLiteral("/api/users/exists")));
    QSslConfiguration tls = reference.sslConfiguration();
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + C_TDeploymentSettings::GetExtraCaCertificates());
    reference.setSslConfiguration(tls);
    const QHash<QByteArray, QByteArray> headers = s.http->GetDefaultHeaders();
    for (auto it = headers.begin(); it != headers.end(); ++it) reference.setRawHeader(it.key(), it.value());
    const QByteArray body = R"({"email":"ann@example.test"})";
    BenchSupport::S_TTimes times;
    int failures = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("users/exists"), cJSON_Parse(body.constData()));
                s_THttpResult* result = s.http->ExecRequest(request, false, 35000);
                failures += result->GetCode() != 0;
                delete result;
            },
            [&] {
                failures += BenchSupport::FinishReply(plain.post(reference, body));
            });
    }
    state.counters["failures"] = failures;
    times.SetRatio(state, "x_qnam");
}

void BM_Upload(benchmark::State& state)
{
    S_Setup& s = Setup();
    const QByteArray body(50 * 1024 * 1024, 'a');
    QNetworkAccessManager plain;
    QNetworkRequest reference(QUrl(QStringLiteral("https://") + s.host + QStringLiteral("/api/sendlog/")));
    QSslConfiguration tls = reference.sslConfiguration();
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + C_TDeploymentSettings::GetExtraCaCertificates());
    reference.setSslConfiguration(tls);
    const QHash<QByteArray, QByteArray> headers = s.http->GetDefaultHeaders();
    for (auto it = headers.begin(); it != headers.end(); ++it) reference.setRawHeader(it.key(), it.value());
    BenchSupport::S_TTimes times;
    int failures = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("sendlog/"), nullptr);
                request.SetRawBody(body);
                s_THttpResult* result = s.http->ExecRequest(request, false, 7000000);
                failures += result->GetCode() != 0;
                delete result;
            },
            [&] { failures += BenchSupport::FinishReply(plain.post(reference, body)); });
    }
    state.counters["failures"] = failures;
    state.counters["MB_per_s"] = benchmark::Counter(50.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    times.SetRatio(state, "x_qnam");
    const double ratio = state.counters["x_qnam"];
    state.counters["throughput_of_qnam"] = ratio > 0 ? 1.0 / ratio : 0.0;
}
}  // namespace

BENCHMARK(BM_Upload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SynchronousRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
