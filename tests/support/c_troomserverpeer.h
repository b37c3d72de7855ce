#pragma once
#include <QByteArray>
#include <QHash>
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
    // A peer another process started (the demo launcher): its control port and its ports
    // by channel. Stop leaves it running. False with ErrorText().
    bool Attach(quint16 controlPort, const QHash<int, quint16>& ports);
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

    // -- Users, the session and its description ------------------------------------
    // One user of `set users`: the join token the back end hands out, the id the peer
    // gives it, what its NEW_USER_DESCRIPTION carries, and USER_RIGHTS / USER_SELF_INFOS
    // fields (the peer's dict-form names) laid over the peer's defaults.
    struct S_TPeerUser
    {
        QString m_token;
        quint64 m_id = 0;
        QString m_name;
        QString m_contact;
        int m_rightsByte = 0;
        bool m_bot = false;
        bool m_guest = false;
        bool m_device = false;
        QJsonObject m_rights;
        QJsonObject m_infos;
    };
    bool SetUsers(const QList<S_TPeerUser>& users);
    // SESSION_DESCRIPTION fields by their dict-form names (u64 values as decimal text, see
    // U64); a null value gives a field back to the session.
    bool SetDescription(const QJsonObject& fields);
    bool SetRoomId(quint64 roomId);
    // The description, now, on every channel of every user.
    bool Describe();
    // The peer's session ({"session_id", "owner", "users": [{"user", "slot", "token",
    // "udp"}], "left"}); empty without one.
    QJsonObject Session();
    // The session id; 0 without a session.
    quint64 SessionId();
    // Waits until the session exists with at least that many users.
    bool WaitForSessionUsers(int count);

    // -- Media channels ---------------------------------------------------------------
    // How the peer answers a user's UDP_KEEP_ALIVE: a UDP_ACK datagram to its source
    // (the default), nothing, or a UDP_ACK on the user's TCP connection of that channel.
    enum class E_TKeepAlive { Udp, Ignore, Tcp };
    bool SetKeepAlive(quint64 userId, E_TKeepAlive mode);
    bool SetKeepAliveDefault(E_TKeepAlive mode);
    // Media relayed to the other users of the session while on.
    bool SetRelay(bool on);

    // SOUND_BUFFERs (170) or VIDEO_BUFFERs (180) to one user's connection of a channel, by
    // TCP or by datagram to the source of that user's last keep-alive there.
    struct S_TMediaSend
    {
        quint64 m_user = 0;        // the receiving user
        int m_channel = 1;
        int m_type = 170;
        quint64 m_sender = 0;
        qint64 m_ssrc = -1;        // -1: the sender's low 32 bits
        QList<int> m_seqs;         // one buffer per sequence number
        QList<quint32> m_counters; // empty: 1, 2, 3 ...
        int m_payloadSize = 100;
        int m_headerSize = -1;     // -1: 16 for sound, 20 for video
        int m_rotation = 0;
        int m_payloadType = -1;    // -1: the peer's default (111 sound, 100 video)
        bool m_udp = false;
    };
    // The number of buffers sent; -1 when the peer refused (no such user, no keep-alive).
    int SendMedia(const S_TMediaSend& media);
    // One message in the peer codec's dict form ({"code", "sender", "fields"}) to one user's
    // connection of a channel, by TCP or datagram; the message form of `inject`.
    bool SendMessage(quint64 user, int channel, const QJsonObject& message, bool udp);
    bool SendRtcpStat(quint64 user, int channel, quint64 sender, int fraction, quint32 cumulative,
                      quint32 highestCounter, quint32 jitter, bool udp);
    // LIMIT_BPEMITER: medium 1 audio, 2 video (the header's sender).
    bool SendLimit(quint64 user, int channel, int medium, double targetBP, bool udp);
    bool SendDummy(quint64 user, int channel, quint32 value, bool udp);
    bool SendVideoStream(quint64 user, int channel, quint32 resId, quint32 width, quint32 height,
                         int codec, bool start, bool udp);
    // Raw bytes to one user's connection of a channel, by TCP or datagram.
    bool SendRaw(quint64 user, int channel, const QByteArray& bytes, bool udp);

    // The records of UDP_KEEP_ALIVE datagrams (of that channel and sender; -1 / 0: any).
    QList<QJsonObject> KeepAlives(int channel = -1, quint64 sender = 0);
    // The records of received SOUND_BUFFER / VIDEO_BUFFER frames ({"path", "counter",
    // "header_length", "payload_length", "clear_length", "seq", "ssrc", ...}).
    QList<QJsonObject> Media(int type = 170, int channel = -1, const QString& path = QString());
    // Waits until count records satisfy the predicate; the matching records.
    QList<QJsonObject> WaitForRecords(const std::function<bool(const QJsonObject&)>& match, int count,
                                      int timeoutMs = kTimeoutMs);
    QList<QJsonObject> WaitForKeepAlives(int count, int channel = -1, quint64 sender = 0);
    // Frames of the type from the sender (the header's sender id), on the channel.
    QList<QJsonObject> WaitForFramesFrom(int count, int type, quint64 sender, int channel = -1);

    // -- Resource data on the file channel ----------------------------------------------
    // A file sent as NEW_RESOURCE_DATA (160), then its RESOURCE_DATA (163) packets.
    struct S_TFileSend
    {
        QString m_path;
        quint32 m_resId = 0;
        int m_type = 1;
        QString m_order = QStringLiteral("in_order");  // "reversed", "shuffled"
        int m_seed = 0;
        int m_repeat = -1;     // an index sent twice; -1: none
        int m_flipIndex = -1;  // a packet with one bit inverted; -1: none
        int m_flipBit = 0;     // counted from the payload's first byte
        quint64 m_user = 0;    // 0: every client of the file channel
        quint64 m_sender = 0;
    };
    // The packet indices in the order sent; empty with ErrorText() when the peer refused.
    QList<int> SendFile(const S_TFileSend& send);
    // What arrived on the file channel for an id, rebuilt by the peer from the indices.
    struct S_TFileReport
    {
        bool m_ok = false;
        int m_packets = 0;          // RESOURCE_DATA frames, repeats included
        int m_indices = 0;          // distinct indices
        int m_expectedPackets = 0;  // by the announced size
        QList<int> m_missing;
        QList<int> m_repeated;
        QList<int> m_outside;  // indices past the announced count
        qint64 m_size = 0;     // of the bytes joined up to the first gap
        QString m_md5;         // hashlib's, in hex
        bool m_equal = false;  // the joined bytes equal the file given
        int m_announcements = 0;
        qint64 m_announcedSize = -1;
        QString m_announcedMd5;
        int m_announcedType = -1;
    };
    S_TFileReport FileReport(quint32 resId, const QString& expectedFile = QString());

    // A u64 as the peer reads it in commands and writes it in records: decimal text.
    static QString U64(quint64 value) { return QString::number(value); }
    static quint64 RecordU64(const QJsonValue& value) { return value.toString().toULongLong(); }

    // Processes this thread's events until the condition holds; false on time-out.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);

private:
    bool ConnectControl();

    QProcess m_process;
    QTcpSocket m_control;
    QJsonObject m_ports;
    quint16 m_controlPort = 0;
    QString m_error;
};
