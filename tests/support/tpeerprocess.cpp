/*
 * Runs Python helper programs as child processes and talks to them from a test. A caller starts
 * one with StartPeer, has ReadStartFile wait for the JSON file the child writes, then passes a
 * port to Control for requests over a plain TCP socket. Finish waits for the exit and kills the
 * child if needed. No state is kept between calls: the caller owns the QProcess and passes it in
 * each time.
 */
#include "tpeerprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kFinishMs = 5000;

// Waits for real time to pass while this thread's events run.
void Pump(int ms)
{
    // The nested loop delivers this thread's timers and socket events, so slots may run before
    // Pump returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QJsonObject ControlFailure(const QString& error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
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
    // An empty inherited value is skipped so that the joined path gets no empty entry.
    if (!inherited.isEmpty()) path << inherited;
    env.insert(QStringLiteral("PYTHONPATH"), path.join(QLatin1Char(':')));
    // The environment and channel mode take effect only when set before start().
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
    // The limit applies once before the kill and once after it, so this can block for about 10 s.
    if (process.waitForFinished(kFinishMs)) return;
    process.kill();
    process.waitForFinished(kFinishMs);
}

bool TPeerProcess::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero time-out.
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
        // No event loop runs here; this wait also lets QProcess notice the child's exit, which the
        // state check above relies on.
        process.waitForReadyRead(20);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    // Content that is not a JSON object gives empty values and still returns true.
    values = QJsonDocument::fromJson(file.readAll()).object();
    return true;
}

QJsonObject TPeerProcess::Control(quint16 port, const QByteArray& method, const QString& path, const QJsonValue& body,
                                  int timeoutMs)
{
    if (port == 0) return ControlFailure(QStringLiteral("not started"));
    QByteArray payload;
    // Any other kind of body leaves the payload empty, sent with Content-Length 0.
    if (body.isObject()) payload = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    if (body.isArray()) payload = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(timeoutMs)) return ControlFailure(QStringLiteral("no control connection"));
    socket.write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                 + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(payload.size())
                 + "\r\n\r\n" + payload);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // The clock starts after connecting, so connecting and reading may each take timeoutMs.
    // "Connection: close" asks the peer to hang up, which ends the loop.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    // Picks up bytes still buffered when the connection closed.
    answer += socket.readAll();
    // The blank line ends the headers: after "HTTP/1.1 200 OK" split is 15 and the body starts at
    // 19. The status code is not looked at.
    const int split = answer.indexOf("\r\n\r\n");
    if (split < 0) return ControlFailure(QStringLiteral("no answer"));
    const QJsonDocument document = QJsonDocument::fromJson(answer.mid(split + 4));
    if (!document.isObject()) return ControlFailure(QStringLiteral("answer is not JSON"));
    return document.object();
}
