#include "s_tmessage.h"

#include "c_taescipher.h"
#include "c_tcryptoxor32.h"
#include "s_tserveraskconnect.h"
#include "s_tserveraskserverconnect.h"
#include "s_tserverconnect.h"
#include "s_tsessionallowuser.h"
#include "s_tsoundbuffer.h"
#include "s_tudpack.h"
#include "s_tudpkeepalive.h"
#include "s_tvideobuffer.h"
#include "tdeployment.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tprotocolfields.h"

#include <QRandomGenerator>
#include <QStringBuilder>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace {
// Every message is counted: looked up once, not on every frame.
S_TInstanceCount& Counter()
{
    static S_TInstanceCount& count = InstanceCount(QStringLiteral("S_TMessage"));
    return count;
}

// A selector for a new message, 0 to 65534. The global generator takes a lock per number:
// a sequence seeded from it once, each step mixed (SplitMix64), serves every thread.
quint16 RandomSelector()
{
    // Threads may step it at the same moment and draw the same selector, as two random
    // draws may: a read and a write, not a locked exchange, on every message made.
    static std::atomic<quint64> s_state{QRandomGenerator::global()->generate64()};
    quint64 z = s_state.load(std::memory_order_relaxed) + 0x9E3779B97F4A7C15ULL;
    s_state.store(z, std::memory_order_relaxed);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<quint16>((z >> 32) * 65535 >> 32);
}
}  // namespace

S_TMessage::S_TMessage(quint16 type)
    : m_type(type),
      m_protocolConstant(TDeployment::kProtocolConstant),
      m_cipherSelector(RandomSelector()),
      m_cipher(C_TAESCipher::GetDefault())
{
    Counter().Created();
}

S_TMessage::S_TMessage(const S_TMessage& other)
    : m_type(other.m_type),
      m_size(other.m_size),
      m_protocolConstant(other.m_protocolConstant),
      m_cipherSelector(other.m_cipherSelector),
      m_senderId(other.m_senderId),
      m_receivedLength(other.m_receivedLength),
      m_cipher(other.m_cipher)
{
    Counter().Created();
}

S_TMessage::~S_TMessage()
{
    Counter().Deleted();
}

quint32 S_TMessage::GetSize() const
{
    return m_size;
}

QString S_TMessage::ToString() const
{
    return QString();
}

int S_TMessage::ChildFromByte(const QByteArray&, int offset)
{
    return offset;
}

int S_TMessage::ChildToByte(QByteArray&) const
{
    return static_cast<int>(kHeaderSize);
}

void S_TMessage::CopyTo(S_TMessage*) const {}

S_TMessage* S_TMessage::Clone(const S_TMessage* message)
{
    if (!message) return nullptr;
    S_TMessage* copy = CreateMessage(message->m_type);
    if (!copy) copy = new S_TMessage(message->m_type);
    copy->m_size = message->m_size;
    copy->m_protocolConstant = message->m_protocolConstant;
    copy->m_cipherSelector = message->m_cipherSelector;
    copy->m_senderId = message->m_senderId;
    message->CopyTo(copy);
    return copy;
}

// ---- frames

