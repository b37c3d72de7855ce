#include "s_tupdatetransfertresourcestatus.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(165, S_TUpdateTransfertResourceStatus);

S_TUpdateTransfertResourceStatus::S_TUpdateTransfertResourceStatus() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TUpdateTransfertResourceStatus::ToString() const
{
    return QStringLiteral("UPDATE_TRANSFERT_RESOURCE_STATUS m_resID(") + QString::number(m_resID)
           + QStringLiteral(")  m_status(") + QString::number(m_status) + QStringLiteral(") ");
}

int S_TUpdateTransfertResourceStatus::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    r.U8(m_status);
    return r.Result();
}

int S_TUpdateTransfertResourceStatus::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.U8(m_status);
    return w.Result();
}

void S_TUpdateTransfertResourceStatus::CopyTo(S_TMessage* other) const
{
    S_TUpdateTransfertResourceStatus* copy = dynamic_cast<S_TUpdateTransfertResourceStatus*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_status = m_status;
}
