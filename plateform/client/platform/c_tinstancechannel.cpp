/*
 * Lets a second start of the program pass its request over a local socket to the one already
 * running. The second start calls ConnectToRunning, then SendHandOver with the list from
 * BuildHandOver, which WriteFrames turns into bytes. On the listening side OnNewConnection gives
 * each socket a buffer, Consume fills it and has ParseFrames cut it into messages, and
 * DeliverQueued passes them to the receiver while delivery is on. The listening side reads on
 * socket signals and needs a running event loop; the second start uses blocking waits instead.
 */
#include "c_tinstancechannel.h"

#include "tlog.h"
#include "tprotocolfields.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

namespace {
constexpr int kNumberSize = 4;
constexpr int kLengthSize = 2;
constexpr int kHeaderSize = kNumberSize + kLengthSize;
// Two starts at the same moment take turns at the probe, the stale-socket removal and the
// listen, so neither removes the socket the other has just made.
constexpr int kListenLockTimeoutMs = 2000;
// The limit for a single wait in SendHandOver, not for the whole hand-over.
constexpr int kWriteTimeoutMs = 2000;
}

C_TInstanceChannel::C_TInstanceChannel() = default;

C_TInstanceChannel::~C_TInstanceChannel()
{
    // The accepted sockets are children of the server, so they are dropped while it still exists;
    // deleting it first would leave dead pointers in m_connections.
    Close();
    delete m_server;
}

QString C_TInstanceChannel::SocketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return QString();
    return folder + QStringLiteral("/Qellan-instance");
}

QList<C_TInstanceChannel::T_Message> C_TInstanceChannel::BuildHandOver(
    const QString& link, const QString& code, const QString& privatePackage,
    const QString& authToken, const QString& filePath)
{
    QList<T_Message> messages;
    messages.append({kShowFocus, QString()});
    if (!filePath.isEmpty()) messages.append({kCheckSaveToLoad, QString()});
    if (!link.isEmpty()) messages.append({kLinkToJoin, link});
    if (!code.isEmpty()) messages.append({kJoinCode, code});
    if (!authToken.isEmpty()) messages.append({kAuthToken, authToken});
    if (!privatePackage.isEmpty()) messages.append({kPrivatePackage, privatePackage});
    return messages;
}

// A range check, so it relies on the message numbers being consecutive: a number added after
// kJoinCode is dropped as unknown until the upper bound here moves with it.
bool C_TInstanceChannel::IsKnownMessage(quint32 number)
{
    return number >= kShowFocus && number <= kJoinCode;
}

void C_TInstanceChannel::ParseFrames(QByteArray& buffer, bool atEnd, QList<T_Message>& out,
                                     bool& malformed)
{
    malformed = false;
    int offset = 0;
    while (buffer.size() - offset >= kHeaderSize) {
        const auto* head = reinterpret_cast<const uchar*>(buffer.constData() + offset);
        const quint32 number = qFromLittleEndian<quint32>(head);
        const int length = qFromLittleEndian<quint16>(head + kNumberSize);
        // The length field can claim up to 65535, but with the 6 header bytes only 65530 fits the
        // 65536 allowed. Checking before the frame is complete avoids waiting for bytes that the
        // buffer could never hold.
        if (kHeaderSize + length > kMaxBufferedBytes) {
            malformed = true;
            break;
        }
        // The rest of this frame has not arrived yet; it stays at the front of the buffer for the
        // next call.
        if (buffer.size() - offset < kHeaderSize + length) break;
        if (IsKnownMessage(number)) {
            QString text;
            StringFromByte(buffer, offset + kNumberSize, text);
            out.append({number, text.left(kMaxTextLength)});
        }
        // Unknown messages are stepped over by their full length too, so the next header is read
        // from the right place.
        offset += kHeaderSize + length;
    }
    // This also runs after a malformed frame: the frames before it are in out and gone from the
    // buffer, and the bad one is left at the front.
    buffer.remove(0, offset);
    if (atEnd && !buffer.isEmpty()) malformed = true;
}

