/*
 * Packs a list of messages into one byte array behind a fixed header, and rebuilds the list from
 * such bytes. Serialize appends each message's own complete frame; Deserialize walks the same
 * layout, moving on by the length each message reports. The list owns its messages, so they go
 * when the frame does or when new bytes are read into it.
 */
#include "c_tframe.h"

#include "c_taescipher.h"
#include "s_tmessage.h"
#include "tlog.h"
#include "tprotocolfields.h"

namespace {
// A header, an empty body and an end marker: the smallest frame there is.
constexpr quint32 kSmallestFrame = S_TMessage::kHeaderSize + 2;
}

C_TFrame::C_TFrame(quint32 frameID) : m_frameID(frameID) {}

C_TFrame::~C_TFrame()
{
    DeleteMessages();
}

void C_TFrame::DeleteMessages()
{
    qDeleteAll(m_messages);
    m_messages.clear();
}

quint32 C_TFrame::GetSerializedSize() const
{
    // Summed in 64 bits so that the total cannot wrap before it is capped to 32. Messages of sizes
    // 20 and 30 give 16 + 22 + 32 = 70, the 2 being the end marker that GetSize() leaves out.
    quint64 size = kHeaderSize;
    for (const S_TMessage* message : m_messages)
        if (message) size += quint64(message->GetSize()) + 2;
    return quint32(qMin<quint64>(size, 0xFFFFFFFFu));
}

QByteArray C_TFrame::Serialize() const
{
    QByteArray bytes(kHeaderSize, Qt::Uninitialized);
    S_TFieldWriter w(bytes, 0);
    w.U32(m_frameID);
    w.U64(m_frameValue);
    w.U32(quint32(m_messages.size()));
    bytes.reserve(int(qMin<quint32>(GetSerializedSize(), 0x7FFFFFFF)));
    for (S_TMessage* message : m_messages) {
        if (!message) {
            TLOG_ERROR(QStringLiteral("C_TFrame::Serialize() null message in frame ") + QString::number(m_frameID));
            return QByteArray();
        }
        // Whatever context a message was given, its frame inside a logical frame is written
        // with the keyless one, so the frame's size estimate holds.
        C_TAESCipher* const cipher = message->m_cipher;
        message->m_cipher = C_TAESCipher::GetDefault();
        const QByteArray frame = S_TMessage::ToByte(message);
        // Put back before the result is checked, so a failed write also leaves the message with
        // its own cipher. The message does change for a moment, although this method is const: no
        // other thread may use it meanwhile.
        message->m_cipher = cipher;
        if (frame.isEmpty()) {
            TLOG_ERROR(QStringLiteral("C_TFrame::Serialize() message ") + QString::number(message->GetType())
                       + QStringLiteral(" not written, frame ") + QString::number(m_frameID));
            return QByteArray();
        }
        bytes.append(frame);
    }
    return bytes;
}

bool C_TFrame::Deserialize(const QByteArray& bytes)
{
    // The old messages go first, so even refused bytes leave the list without them; the id and
    // value change only once a whole header is there.
    DeleteMessages();
    if (bytes.size() < kHeaderSize) {
        TLOG_ERROR(QStringLiteral("C_TFrame::Deserialize() header too short: ") + QString::number(bytes.size()));
        return false;
    }
    S_TFieldReader r(bytes, 0);
    quint32 count = 0;
    r.U32(m_frameID);
    r.U64(m_frameValue);
    r.U32(count);
    int offset = kHeaderSize;
    // Every message takes at least kSmallestFrame bytes, so a count larger than the bytes
    // can hold ends at the first missing frame; nothing is reserved from it.
    for (quint32 i = 0; i < count; ++i) {
        S_TMessage* message = S_TMessage::CreateMessageFromByte(bytes, offset);
        if (!message) {
            TLOG_ERROR(QStringLiteral("C_TFrame::Deserialize() frame ") + QString::number(m_frameID) + QStringLiteral(": message ")
                       + QString::number(i) + QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" not read at offset ")
                       + QString::number(offset));
            return false;
        }
        // Listed before its length is checked, so that the frame owns it, and frees it later, even
        // when that check fails.
        m_messages.append(message);
        const quint32 length = message->m_receivedLength;
        // The offset must move on by at least one whole frame and stay within the bytes: with 100
        // bytes and offset 16, lengths up to 84 pass. The subtraction cannot go below zero, since
        // the offset starts within the size and each accepted length keeps it there.
        if (length < kSmallestFrame || length > quint32(bytes.size() - offset)) {
            TLOG_ERROR(QStringLiteral("C_TFrame::Deserialize() frame ") + QString::number(m_frameID)
                       + QStringLiteral(": bad message length ") + QString::number(length) + QStringLiteral(" at offset ")
                       + QString::number(offset));
            return false;
        }
        offset += int(length);
    }
    return true;
}

C_TFrame* C_TFrame::Clone() const
{
    C_TFrame* copy = new C_TFrame(m_frameID);
    copy->m_frameValue = m_frameValue;
    // Cloned rather than shared, because each frame deletes its own list.
    for (const S_TMessage* message : m_messages)
        if (S_TMessage* clone = S_TMessage::Clone(message)) copy->m_messages.append(clone);
    return copy;
}