namespace {
constexpr int kLengthAt = 0;
constexpr int kSelectorAt = 4;
constexpr int kTypeAt = 6;
constexpr int kConstantAt = 8;
constexpr int kSenderAt = 12;
// The scrambler leaves the length and the selector in clear, so that a reader can find
// frame boundaries and rebuild the scrambler before deciphering anything.
constexpr int kScrambledFrom = 6;
// AES-CBC pads to the next multiple of 16 above the plaintext length.
constexpr int kAesBlock = 16;

const uchar* U(const char* p)
{
    return reinterpret_cast<const uchar*>(p);
}
uchar* U(char* p)
{
    return reinterpret_cast<uchar*>(p);
}

bool Scramble(char* frame, int size, quint16 selector)
{
    const quint64 key = C_TCryptoXOR32::KeyFromSelector(selector);
    C_TCryptoXOR32 scrambler(key);
    return scrambler.Encrypt(frame + kScrambledFrom, size - kScrambledFrom, int(key & 0xF));
}

bool Unscramble(C_TCryptoXOR32& scrambler, char* frame, int size)
{
    return scrambler.Decrypt(frame + kScrambledFrom, size - kScrambledFrom, int(scrambler.GetKey() & 0xF));
}

bool Unscramble(char* frame, int size, quint16 selector)
{
    C_TCryptoXOR32 scrambler(C_TCryptoXOR32::KeyFromSelector(selector));
    return Unscramble(scrambler, frame, size);
}

// What a reading thread reuses from frame to frame: the decrypted body, and the view the
// body readers get (a raw-data array whose header is reset in place while nobody shares it).
// A body reader may read frames nested in its body: each nesting level has its own.
struct S_TBodyBuffers
{
    static constexpr int kLevels = 4;
    QByteArray plain[kLevels];
    QByteArray view[kLevels];
    int depth = 0;
};

// One level of S_TBodyBuffers for the reading of one body; levels past the last allocate.
class C_TBodyLevel
{
public:
    C_TBodyLevel() : m_buffers(Buffers()), m_level(m_buffers.depth++) {}
    ~C_TBodyLevel() { --m_buffers.depth; }
    C_TBodyLevel(const C_TBodyLevel&) = delete;
    C_TBodyLevel& operator=(const C_TBodyLevel&) = delete;

    // A buffer of at least size bytes.
    char* Plain(int size)
    {
        QByteArray& plain = m_level < S_TBodyBuffers::kLevels ? m_buffers.plain[m_level] : m_ownPlain;
        if (plain.size() < size) plain.resize(size);
        return plain.data();
    }
    // The bytes as an array, valid while this level lives.
    const QByteArray& View(const char* data, int size)
    {
        if (m_level >= S_TBodyBuffers::kLevels) return m_ownView = QByteArray::fromRawData(data, size);
        return m_buffers.view[m_level].setRawData(data, uint(size));
    }

private:
    static S_TBodyBuffers& Buffers()
    {
        // The library is loaded with the program: its thread storage is reached directly.
        [[gnu::tls_model("initial-exec")]] thread_local S_TBodyBuffers buffers;
        return buffers;
    }

    S_TBodyBuffers& m_buffers;
    const int m_level;
    QByteArray m_ownPlain;
    QByteArray m_ownView;
};

bool ValidLength(quint32 length)
{
    return length >= S_TMessage::kMinFrameSize && length <= S_TMessage::kMaxFrameSize;
}

// The error lines of a header that is not a frame's, out of the per-frame path.
[[gnu::cold]] void LogHeaderInvalid()
{
    TLOG_ERROR(QStringLiteral("S_TMessage::CheckProtocol() Header Invalid"));
}
[[gnu::cold]] void LogInvalidLength(quint32 length)
{
    TLOG_ERROR(QStringLiteral("S_TMessage::CheckProtocol() Invalid length : ") + QString::number(length));
}
[[gnu::cold]] void LogUnscrambleFailed()
{
    TLOG_ERROR(QStringLiteral("S_TMessage::CheckProtocol() Decrypt failed"));
}

bool HasProtocolConstant(const char* header)
{
    return qFromLittleEndian<quint32>(U(header + kConstantAt)) == TDeployment::kProtocolConstant;
}

// CheckProtocol on the bytes [p, p + available): 0, 2 or 3 (logged); nothing is changed.
// The frame's scrambler, keyed from the header's selector, goes to scrambler.
int CheckHeader(const char* p, qint64 available, quint32* length, C_TCryptoXOR32& scrambler)
{
    if (available < qint64(S_TMessage::kHeaderSize)) return S_TMessage::kReadWait;
    // Unscrambling a prefix of a scrambled range gives the prefix of the unscrambled range,
    // so a copy of the header reads without touching the frame. The copy is unscrambled as
    // 16 bytes from byte 6, one vector: the two bytes past the header are not read.
    char header[kScrambledFrom + 16] = {};
    std::memcpy(header, p, S_TMessage::kHeaderSize);
    scrambler.SetKey(C_TCryptoXOR32::KeyFromSelector(qFromLittleEndian<quint16>(U(header + kSelectorAt))));
    if (!Unscramble(scrambler, header, int(sizeof header))) {
        LogUnscrambleFailed();
        return S_TMessage::kReadRejected;
    }
    if (!HasProtocolConstant(header)) {
        LogHeaderInvalid();
        return S_TMessage::kReadRejected;
    }
    *length = qFromLittleEndian<quint32>(U(header + kLengthAt));
    if (!ValidLength(*length)) {
        LogInvalidLength(*length);
        return S_TMessage::kReadRejected;
    }
    if (qint64(*length) > available) return S_TMessage::kReadWait;
    return S_TMessage::kReadLast;
}
}  // namespace