// One failing text empties the whole result, so a hand-over is never sent in part. A message
// without text takes 6 bytes: kShowFocus (3025, hex 0BD1) gives D1 0B 00 00 00 00.
QByteArray C_TInstanceChannel::WriteFrames(const QList<T_Message>& messages)
{
    QByteArray bytes;
    for (const T_Message& message : messages) {
        uchar number[kNumberSize];
        qToLittleEndian<quint32>(message.first, number);
        bytes.append(reinterpret_cast<const char*>(number), kNumberSize);
        if (StringToByte(bytes, bytes.size(), message.second.left(kMaxTextLength)) == kFieldFailed)
            return QByteArray();
    }
    return bytes;
}

bool C_TInstanceChannel::ConnectToRunning(int timeoutMs)
{
    const QString path = SocketPath();
    if (path.isEmpty()) return false;
    // A connection from an earlier call is replaced. On success the new one stays open for
    // SendHandOver; on failure m_client is null again.
    delete m_client;
    m_client = new QLocalSocket();
    m_client->connectToServer(path);
    if (m_client->waitForConnected(timeoutMs)) return true;
    delete m_client;
    m_client = nullptr;
    return false;
}

bool C_TInstanceChannel::SendHandOver(const QList<T_Message>& messages)
{
    if (!m_client || m_client->state() != QLocalSocket::ConnectedState) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel::SendHandOver no running instance"));
        return false;
    }
    const QByteArray frames = WriteFrames(messages);
    // An empty list also gives empty frames but is no error, hence the second test.
    if (frames.isEmpty() && !messages.isEmpty()) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel::SendHandOver text too long"));
        return false;
    }
    if (m_client->write(frames) != frames.size()) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel::SendHandOver write failed: ") + m_client->errorString());
        return false;
    }
    // write only fills the socket's own buffer, and one wait may send just a part of it, so this
    // loops until nothing is left. Returning earlier could lose data, as the caller may end right
    // after.
    while (m_client->bytesToWrite() > 0) {
        if (!m_client->waitForBytesWritten(kWriteTimeoutMs)) {
            TLOG_WARNING(QStringLiteral("C_TInstanceChannel::SendHandOver write failed: ") + m_client->errorString());
            return false;
        }
    }
    return true;
}

bool C_TInstanceChannel::Listen()
{
    if (IsListening()) return true;
    const QString path = SocketPath();
    if (path.isEmpty()) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel::Listen no runtime folder"));
        return false;
    }
    // Held until the function returns, so it covers the probe, the removal and the listen as one
    // step.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kListenLockTimeoutMs)) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel::Listen cannot lock ") + path + QStringLiteral(".lock"));
        return false;
    }
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        // The running instance sees this probe as a connection that closes without a byte, which
        // Consume accepts as a clean end.
        if (probe.waitForConnected(kProbeTimeoutMs)) {
            probe.abort();
            return false;
        }
    }
    // Nobody answers: whatever is left at the path is stale.
    QLocalServer::removeServer(path);
    // Close keeps the server object, so it is reused when listening again and the signal is
    // connected only once.
    if (!m_server) {
        m_server = new QLocalServer();
        QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this]() { OnNewConnection(); });
    }
    // Must be set before listen, since the access rights are applied when the socket is created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel::Listen failed: ") + m_server->errorString());
        return false;
    }
    return true;
}

bool C_TInstanceChannel::IsListening() const
{
    return m_server && m_server->isListening();
}

void C_TInstanceChannel::SetDelivering(bool on)
{
    m_delivering = on;
    if (on) DeliverQueued();
}

void C_TInstanceChannel::Close()
{
    if (m_server) m_server->close();
    // A copy of the keys, because DropConnection removes entries from the hash while the loop
    // runs.
    const QList<QLocalSocket*> sockets = m_connections.keys();
    for (QLocalSocket* socket : sockets) DropConnection(socket, true);
    // What SendHandOver wrote has left already; the system keeps it for the reader.
    delete m_client;
    m_client = nullptr;
    m_queue.clear();
}

