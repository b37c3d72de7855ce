#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>
#include <functional>

class QLocalServer;
class QLocalSocket;

// The instance test and the hand-over between two starts of the program, on a per-user
// local socket in the runtime folder (owner-only). The running instance listens; a second
// start connects (which counts as "another instance runs"), writes its hand-over messages
// as frames and ends. A frame is the message number as 4 bytes little-endian, then the text
// as a u16 little-endian length and its UTF-8 bytes.
//
// Anything of the user's may connect, so the receiver trusts nothing: a malformed
// connection is closed with one WARNING line, unknown numbers are dropped, texts are cut to
// 255 characters, and the bytes buffered per connection are bounded.
//
// An empty text stands for an atom that could not be added: it is delivered as (number, "")
// and the receiver ignores it but counts it as handled.
//
// Lives on the GUI thread; not copyable (the sockets' handlers point at it).
class C_TInstanceChannel
{
public:
    using T_Message = QPair<quint32, QString>;
    // Called with each delivered message, in arrival order.
    using T_Receiver = std::function<void(quint32 number, const QString& text)>;

    static constexpr quint32 kShowFocus = 3025;       // WM_USER+2001
    static constexpr quint32 kStopRequest = 3026;     // WM_USER+2002
    static constexpr quint32 kCheckSaveToLoad = 3027; // WM_USER+2003
    static constexpr quint32 kLinkToJoin = 3028;      // WM_USER+2004
    static constexpr quint32 kAuthToken = 3029;       // WM_USER+2005
    static constexpr quint32 kPrivatePackage = 3030;  // WM_USER+2006
    static constexpr quint32 kJoinCode = 3031;        // WM_USER+2007
    // The longest text a hand-over carries (the global atom's limit).
    static constexpr int kMaxTextLength = 255;
    // Bytes a connection may hold unread; a frame that claims more is malformed.
    static constexpr int kMaxBufferedBytes = 64 * 1024;
    // Messages waiting for delivery to be turned on; a connection that would pass it is closed.
    static constexpr int kMaxQueuedMessages = 256;
    // How long a probe for a running instance waits before the socket counts as stale.
    static constexpr int kProbeTimeoutMs = 500;

    C_TInstanceChannel();
    ~C_TInstanceChannel();
    C_TInstanceChannel(const C_TInstanceChannel&) = delete;
    C_TInstanceChannel& operator=(const C_TInstanceChannel&) = delete;

    // The runtime folder followed by "/Qellan-instance"; empty when the system has no
    // runtime folder.
    static QString SocketPath();

    // The hand-over of a second start, in the order the running instance expects: show and
    // focus always first, then the project check (its file travels in "toLoad.lock"), the
    // link, the code, the auth token and the private package, each only when not empty.
    static QList<T_Message> BuildHandOver(const QString& link, const QString& code,
                                          const QString& privatePackage, const QString& authToken,
                                          const QString& filePath);

    // Takes every complete frame off the front of the buffer. Well-formed frames with a known
    // number are appended to out (texts cut to 255 characters); frames with an unknown number
    // are dropped. malformed is set, and the buffer left as it stands, when a frame claims
    // more than kMaxBufferedBytes, or when atEnd (the peer closed) and bytes are left over.
    static void ParseFrames(QByteArray& buffer, bool atEnd, QList<T_Message>& out, bool& malformed);
    // The frames of the messages; empty when a text cannot be written.
    static QByteArray WriteFrames(const QList<T_Message>& messages);
    static bool IsKnownMessage(quint32 number);

    // Second start: true when an instance answers on the socket within the time.
    bool ConnectToRunning(int timeoutMs);
    // Writes the frames on the connection made by ConnectToRunning and waits until they
    // are written; false when not connected or the write fails.
    bool SendHandOver(const QList<T_Message>& messages);

    // First start: removes a stale socket (one that no process answers) and listens. False
    // when another instance answers or took the socket first; the caller then connects to
    // it and hands over like a second start.
    bool Listen();
    bool IsListening() const;

    // The one receiver of the hand-over messages (HandOverReceived); replaces the previous one.
    void SetHandOverReceived(T_Receiver receiver) { m_receiver = std::move(receiver); }
    // Messages that arrive while delivery is off wait in arrival order; turning it on
    // delivers them at once.
    void SetDelivering(bool on);
    bool IsDelivering() const { return m_delivering; }
    // Messages received and waiting for delivery.
    int QueuedCount() const { return m_queue.size(); }

    // Stops listening, drops the connections and the waiting messages.
    void Close();

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDisconnected(QLocalSocket* socket);
    // Parses what the connection holds; closes it on a malformed frame or a full queue.
    void Consume(QLocalSocket* socket, bool atEnd);
    void DropConnection(QLocalSocket* socket, bool abort);
    void DeliverQueued();

    QLocalServer* m_server = nullptr;               // owned
    QLocalSocket* m_client = nullptr;               // owned: the second start's connection
    T_Receiver m_receiver;
    QHash<QLocalSocket*, QByteArray> m_connections; // accepted connections and their unread bytes
    QList<T_Message> m_queue;                       // received, not yet delivered
    bool m_delivering = false;
};
