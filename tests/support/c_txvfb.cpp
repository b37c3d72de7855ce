/*
 * Runs a throwaway Xvfb server and points client programs at it through the DISPLAY variable.
 * Start brings up a server, learns its display number from its standard output, and accepts it
 * only after an xdotool call has got through. Window search, screenshots and that first check all
 * go through Run, which blocks until the program ends or its time is up. They need a successful
 * Start first, since they use the display name it stores.
 */
#include "c_txvfb.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

namespace {
// Bounds the launch of the process and the wait for its display number separately, so one attempt
// may take up to twice this.
constexpr int kStartMs = 20000;
constexpr int kStopMs = 10000;
constexpr int kStartAttempts = 3;
}  // namespace

C_TXvfb::C_TXvfb(QSize screen, const QString& frameBufferFolder) : m_screen(screen), m_frameBufferFolder(frameBufferFolder) {}

C_TXvfb::~C_TXvfb()
{
    Stop();
}

QStringList C_TXvfb::MissingTools()
{
    QStringList missing;
    for (const QString& tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")})
        if (QStandardPaths::findExecutable(tool).isEmpty()) missing << tool;
    return missing;
}

bool C_TXvfb::Start(QString& error)
{
    // A server that gave its number but takes no client is ended and another started: under
    // load a display can be handed out that a client then cannot reach.
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        // A server that does not come up ends the whole start; only one that refuses a client is
        // tried again.
        if (!StartServer(error)) return false;
        int code = -1;
        Xdotool({QStringLiteral("getdisplaygeometry")}, &code);
        // After an earlier failed attempt, error still holds its text here, so only the return
        // value tells success.
        if (code == 0) return true;
        error = QStringLiteral("Xvfb on %1 takes no client (attempt %2)").arg(m_display).arg(attempt);
        qWarning("%s", qPrintable(error));
        Stop();
        m_display.clear();
    }
    return false;
}

bool C_TXvfb::StartServer(QString& error)
{
    // -displayfd 1: the server picks a free display and writes its number on standard output
    // once it listens. -noreset: the last client's end (a probe, a screenshot) does not reset
    // the server under a program about to connect.
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height()),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")};
    if (!m_frameBufferFolder.isEmpty()) arguments << QStringLiteral("-fbdir") << m_frameBufferFolder;
    m_server.start(QStringLiteral("Xvfb"), arguments);
    if (!m_server.waitForStarted(kStartMs)) {
        error = QStringLiteral("Xvfb does not start: ") + m_server.errorString();
        return false;
    }
    m_pid = m_server.processId();
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // The newline marks the number as complete: a read may end inside it, as with "1" and then
    // "02" for display 102.
    while (!out.contains('\n') && timer.elapsed() < kStartMs && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    // Empty output fails the conversion too, so a server that exited or stayed silent ends up
    // here.
    if (!ok) {
        error = QStringLiteral("Xvfb gave no display number: ") + QString::fromUtf8(out + m_server.readAllStandardError());
        Stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

void C_TXvfb::Stop()
{
    // Without a running server m_pid may be 0, which kill takes as the caller's own process group,
    // or a pid already reaped.
    if (m_server.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    if (!m_server.waitForFinished(kStopMs)) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        m_server.waitForFinished(kStopMs);
    }
}

QString C_TXvfb::Run(const QString& program, const QStringList& arguments, int* exitCode, int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // Each wait gets the full timeoutMs, not a share of it.
    const bool ended = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(kStopMs);
    }
    // A program that crashed counts like one that timed out: -1, while a plain exit with 1 gives
    // 1.
    if (exitCode) *exitCode = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString C_TXvfb::Xdotool(const QStringList& arguments, int* exitCode) const
{
    return Run(QStringLiteral("xdotool"), arguments, exitCode).trimmed();
}

QString C_TXvfb::FindWindow(const QString& namePattern) const
{
    int code = -1;
    const QString ids = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern}, &code);
    if (code != 0) return QString();
    // Several matches come one id per line; the first is taken.
    return ids.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool C_TXvfb::Import(const QString& windowId, const QString& path) const
{
    int code = -1;
    Run(QStringLiteral("import"), {QStringLiteral("-window"), windowId, QStringLiteral("PNG24:") + path}, &code);
    return code == 0;
}
