#include "s_tcontactstatus.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(13, S_TContactStatus);

S_TContactStatus::S_TContactStatus() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TContactStatus::ToString() const
{
    return QStringLiteral("CONTACT_STATUS uid 0x") + QString::number(m_contactId, 16) + QStringLiteral(", status ")
           + QString::number(m_status);
}

int S_TContactStatus::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_contactId);
    r.U8(m_status);
    return r.Result();
}

int S_TContactStatus::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_contactId);
    w.U8(m_status);
    return w.Result();
}

void S_TContactStatus::CopyTo(S_TMessage* other) const
{
    S_TContactStatus* copy = dynamic_cast<S_TContactStatus*>(other);
    if (!copy) return;
    copy->m_contactId = m_contactId;
    copy->m_status = m_status;
}
