#include "s_tresourcedata.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(163, S_TResourceData);

S_TResourceData::S_TResourceData() : S_TBuffMessage(kType, false) {}

quint32 S_TResourceData::GetSize() const
{
    return S_TBuffMessage::GetSize() + 8;
}

QString S_TResourceData::ToString() const
{
    return QStringLiteral("RESOURCE_DATA m_resID(") + QString::number(m_resID) + QStringLiteral(") ")
           + S_TBuffMessage::ToString();
}

int S_TResourceData::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.U32(m_resID);
    r.U32(m_packetIndex);
    return r.Result();
}

int S_TResourceData::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.U32(m_resID);
    w.U32(m_packetIndex);
    return w.Result();
}

void S_TResourceData::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    S_TResourceData* copy = dynamic_cast<S_TResourceData*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_packetIndex = m_packetIndex;
}
