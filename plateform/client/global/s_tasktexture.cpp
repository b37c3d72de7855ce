#include "s_tasktexture.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(155, S_TAskTexture);

S_TAskTexture::S_TAskTexture() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskTexture::ToString() const
{
    return QStringLiteral("ASK_TEXTURE m_resID(") + QString::number(m_resID)
           + QStringLiteral(") m_fullRes(") + QString::number(m_fullRes ? 1 : 0)
           + QStringLiteral(") ");
}

int S_TAskTexture::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    r.Bool(m_fullRes);
    return r.Result();
}

int S_TAskTexture::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.Bool(m_fullRes);
    return w.Result();
}

void S_TAskTexture::CopyTo(S_TMessage* other) const
{
    S_TAskTexture* copy = dynamic_cast<S_TAskTexture*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_fullRes = m_fullRes;
}
