#include "s_tsoundbuffer.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(170, S_TSoundBuffer);

S_TSoundBuffer::S_TSoundBuffer() : S_TMessage(kType) {}

quint32 S_TSoundBuffer::GetSize() const
{
    m_payload.Prepare(m_cipher, "S_TSoundBuffer::GetSize()");
    return kHeaderSize + 8 + 4 + 2 + quint32(m_mediaHeader.size()) + 2 + quint32(m_payload.Wire().size());
}

QString S_TSoundBuffer::ToString() const
{
    return QStringLiteral("SOUND_BUFFER m_sessionId(") + QString::number(m_sessionId) + QStringLiteral(") m_counter(")
           + QString::number(m_counter) + QStringLiteral(") m_samplesSize(") + QString::number(GetSamplesSize())
           + QStringLiteral(") ");
}

int S_TSoundBuffer::ChildFromByte(const QByteArray& buffer, int offset)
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

int S_TSoundBuffer::ChildToByte(QByteArray& buffer) const
{
    if (!m_payload.Prepare(m_cipher, "S_TSoundBuffer::ChildToByte()")) return kFieldFailed;
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_sessionId);
    w.U32(m_counter);
    w.Buffer(m_mediaHeader);
    w.Buffer(m_payload.Wire());
    return w.Result();
}

void S_TSoundBuffer::CopyTo(S_TMessage* other) const
{
    S_TSoundBuffer* copy = dynamic_cast<S_TSoundBuffer*>(other);
    if (!copy) return;
    copy->m_sessionId = m_sessionId;
    copy->m_counter = m_counter;
    copy->m_mediaHeader = m_mediaHeader;
    copy->m_payload = m_payload;
    copy->m_cipher = m_cipher;
}
