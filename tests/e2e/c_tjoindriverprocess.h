#pragma once
// One join driver (tests/e2e/driver/c_tjoindriver.h) as a child process of a test: started in
// a HOME of its own as the program runner starts the program, one command written at a time
// and its answer line read back, its log read from that HOME.
#include "c_tlinecommandprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <functional>

class C_TJoinDriverProcess : public C_TLineCommandProcess
{
public:
    // What a command may take beyond its own work, for a loaded machine.
    static constexpr int kAnswerMs = 15000;

    struct S_TAnswer
    {
        bool m_ok = false;
        QString m_text;  // after "@OK " or "@ERR "
        QString m_line;  // the whole exchange, or what went wrong
    };

    C_TJoinDriverProcess() = default;
    ~C_TJoinDriverProcess()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(kAnswerMs);
    }
    C_TJoinDriverProcess(const C_TJoinDriverProcess&) = delete;
    C_TJoinDriverProcess& operator=(const C_TJoinDriverProcess&) = delete;

    static QString Program()
    {
        return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/join_driver");
    }

    // root becomes the driver's HOME, with the same folders the program runner gives the
    // program; the deployment setting of this process is inherited. Its standard error goes
    // to <root>/join-driver.err.
    bool Start(const QString& root, const QString& argument)
    {
        m_root = root;
        if (!QFileInfo::exists(Program())) {
            m_error = QStringLiteral("no join driver at ") + Program();
            return false;
        }
        const QString runtime = root + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(root + QStringLiteral("/common"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QELLAN_COMMON_APPDATA"), root + QStringLiteral("/common"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it) env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(root + QStringLiteral("/join-driver.err"));
        m_process.start(Program(), {argument});
        if (!m_process.waitForStarted(kAnswerMs)) {
            m_error = QStringLiteral("the join driver did not start: ") + m_process.errorString();
            return false;
        }
        return true;
    }
    QString ErrorText() const { return m_error; }
    // A variable set over the driver's own at its start (PULSE_SERVER: its private sound server).
    void SetEnvironment(const QString& name, const QString& value) { m_overrides.insert(name, value); }
    // The audio command's state (c_tjoindriveraudio.h); empty when it failed.
    QJsonObject Audio() { return Object(QStringLiteral("audio")); }
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }

    S_TAnswer Command(const QString& line)
    {
        S_TAnswer answer;
        QString text;
        switch (Exchange(line, kAnswerMs, text)) {
        case E_Exchange::NotRunning: answer.m_line = line + QStringLiteral(": the driver is not running"); return answer;
        case E_Exchange::NoAnswer: answer.m_line = line + QStringLiteral(": no answer"); return answer;
        case E_Exchange::Answered: break;
        }
        const int blank = text.indexOf(QLatin1Char(' '));
        const QString head = blank < 0 ? text : text.left(blank);
        answer.m_ok = head == QLatin1String("@OK");
        answer.m_text = blank < 0 ? QString() : text.mid(blank + 1);
        answer.m_line = line + QStringLiteral(" -> ") + text.left(2000);
        return answer;
    }

    QJsonObject Status() { return Object(QStringLiteral("status")); }
    // The room; empty when the driver has none (or did not answer).
    QJsonObject Room() { return Object(QStringLiteral("room")); }
    // The slot entry of the room holding that user id (hex); empty when none.
    QJsonObject RoomUser(const QString& idHex)
    {
        for (const QJsonValue& v : Room().value(QStringLiteral("slots")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toString() == idHex) return v.toObject();
        return QJsonObject();
    }
    // The GUI calls since the last Gui call, added to every call seen so far.
    QJsonArray Gui()
    {
        const S_TAnswer a = Command(QStringLiteral("gui"));
        const QJsonArray fresh = a.m_ok ? QJsonDocument::fromJson(a.m_text.toUtf8()).array() : QJsonArray();
        for (const QJsonValue& v : fresh) m_gui.append(v);
        return fresh;
    }
    const QJsonArray& GuiSeen() const { return m_gui; }
    // The text of the last GUI message with that code among all seen; "" when none.
    QString LastGuiText(int code)
    {
        Gui();
        QString text;
        for (const QJsonValue& v : m_gui)
            if (v.toObject().value(QStringLiteral("code")).toInt() == code
                && v.toObject().value(QStringLiteral("op")).toString().startsWith(QLatin1String("MessageFromCore")))
                text = v.toObject().value(QStringLiteral("text")).toString();
        return text;
    }
    bool Zone(int zone) { return Command(QStringLiteral("zone %1").arg(zone)).m_ok; }
    // The number of sends that answered true; -1 on an error answer.
    int Sound(int count)
    {
        const S_TAnswer a = Command(QStringLiteral("sound %1").arg(count));
        return a.m_ok ? a.m_text.section(QLatin1Char(' '), 1, 1).toInt() : -1;
    }
    // "quit", then the end of the process: its exit code, -1 when it did not end in time.
    int Quit(int timeoutMs = 60000)
    {
        Command(QStringLiteral("quit"));
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(timeoutMs)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    QString UserDataFolder() const { return m_root + QStringLiteral("/.local/share/Qellan/Qellan/"); }
    QString ReadLog() const
    {
        QFile file(UserDataFolder() + QStringLiteral("Log/Log-0.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Polls the condition (the driver answers meanwhile) until it holds; false on time-out.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) return condition();
            QThread::msleep(30);
        }
        return true;
    }

private:
    QJsonObject Object(const QString& command)
    {
        const S_TAnswer a = Command(command);
        return a.m_ok ? QJsonDocument::fromJson(a.m_text.toUtf8()).object() : QJsonObject();
    }

    QHash<QString, QString> m_overrides;
    QString m_root;
    QString m_error;
    QJsonArray m_gui;
};