void C_TInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Qt stops reading from the system once this much is unread.
        socket->setReadBufferSize(kMaxBufferedBytes);
        m_connections.insert(socket, QByteArray());
        // The socket is the handlers' context: they go with it.
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket]() { OnReadyRead(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket]() { OnDisconnected(socket); });
        // Bytes or a disconnect that came before the handlers were connected may raise no further
        // signal, so both are checked by hand. The first call can already drop the socket, hence
        // the contains test before the second.
        if (socket->bytesAvailable() > 0) OnReadyRead(socket);
        if (m_connections.contains(socket) && socket->state() == QLocalSocket::UnconnectedState)
            OnDisconnected(socket);
    }
}

void C_TInstanceChannel::OnReadyRead(QLocalSocket* socket)
{
    if (m_connections.contains(socket)) Consume(socket, false);
}

void C_TInstanceChannel::OnDisconnected(QLocalSocket* socket)
{
    if (!m_connections.contains(socket)) return;
    // Reads what the peer sent just before closing. Consume may drop the connection itself, or a
    // receiver may close the channel, so membership is tested again afterwards.
    Consume(socket, true);
    if (m_connections.contains(socket)) DropConnection(socket, false);
}

void C_TInstanceChannel::Consume(QLocalSocket* socket, bool atEnd)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    QByteArray& buffer = it.value();
    bool malformed = false;
    QList<T_Message> received;
    // Reads in pieces no larger than the bound, so an unread frame never holds more.
    for (;;) {
        // The size asked for is never zero: ParseFrames takes out every complete frame and no
        // accepted frame exceeds the bound, so what remains is always shorter than it.
        const QByteArray piece = socket->read(kMaxBufferedBytes - buffer.size());
        buffer.append(piece);
        ParseFrames(buffer, false, received, malformed);
        if (malformed || piece.isEmpty() || socket->bytesAvailable() <= 0) break;
    }
    // Bytes left at the end belong to a frame that will never be completed.
    if (!malformed && atEnd && !buffer.isEmpty()) malformed = true;
    // The batch is taken whole or not at all: with 250 messages waiting, 7 more make 257 and all 7
    // are discarded, while the 250 stay.
    if (!malformed && m_queue.size() + received.size() > kMaxQueuedMessages) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel too many hand-over messages, connection closed"));
        DropConnection(socket, true);
        return;
    }
    // Good frames that came before a malformed one are still queued; only the connection is given
    // up.
    m_queue.append(received);
    if (malformed) {
        TLOG_WARNING(QStringLiteral("C_TInstanceChannel malformed hand-over frame, connection closed"));
        DropConnection(socket, true);
    }
    // Kept last because a receiver may call Close, which removes the entry that buffer refers to.
    if (m_delivering) DeliverQueued();
}

void C_TInstanceChannel::DropConnection(QLocalSocket* socket, bool abort)
{
    if (!m_connections.remove(socket)) return;
    // Done before abort, which can emit disconnected and so re-enter OnDisconnected. Deletion is
    // deferred because this often runs inside one of the socket's own signals.
    QObject::disconnect(socket, nullptr, socket, nullptr);
    if (abort) socket->abort();
    socket->deleteLater();
}

void C_TInstanceChannel::DeliverQueued()
{
    // A receiver may turn delivery off, or close the channel, from its slot.
    while (m_delivering && !m_queue.isEmpty()) {
        // Taken off the queue before the call, so a receiver that re-enters this loop does not get
        // the same message twice. With no receiver set the message is simply gone, so one must be
        // set before delivery is turned on.
        const T_Message message = m_queue.takeFirst();
        if (m_receiver) m_receiver(message.first, message.second);
    }
}
