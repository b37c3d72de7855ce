#include "s_ttexturebuffer.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(154, S_TTextureBuffer);

S_TTextureBuffer::S_TTextureBuffer() : S_TBuffMessage(kType, true) {}

quint32 S_TTextureBuffer::GetSize() const
{
    return S_TBuffMessage::GetSize() + 5;
}

QString S_TTextureBuffer::ToString() const
{
    return QStringLiteral("TEXTURE_BUFFER m_resID(") + QString::number(m_resID) + QStringLiteral(") m_fullRes(")
           + QString::number(m_fullRes ? 1 : 0) + QStringLiteral(") ");
}

int S_TTextureBuffer::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.U32(m_resID);
    r.Bool(m_fullRes);
    return r.Result();
}

int S_TTextureBuffer::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.U32(m_resID);
    w.Bool(m_fullRes);
    return w.Result();
}

void S_TTextureBuffer::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    S_TTextureBuffer* copy = dynamic_cast<S_TTextureBuffer*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_fullRes = m_fullRes;
}