bool S_TMessage::IsAesExempt(quint16 type)
{
    switch (type) {
    case S_TServerAskServerConnect::kType:
    case S_TServerAskConnect::kType:
    case S_TServerConnect::kType:
    case S_TSessionAllowUser::kType:
    case S_TSoundBuffer::kType:
    case S_TVideoBuffer::kType:
    case S_TUdpKeepAlive::kType:
    case S_TUdpAck::kType:
        return true;
    default:
        return false;
    }
}

QByteArray S_TMessage::ToByte(const S_TMessage* message)
{
    if (!message) {
        TLOG_ERROR(QStringLiteral("S_TMessage::ToByte() no message"));
        return QByteArray();
    }
    const quint16 type = message->m_type;
    const quint32 size = message->GetSize();
    if (size < kHeaderSize || size > kMaxFrameSize - kEndMarkerSize) {
        TLOG_ERROR(QStringLiteral("S_TMessage::ToByte() invalid size ID : ") + QString::number(type)
                   + QStringLiteral(" size : ") + QString::number(size));
        return QByteArray();
    }
    const C_TAESCipher* cipher = message->m_cipher;
    // A keyless context would only copy the bytes: the frame is the plain one either way.
    const bool encrypt = cipher && cipher->GetKeyLength() != 0 && !IsAesExempt(type);
    const int length = int(size + kEndMarkerSize);

    // One buffer for the whole frame; with AES its capacity also holds the padded
    // ciphertext, which replaces the clear bytes in place.
    QByteArray frame;
    frame.reserve(encrypt ? length + kAesBlock : length);
    frame.resize(length);
    char* p = frame.data();
    qToLittleEndian<quint32>(quint32(length), U(p + kLengthAt));
    qToLittleEndian<quint16>(message->m_cipherSelector, U(p + kSelectorAt));
    qToLittleEndian<quint16>(type, U(p + kTypeAt));
    qToLittleEndian<quint32>(TDeployment::kProtocolConstant, U(p + kConstantAt));
    qToLittleEndian<quint64>(message->m_senderId, U(p + kSenderAt));
    const int written = message->ChildToByte(frame);
    if (written != int(size) || frame.size() != length) {
        TLOG_ERROR(QStringLiteral("S_TMessage::ToByte() body not written ID : ") + QString::number(type)
                   + QStringLiteral(" size : ") + QString::number(size) + QStringLiteral(" written : ")
                   + QString::number(written));
        return QByteArray();
    }
    p = frame.data();
    qToLittleEndian<quint16>(TDeployment::kEndMarker, U(p + size));

    if (encrypt) {
        // In place, into the capacity reserved above.
        const int clear = length - kSenderAt;
        const int encryptedLength = kSenderAt + cipher->EncryptedLength(clear);
        frame.resize(encryptedLength);
        p = frame.data();
        if (encryptedLength > length + kAesBlock || !cipher->EncryptTo(p + kSenderAt, clear, p + kSenderAt)) {
            TLOG_ERROR(QStringLiteral("S_TMessage::ToByte() AES failed ID : ") + QString::number(type));
            return QByteArray();
        }
        qToLittleEndian<quint32>(quint32(encryptedLength), U(p + kLengthAt));
    }

    if (!Scramble(p, frame.size(), message->m_cipherSelector)) {
        // Unreachable with a key from KeyFromSelector; a frame the peer cannot read is not sent.
        TLOG_ERROR(QStringLiteral("S_TMessage::ToByte() crypt failed"));
        return QByteArray();
    }
    return frame;
}

