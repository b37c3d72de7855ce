#pragma once
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Starts the built client as a user would, in a HOME, data folders and runtime folder of its
// own (the runtime folder owner-only, as the hand-over socket needs), offscreen and with the C
// locale, and reads what it leaves behind.
class C_TProgramRunner
{
public:
    // root: an empty folder that becomes the program's HOME.
    explicit C_TProgramRunner(const QString& root);
    ~C_TProgramRunner();

    // Starts one more client process; the index names it for the calls below.
    int Start(const QStringList& arguments = {});
    // Variables set over the runner's own for the processes started later (for example
    // QT_QPA_PLATFORM=xcb with a DISPLAY, for a program shown on a real display server, or
    // PULSE_SERVER with a private sound server's address). PULSE_SERVER is otherwise this
    // test process's, which names a socket where nothing listens.
    void SetEnvironment(const QString& name, const QString& value) { m_overrides.insert(name, value); }
    // Waits (up to timeoutMs) until Log-0.txt holds the text. Reads the file afresh each
    // time, so a line written by a later process counts too.
    bool WaitForLogLine(const QString& text, int timeoutMs = 60000) const;
    // The same for a line of one launch: it starts with "[launch] " (the launch counter).
    bool WaitForLaunchLine(int launch, const QString& text, int timeoutMs = 60000) const;
    // Sends the signal and waits for the end; the exit code, -1 on a timeout, -2 on a crash.
    int Signal(int index, int signalNumber, int timeoutMs = 60000);
    int WaitForExit(int index, int timeoutMs = 60000);
    // The signal that ended the process, 0 when it exited by itself or still runs.
    int ExitSignal(int index) const;
    bool IsRunning(int index) const;
    // The operating system's id of the process, 0 once it has ended.
    qint64 ProcessId(int index) const;
    // Starts and waits for the end (a second start that hands over ends by itself).
    int Run(const QStringList& arguments, int timeoutMs = 60000);

    QString UserDataFolder() const;
    QString LogFile(int n = 0) const;
    QString ReadLog(int n = 0) const;
    QString RuntimeFolder() const { return m_root + QStringLiteral("/run"); }
    QString Root() const { return m_root; }

private:
    QString m_root;
    QHash<QString, QString> m_overrides;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
