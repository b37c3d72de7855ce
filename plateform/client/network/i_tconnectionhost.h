#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>

class I_TNetworkObserver;

// What a server connection asks of the rest of the client: the controller's state and
// options, the end of a table, the back-end event log, the network check, script events,
// the network state, the failing-port record and the link statistics. One seam, so that
// the connection reads the same whatever sits behind it and tests can stand in for it.
//
// Threads: the connection hands RequestDisconnectionEnd, LogInfo and ReCheckNetwork to the
// GUI thread itself (queued, never blocking); every other operation may be called from a
// connection thread as well as from the GUI thread.
class I_TConnectionHost
{
public:
    virtual ~I_TConnectionHost() = default;

    virtual bool IsUnpluggedMode() = 0;
    // The controller is ending its table: no end request, no bad-status line.
    virtual bool IsLeavingTable() = 0;
    virtual bool IsInAMeeting() = 0;
    virtual quint32 GetConfOption(int n) = 0;
    virtual QString GetConfString(const QString& key) = 0;

    // GUI thread: the end of the table with reason 4 "Disconnect" after the grace period.
    virtual void RequestDisconnectionEnd() = 0;
    // GUI thread: one record of the back end's event log.
    virtual void LogInfo(const QString& key, const QString& value) = 0;
    // GUI thread: an immediate check of the network access.
    virtual void ReCheckNetwork() = 0;

    virtual void PostScriptEvent(int type, int value1, int value2) = 0;
    // "a.b.c.d:port" reached or not.
    virtual void SetServerStatus(const QString& address, bool connected) = 0;
    // Ports recorded as failing by earlier runs.
    virtual QList<quint16> GetFailedPorts() = 0;
    virtual void AddFailedPort(quint16 port) = 0;
    virtual void ResetFailedPorts() = 0;

    // The link-statistics observer of a connection kind (not owned; may be null) and its
    // smoothed round-trip time in milliseconds.
    virtual I_TNetworkObserver* GetObserver(qint32 kind) = 0;
    virtual qint32 GetObserverRtt(qint32 kind) = 0;
    // Estimated bytes on the wire of a frame of that many bytes sent on a connection.
    virtual quint32 GetStreamWireSize(quint32 frameBytes) = 0;

    // GUI thread: the logical channel's login in unplugged mode, which opens the saved
    // table locally; true.
    virtual bool OpenLocalTable() = 0;
};
