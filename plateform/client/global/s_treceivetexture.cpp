#include "s_treceivetexture.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(156, S_TReceiveTexture);

S_TReceiveTexture::S_TReceiveTexture() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TReceiveTexture::ToString() const
{
    return QStringLiteral("RECEIVE_TEXTURE m_resID(") + QString::number(m_resID) + QStringLiteral(") ");
}

int S_TReceiveTexture::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    return r.Result();
}

int S_TReceiveTexture::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    return w.Result();
}

void S_TReceiveTexture::CopyTo(S_TMessage* other) const
{
    if (S_TReceiveTexture* copy = dynamic_cast<S_TReceiveTexture*>(other)) copy->m_resID = m_resID;
}
