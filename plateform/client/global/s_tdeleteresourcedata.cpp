#include "s_tdeleteresourcedata.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(162, S_TDeleteResourceData);

S_TDeleteResourceData::S_TDeleteResourceData() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TDeleteResourceData::ToString() const
{
    return QStringLiteral("DELETE_RESOURCE_DATA m_resID(") + QString::number(m_resID)
           + QStringLiteral(" m_cause(") + QString::number(m_cause) + QStringLiteral(") ");
}

int S_TDeleteResourceData::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    r.U8(m_cause);
    return r.Result();
}

int S_TDeleteResourceData::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.U8(m_cause);
    return w.Result();
}

void S_TDeleteResourceData::CopyTo(S_TMessage* other) const
{
    S_TDeleteResourceData* copy = dynamic_cast<S_TDeleteResourceData*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_cause = m_cause;
}