int S_TMessage::CheckProtocol(QByteArray& buffer)
{
    quint32 length = 0;
    C_TCryptoXOR32 scrambler;
    const int result = CheckHeader(buffer.constData(), buffer.size(), &length, scrambler);
    if (result == kReadRejected) buffer.clear();
    return result;
}

int S_TMessage::ReadFromByte(QByteArray& buffer, S_TMessage*& out, C_TAESCipher* cipher)
{
    int offset = 0;
    const int result = ReadFromByte(buffer, offset, out, cipher);
    if (offset > 0) buffer.remove(0, offset);
    return result;
}

int S_TMessage::ReadFromByte(QByteArray& buffer, int& offset, S_TMessage*& out, C_TAESCipher* cipher)
{
    out = nullptr;
    if (offset < 0 || offset > buffer.size()) {
        TLOG_ERROR(QStringLiteral("S_TMessage::ReadFromByte() Invalid offset : ") + QString::number(offset));
        offset = buffer.size();
        return kReadRejected;
    }
    const char* start = buffer.constData() + offset;
    const qint64 available = buffer.size() - offset;
    quint32 length = available >= qint64(kHeaderSize) ? qFromLittleEndian<quint32>(U(start + kLengthAt)) : 0;
    // The length and the selector are in clear: a whole frame of a valid length is
    // unscrambled once, in place, and its header checked there (a frame it rejects goes with
    // the rest of the buffer). Any other start is checked on a copy of its header, so that a
    // frame still arriving stays as it came; it can only wait or be rejected.
    if (!ValidLength(length) || qint64(length) > available) {
        C_TCryptoXOR32 scrambler;
        if (CheckHeader(start, available, &length, scrambler) == kReadWait) return kReadWait;
        offset = buffer.size();
        return kReadRejected;
    }
    char* frame = buffer.data() + offset;
    if (!Unscramble(frame, int(length), qFromLittleEndian<quint16>(U(frame + kSelectorAt)))) {
        LogUnscrambleFailed();
        offset = buffer.size();
        return kReadRejected;
    }
    if (!HasProtocolConstant(frame)) [[unlikely]] {
        LogHeaderInvalid();
        offset = buffer.size();
        return kReadRejected;
    }
    const int n = int(length);
    TLOG3(QStringLiteral(" S_TMessage::ReadFromByte() data.size = ") % QString::number(available)
          % QStringLiteral(" read size of message : ") % QString::number(n));

    const int at = offset;
    offset += n;  // from here on the frame is consumed, whatever happens to it
    const quint16 type = qFromLittleEndian<quint16>(U(frame + kTypeAt));
    S_TMessage* message = CreateMessage(type);
    if (!message) {
        TLOG_ERROR(QStringLiteral("S_TMessage::ReadFromByte() Unknown ID : ") + QString::number(type));
        return kReadRejected;
    }
    if (cipher) message->m_cipher = cipher;
    if (!FromByte(message, buffer, at)) {
        TLOG_ERROR(QStringLiteral("S_TMessage::ReadFromByte() Data error ID : ") + QString::number(type));
        delete message;
        return kReadRejected;
    }
    TLOG3(QStringLiteral("S_TMessage::ReadFromByte() message created ID : ") % QString::number(type));
    out = message;
    return offset < buffer.size() ? kReadMore : kReadLast;
}

