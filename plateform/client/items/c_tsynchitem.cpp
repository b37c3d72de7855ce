#include "c_tsynchitem.h"

C_TSynchItem::C_TSynchItem(const QString& className) : m_class(className) {}

QByteArray C_TSynchItem::Serialize() const
{
    return m_record;
}

quint32 C_TSynchItem::GetSerializedSize() const
{
    return quint32(m_record.size());
}

bool C_TSynchItem::Deserialize(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return false;
    m_record = bytes;
    return true;
}

I_TSerialize* C_TSynchItem::Clone() const
{
    return new C_TSynchItem(*this);
}
