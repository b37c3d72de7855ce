/*
 * Stands in for the host a connection calls: constructing it makes it the current host, and
 * destroying it withdraws it. Actions arrive as text entries in call order, while plain queries
 * such as the modes, options and failed ports are answered from values the test sets and leave no
 * entry. Tests and connection threads meet here, so lists and maps go through one mutex and the
 * single flags are atomics. The observer it hands out keeps its own list of calls in the same way.
 */
#pragma once
// A connection host for tests: answers from values the test sets, records every call with
// whether it ran on the GUI thread, and installs itself for its scope.
#include "c_tconnectionhost.h"
#include "i_tnetworkobserver.h"

#include <QCoreApplication>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <atomic>

// Link statistics of one channel as the probe feeds them.
class C_TRecordingObserver : public I_TNetworkObserver
{
public:
    void AddDataUp(quint32 size, quint16 count, quint32 duration) override
    {
        Add(QStringLiteral("AddDataUp(%1,%2,%3)").arg(size).arg(count).arg(duration));
    }
    void AddDataDown(quint32 size, quint16 count, quint32 duration) override
    {
        Add(QStringLiteral("AddDataDown(%1,%2,%3)").arg(size).arg(count).arg(duration));
    }
    void SetRtt(qint32 ms) override
    {
        // The value is stored before the entry is added, so a test that sees the entry in Calls()
        // also reads the new value.
        m_rtt = ms;
        Add(QStringLiteral("SetRtt(%1)").arg(ms));
    }
    QStringList Calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    std::atomic<qint32> m_rtt{0};

private:
    void Add(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    // Mutable so that the const Calls() can lock it.
    mutable QMutex m_mutex;
    QStringList m_calls;
};

class C_TRecordingConnectionHost : public I_TConnectionHost
{
public:
    C_TRecordingConnectionHost() { C_TConnectionHost::Set(this); }
    // The body of a destructor runs before the members are destroyed, so the host is withdrawn
    // while its mutex and lists still exist.
    ~C_TRecordingConnectionHost() override { C_TConnectionHost::Set(nullptr); }

    // Calls as "Name(args)"; the calls the connection hands to the GUI thread carry
    // "@gui" or "@other" after them.
    QStringList Calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // The match is on the whole entry, suffix included: "ReCheckNetwork@gui" is counted,
    // "ReCheckNetwork" alone finds nothing.
    int Count(const QString& call) const { return Calls().count(call); }
    void ClearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

    bool IsUnpluggedMode() override { return m_unplugged; }
    bool IsLeavingTable() override { return m_leaving; }
    bool IsInAMeeting() override { return m_inMeeting; }
    quint32 GetConfOption(int n) override
    {
        // An option that was not set reads as 0; a string that was not set reads as a null
        // QString.
        QMutexLocker lock(&m_mutex);
        return m_options.value(n, 0);
    }
    QString GetConfString(const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        return m_strings.value(key);
    }
    void RequestDisconnectionEnd() override { Add(QStringLiteral("RequestDisconnectionEnd") + Thread()); }
    void LogInfo(const QString& key, const QString& value) override
    {
        Add(QStringLiteral("LogInfo(") + key + QStringLiteral(",") + value + QStringLiteral(")") + Thread());
    }
    void ReCheckNetwork() override { Add(QStringLiteral("ReCheckNetwork") + Thread()); }
    void PostScriptEvent(int type, int value1, int value2) override
    {
        Add(QStringLiteral("PostScriptEvent(%1,%2,%3)").arg(type).arg(value1).arg(value2));
    }
    void SetServerStatus(const QString& address, bool connected) override
    {
        Add(QStringLiteral("SetServerStatus(") + address + (connected ? QStringLiteral(",true)") : QStringLiteral(",false)")));
    }
    QList<quint16> GetFailedPorts() override
    {
        QMutexLocker lock(&m_mutex);
        return m_failedPorts;
    }
    // Only recorded: GetFailedPorts goes on returning what SetFailedPorts gave it, and
    // ResetFailedPorts does not empty that list either.
    void AddFailedPort(quint16 port) override { Add(QStringLiteral("AddFailedPort(%1)").arg(port)); }
    void ResetFailedPorts() override { Add(QStringLiteral("ResetFailedPorts")); }
    I_TNetworkObserver* GetObserver(qint32 kind) override
    {
        Add(QStringLiteral("GetObserver(%1)").arg(kind));
        // Each kind gets the same observer, so the kind asked for is visible only in the recorded
        // call.
        return &m_observer;
    }
    // This answer comes from the host's own value; an RTT set on m_observer does not change it.
    qint32 GetObserverRtt(qint32) override { return m_observerRtt; }
    // Passed on to the program's own host, so tests meet its real size estimate instead of a
    // made-up one.
    quint32 GetStreamWireSize(quint32 frameBytes) override { return m_real.GetStreamWireSize(frameBytes); }
    bool OpenLocalTable() override
    {
        Add(QStringLiteral("OpenLocalTable") + Thread());
        return true;
    }

    void SetOption(int n, quint32 value)
    {
        QMutexLocker lock(&m_mutex);
        m_options[n] = value;
    }
    void SetString(const QString& key, const QString& value)
    {
        QMutexLocker lock(&m_mutex);
        m_strings[key] = value;
    }
    void SetFailedPorts(const QList<quint16>& ports)
    {
        QMutexLocker lock(&m_mutex);
        m_failedPorts = ports;
    }

    std::atomic<bool> m_unplugged{false};
    std::atomic<bool> m_leaving{false};
    std::atomic<bool> m_inMeeting{true};
    std::atomic<qint32> m_observerRtt{0};
    C_TRecordingObserver m_observer;

private:
    static QString Thread()
    {
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is no GUI thread to compare with, and the call is
        // marked "@other".
        return app && QThread::currentThread() == app->thread() ? QStringLiteral("@gui") : QStringLiteral("@other");
    }
    void Add(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

    mutable QMutex m_mutex;  // guards the lists and maps
    QStringList m_calls;
    QMap<int, quint32> m_options;
    QMap<QString, QString> m_strings;
    QList<quint16> m_failedPorts;
    C_TConnectionHost m_real;
};
