#include "tpeerprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTimer>

namespace {
constexpr int kFinishMs = 5000;

// Waits for real time to pass while this thread's events run.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
}  // namespace

QString TPeerProcess::SourceDir()
{
    const QString source = qEnvironmentVariable("QELLAN_SOURCE_DIR");
    // The support main sets it for every test program.
    return source;
}

bool TPeerProcess::StartPeer(QProcess& process, const QString& module, const QStringList& arguments, int timeoutMs,
                             QString& error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // The package is tests/peers: its parent goes first on the module path.
    QStringList path{SourceDir() + QStringLiteral("/tests")};
    const QString inherited = env.value(QStringLiteral("PYTHONPATH"));
    if (!inherited.isEmpty()) path << inherited;
    env.insert(QStringLiteral("PYTHONPATH"), path.join(QLatin1Char(':')));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-m"), QStringLiteral("peers.") + module} + arguments);
    if (process.waitForStarted(timeoutMs)) return true;
    error = process.errorString();
    return false;
}

void TPeerProcess::Finish(QProcess& process)
{
    if (process.waitForFinished(kFinishMs)) return;
    process.kill();
    process.waitForFinished(kFinishMs);
}

bool TPeerProcess::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        Pump(5);
    }
    return true;
}

bool TPeerProcess::ReadStartFile(QProcess& process, const QString& path, int timeoutMs, QJsonObject& values,
                                 QString& error)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > timeoutMs || process.state() != QProcess::Running) {
            error = QStringLiteral("the peer wrote no ") + QFileInfo(path).fileName();
            return false;
        }
        process.waitForReadyRead(20);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    values = QJsonDocument::fromJson(file.readAll()).object();
    return true;
}