bool S_TMessage::FromByte(S_TMessage* message, const QByteArray& buffer, int offset)
{
    if (!message || offset < 0 || buffer.size() - offset < int(kHeaderSize)) return false;
    const char* frame = buffer.constData() + offset;
    const quint32 length = qFromLittleEndian<quint32>(U(frame + kLengthAt));
    if (!ValidLength(length) || qint64(length) > qint64(buffer.size()) - offset) return false;
    message->m_receivedLength = length;
    message->m_cipherSelector = qFromLittleEndian<quint16>(U(frame + kSelectorAt));
    message->m_protocolConstant = qFromLittleEndian<quint32>(U(frame + kConstantAt));

    const C_TAESCipher* cipher = message->m_cipher;
    C_TBodyLevel level;
    if (cipher && cipher->GetKeyLength() != 0 && !IsAesExempt(message->m_type)) {
        const int cipherLength = int(length) - kSenderAt;
        char* plain = level.Plain(cipherLength);
        int plainLength = 0;
        if (!cipher->DecryptTo(frame + kSenderAt, cipherLength, plain, plainLength)) return false;
        // Sender id and end marker at the least; a shorter block holds neither.
        if (plainLength < 8 + int(kEndMarkerSize)) return false;
        message->m_senderId = qFromLittleEndian<quint64>(U(plain));
        if (qFromLittleEndian<quint16>(U(plain + plainLength - kEndMarkerSize)) != TDeployment::kEndMarker) {
            TLOG_ERROR(QStringLiteral("S_TMessage::FromByte tail invalid."));
            return false;
        }
        return message->ChildFromByte(level.View(plain, plainLength - int(kEndMarkerSize)), 8) != kFieldFailed;
    }

    message->m_senderId = qFromLittleEndian<quint64>(U(frame + kSenderAt));
    const int end = offset + int(length) - int(kEndMarkerSize);
    if (qFromLittleEndian<quint16>(U(buffer.constData() + end)) != TDeployment::kEndMarker) {
        TLOG_ERROR(QStringLiteral("S_TMessage::FromByte tail invalid."));
        return false;
    }
    // The body's reader sees the buffer up to the end marker and no further.
    return message->ChildFromByte(level.View(buffer.constData(), end), offset + int(kHeaderSize)) != kFieldFailed;
}

S_TMessage* S_TMessage::CreateMessageFromByte(const QByteArray& buffer, int offset)
{
    if (offset < 0 || qint64(buffer.size()) - offset < qint64(kHeaderSize)) return nullptr;
    const quint32 length = qFromLittleEndian<quint32>(U(buffer.constData() + offset + kLengthAt));
    if (!ValidLength(length) || qint64(length) > qint64(buffer.size()) - offset) {
        TLOG_ERROR(QStringLiteral("S_TMessage::CreateMessageFromByte() Invalid length : ") + QString::number(length));
        return nullptr;
    }
    // The buffer is the caller's: unscramble a copy of the frame.
    QByteArray frame(buffer.constData() + offset, int(length));
    char* p = frame.data();
    if (!Unscramble(p, frame.size(), qFromLittleEndian<quint16>(U(p + kSelectorAt)))) {
        TLOG_ERROR(QStringLiteral("S_TMessage::CreateMessageFromByte() Decrypt failed"));
        return nullptr;
    }
    const quint16 type = qFromLittleEndian<quint16>(U(p + kTypeAt));
    S_TMessage* message = CreateMessage(type);
    if (!message) {
        TLOG_ERROR(QStringLiteral("S_TMessage::CreateMessageFromByte() Unknown ID : ") + QString::number(type));
        return nullptr;
    }
    FromByte(message, frame, 0);
    return message;
}
