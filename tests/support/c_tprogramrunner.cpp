/*
 * Runs client processes inside one private folder tree and observes them through their exit state
 * and their log. Start adds a process to a list and returns its position, the index that the
 * signal, wait and state calls take. Log checks poll the file on disk rather than the process
 * output, so they work only while the environment built in Start and the path in UserDataFolder
 * point at the same place.
 */
#include "c_tprogramrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

C_TProgramRunner::C_TProgramRunner(const QString& root) : m_root(root)
{
    // The folder has to exist before its permissions can be narrowed to the owner.
    QDir().mkpath(RuntimeFolder());
    QFile::setPermissions(RuntimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(m_root + QStringLiteral("/common"));
}

C_TProgramRunner::~C_TProgramRunner()
{
    // Processes left running are killed and waited for, up to 10 s apiece, before their QProcess
    // objects go.
    for (auto& process : m_processes) {
        if (process->state() == QProcess::NotRunning) continue;
        process->kill();
        process->waitForFinished(10000);
    }
}

int C_TProgramRunner::Start(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
    env.insert(QStringLiteral("QELLAN_COMMON_APPDATA"), m_root + QStringLiteral("/common"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Overrides go in last so that they win over the values above; processes already started keep
    // the environment they had.
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it) env.insert(it.key(), it.value());
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/Qellan"), arguments);
    process->waitForStarted(30000);
    // Entries are not removed when a process ends, so an index stays valid for the runner's
    // lifetime. The first start returns 0.
    m_processes.push_back(std::move(process));
    return static_cast<int>(m_processes.size()) - 1;
}

bool C_TProgramRunner::WaitForLogLine(const QString& text, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (ReadLog(0).contains(text)) return true;
        QThread::msleep(20);
    }
    // One last read catches text written during the final sleep, and is the only check when
    // timeoutMs is 0.
    return ReadLog(0).contains(text);
}

bool C_TProgramRunner::WaitForLaunchLine(int launch, const QString& text, int timeoutMs) const
{
    // The closing bracket and space keep launches apart: "[1] " does not match a line that starts
    // with "[12] ".
    const QString prefix = QStringLiteral("[%1] ").arg(launch);
    const auto found = [&] {
        const QStringList lines = ReadLog(0).split(QStringLiteral("\r\n"));
        for (const QString& line : lines)
            if (line.startsWith(prefix) && line.contains(text)) return true;
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (found()) return true;
        QThread::msleep(20);
    }
    return found();
}

int C_TProgramRunner::Signal(int index, int signalNumber, int timeoutMs)
{
    QProcess* process = m_processes.at(index).get();
    // An ended process has id 0, and kill with 0 would signal the test's own process group.
    if (process->state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(process->processId()), signalNumber);
    return WaitForExit(index, timeoutMs);
}

int C_TProgramRunner::WaitForExit(int index, int timeoutMs)
{
    QProcess* process = m_processes.at(index).get();
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked first to keep -1 for a real timeout.
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(timeoutMs)) return -1;
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
}

int C_TProgramRunner::ExitSignal(int index) const
{
    const QProcess* process = m_processes.at(index).get();
    // Qt keeps the signal's number as the exit code of a crashed process.
    if (process->state() != QProcess::NotRunning || process->exitStatus() != QProcess::CrashExit) return 0;
    return process->exitCode();
}

bool C_TProgramRunner::IsRunning(int index) const
{
    return m_processes.at(index)->state() != QProcess::NotRunning;
}

qint64 C_TProgramRunner::ProcessId(int index) const
{
    return m_processes.at(index)->processId();
}

int C_TProgramRunner::Run(const QStringList& arguments, int timeoutMs)
{
    return WaitForExit(Start(arguments), timeoutMs);
}

QString C_TProgramRunner::UserDataFolder() const
{
    // Has to agree with the XDG_DATA_HOME set in Start.
    return m_root + QStringLiteral("/.local/share/Qellan/Qellan/");
}

QString C_TProgramRunner::LogFile(int n) const
{
    return UserDataFolder() + QStringLiteral("Log/Log-%1.txt").arg(n);
}

QString C_TProgramRunner::ReadLog(int n) const
{
    QFile file(LogFile(n));
    // A log not yet created reads as empty, so the waits simply go on polling.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}
