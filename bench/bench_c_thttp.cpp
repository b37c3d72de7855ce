// A synchronous ExecRequest against the fake back end (tests/peers/backend.py, started here)
// against a plain QNetworkAccessManager request to the same endpoint awaited with a
// QEventLoop; counter "x_qnam". The request's wait polls with a 25 ms sleep per pass, so the
// figure shows what that poll costs per request.
#include "benchsupport.h"
#include "c_tdeploymentsettings.h"
#include "c_thttp.h"
#include "tapihostpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <csignal>

namespace {
QString SourceDir()
{
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    dir.cdUp();
    return dir.absolutePath();
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        const QString folder = dir.path() + QStringLiteral("/backend");
        peer.start(QStringLiteral("/usr/bin/python3"),
                   {SourceDir() + QStringLiteral("/tests/peers/backend.py"), QStringLiteral("--dir"), folder});
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(folder + QStringLiteral("/backend.json")) && timer.elapsed() < 15000)
            QThread::msleep(20);
        QFile file(folder + QStringLiteral("/backend.json"));
        file.open(QIODevice::ReadOnly);
        const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
        host = QStringLiteral("127.0.0.1:") + QString::number(info.value(QStringLiteral("https_port")).toInt());
        pid = qint64(info.value(QStringLiteral("pid")).toDouble());

        // A copy of the settings that trusts the peer's test CA.
        QFile source(SourceDir() + QStringLiteral("/config/deployment.json"));
        source.open(QIODevice::ReadOnly);
        QJsonObject settings = QJsonDocument::fromJson(source.readAll()).object();
        settings.insert(QStringLiteral("extra_ca_file"), info.value(QStringLiteral("ca")).toString());
        QFile copy(folder + QStringLiteral("/deployment.json"));
        copy.open(QIODevice::WriteOnly);
        copy.write(QJsonDocument(settings).toJson());
        copy.close();
        qputenv(C_TDeploymentSettings::kOverrideVariable, copy.fileName().toUtf8());
        C_TDeploymentSettings::Reload();
        SetApiHosts({host});
        http = new C_THttp();
    }
    ~S_Setup()
    {
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        peer.waitForFinished(5000);
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    QProcess peer;
    QString host;
    qint64 pid = 0;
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
                QNetworkReply* reply = plain.post(reference, body);
                QEventLoop loop;
                QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
                failures += reply->error() != QNetworkReply::NoError;
                reply->deleteLater();
            });
    }
    state.counters["failures"] = failures;
    times.SetRatio(state, "x_qnam");
}
}  // namespace

BENCHMARK(BM_SynchronousRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
