#include "c_tsynchresource.h"

#include "c_tcalltrace.h"

C_TSynchResource::C_TSynchResource(qint32 type, qint32 location) : m_resType(type), m_resLocation(location)
{
    TSTANDIN(QStringLiteral("C_TSynchResource::C_TSynchResource"));
}

void C_TSynchResource::SetResType(qint32 type, qint32 location)
{
    TSTANDIN(QStringLiteral("C_TSynchResource::SetResType"));
    m_resType = type;
    m_resLocation = location;
}

bool C_TSynchResource::Deserialize(const QByteArray& bytes)
{
    TSTANDIN(QStringLiteral("C_TSynchResource::Deserialize"));
    return C_TSynchItem::Deserialize(bytes);
}

C_TSynchResource* C_TSynchResource::Clone() const
{
    TSTANDIN(QStringLiteral("C_TSynchResource::Clone"));
    auto* copy = new C_TSynchResource(m_resType, m_resLocation);
    copy->SetID(GetID());
    return copy;
}
