/*
 * Sizes, writes, reads and copies the body that sound and video share. GetSize and ChildToByte
 * both go through Prepare, so the payload has its wire form before it is measured or written,
 * while reading stores the received bytes as they came.
 */
#include "s_tmediabuffer.h"

#include "tprotocolfields.h"

#include <typeinfo>

S_TMediaBuffer::S_TMediaBuffer(quint16 type, const char* className) : S_TMessage(type), m_className(className) {}

quint32 S_TMediaBuffer::GetSize() const
{
    m_payload.Prepare(m_cipher, m_className, "GetSize()");
    // A 16-byte media header and a 160-byte wire payload give 20 + 8 + 4 + 2 + 16 + 2 + 160 = 212.
    return kHeaderSize + 8 + 4 + 2 + quint32(m_mediaHeader.size()) + 2 + quint32(m_payload.Wire().size());
}

int S_TMediaBuffer::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_sessionId);
    r.U32(m_counter);
    r.Buffer(m_mediaHeader);
    QByteArray wire;
    r.Buffer(wire);
    m_payload.SetReceived(wire);
    return r.Result();
}

int S_TMediaBuffer::ChildToByte(QByteArray& buffer) const
{
    if (!m_payload.Prepare(m_cipher, m_className, "ChildToByte()")) return kFieldFailed;
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_sessionId);
    w.U32(m_counter);
    w.Buffer(m_mediaHeader);
    w.Buffer(m_payload.Wire());
    return w.Result();
}

void S_TMediaBuffer::CopyTo(S_TMessage* other) const
{
    // A sound buffer never copies into a video buffer, nor the other way round.
    S_TMediaBuffer* copy = dynamic_cast<S_TMediaBuffer*>(other);
    // The cast alone accepts any class derived from this base, so the exact types are compared
    // too.
    if (!copy || typeid(*copy) != typeid(*this)) return;
    copy->m_sessionId = m_sessionId;
    copy->m_counter = m_counter;
    copy->m_mediaHeader = m_mediaHeader;
    copy->m_payload = m_payload;
    copy->m_cipher = m_cipher;
}
