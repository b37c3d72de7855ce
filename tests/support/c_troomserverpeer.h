#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <functional>

// The room-server test peer (tests/peers/roomserver) as a child process: started with
// QProcess, its ports read from its first output line, driven by JSON lines on its control
// port, its record of received frames read back, and ended by its own process id.
class C_TRoomServerPeer
{
public:
    // Generous: a peer answer or a socket event, never a timing assertion.
    static constexpr int kTimeoutMs = 15000;

    C_TRoomServerPeer() = default;
    ~C_TRoomServerPeer();
    C_TRoomServerPeer(const C_TRoomServerPeer&) = delete;
    C_TRoomServerPeer& operator=(const C_TRoomServerPeer&) = delete;

    // Extra peer arguments ("--ports", "2", "--key", "...", "--frame-ms", "0" ...). Periodic
    // frames and probes are off unless the arguments ask for them. False with ErrorText().
    bool Start(const QStringList& arguments = {});
    void Stop();
    QString ErrorText() const { return m_error; }
    qint64 ProcessId() const { return m_process.processId(); }

    QList<quint16> Ports(int channel) const;
    quint16 Port(int channel, int index = 0) const;
    quint16 ControlPort() const { return m_controlPort; }

    // One command; the reply ({"ok": false, "error": ...} when the peer could not be asked).
    QJsonObject Command(const QJsonObject& command);
    QJsonObject Command(const QString& name, QJsonObject arguments = {});
    bool Ok(const QString& name, QJsonObject arguments = {});

    // Every record so far (frames, "bad" frames, accept and close events).
    QList<QJsonObject> Records();
    // The frame records, of one type code and/or channel (-1: any).
    QList<QJsonObject> Frames(int type = -1, int channel = -1);
    // Waits (processing this thread's events) until count frame records match.
    QList<QJsonObject> WaitForFrames(int count, int type = -1, int channel = -1);
    // Waits until an event record ("accept", "close", "bad") of that channel appears.
    bool WaitForEvent(const QString& event, int channel = -1, int count = 1);

    // The session's logical frame number; -1 without a session or an answer.
    qint64 FrameNumber();

    // The peer's table: the item list as the clients' item managers write theirs, the
    // resource list, and every id (members included) with its owner and lockers.
    struct S_TTableEntry
    {
        quint32 m_id = 0;
        quint64 m_owner = 0;
        QList<quint64> m_lockers;
        quint32 m_memberOf = 0;  // 0: a top-level item
    };
    struct S_TTable
    {
        bool m_ok = false;
        qint64 m_frame = -1;
        QByteArray m_items;
        QByteArray m_resources;
        QList<S_TTableEntry> m_entries;
    };
    S_TTable Table();

    // Every request the peer dropped ({"type", "name", "user", "item", "reason", ...}).
    QList<QJsonObject> Dropped();

    // Every acquisition (103) refused while on; the forced form is still granted.
    bool SetRefuseAcquire(bool on);
    // Every received message of that type dropped; -1: none.
    bool SetDropType(int type);
    // Dispatches also go back to their sender while on (off: everyone but the sender).
    bool SetDispatchEcho(bool on);

    // Processes this thread's events until the condition holds; false on time-out.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);

private:
    QProcess m_process;
    QTcpSocket m_control;
    QJsonObject m_ports;
    quint16 m_controlPort = 0;
    QString m_error;
};
