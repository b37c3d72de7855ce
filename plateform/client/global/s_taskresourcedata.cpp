#include "s_taskresourcedata.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(161, S_TAskResourceData);

S_TAskResourceData::S_TAskResourceData() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskResourceData::ToString() const
{
    return QStringLiteral("ASK_RESOURCE_DATA m_resID(") + QString::number(m_resID) + QStringLiteral(") ");
}

int S_TAskResourceData::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    return r.Result();
}

int S_TAskResourceData::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    return w.Result();
}

void S_TAskResourceData::CopyTo(S_TMessage* other) const
{
    if (S_TAskResourceData* copy = dynamic_cast<S_TAskResourceData*>(other)) copy->m_resID = m_resID;
}
