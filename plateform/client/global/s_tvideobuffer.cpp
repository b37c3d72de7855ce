#include "s_tvideobuffer.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(180, S_TVideoBuffer);

S_TVideoBuffer::S_TVideoBuffer() : S_TMessage(kType) {}

quint32 S_TVideoBuffer::GetSize() const
{
    m_payload.Prepare(m_cipher, "S_TVideoBuffer::GetSize()");
    return kHeaderSize + 8 + 4 + 2 + quint32(m_mediaHeader.size()) + 2 + quint32(m_payload.Wire().size());
}

QString S_TVideoBuffer::ToString() const
{
    return QStringLiteral("VIDEO_BUFFER m_sessionId(") + QString::number(m_sessionId) + QStringLiteral(") m_counter(")
           + QString::number(m_counter) + QStringLiteral(") m_videoSize(") + QString::number(GetVideoSize())
           + QStringLiteral(") ");
}

int S_TVideoBuffer::ChildFromByte(const QByteArray& buffer, int offset)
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

int S_TVideoBuffer::ChildToByte(QByteArray& buffer) const
{
    if (!m_payload.Prepare(m_cipher, "S_TVideoBuffer::ChildToByte()")) return kFieldFailed;
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_sessionId);
    w.U32(m_counter);
    w.Buffer(m_mediaHeader);
    w.Buffer(m_payload.Wire());
    return w.Result();
}

void S_TVideoBuffer::CopyTo(S_TMessage* other) const
{
    S_TVideoBuffer* copy = dynamic_cast<S_TVideoBuffer*>(other);
    if (!copy) return;
    copy->m_sessionId = m_sessionId;
    copy->m_counter = m_counter;
    copy->m_mediaHeader = m_mediaHeader;
    copy->m_payload = m_payload;
    copy->m_cipher = m_cipher;
}
