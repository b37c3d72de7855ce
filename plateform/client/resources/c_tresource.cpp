#include "c_tresource.h"

#include "c_tcalltrace.h"
#include "tinstancecounters.h"

C_TResource::C_TResource(C_TResourceManager* manager) : m_manager(manager)
{
    CountInstanceCreated(QStringLiteral("C_TResource"));
}

C_TResource::~C_TResource()
{
    delete m_object;
    CountInstanceDeleted(QStringLiteral("C_TResource"));
}

bool C_TResource::IsLive() const
{
    return m_live;
}

void C_TResource::SetLive(bool live)
{
    m_live = live;
}

bool C_TResource::TakeChanged()
{
    return true;
}

bool C_TResource::IsInUse() const
{
    return m_inUse;
}

bool C_TResource::TakeRelease()
{
    return true;
}

void C_TResource::SetInUse(bool inUse)
{
    m_inUse = inUse;
}

C_TSynchResource* C_TResource::ToSynchItem(quint64) const
{
    TSTANDIN(QStringLiteral("C_TResource::ToSynchItem"));
    return nullptr;
}

bool C_TResource::FromSynchItem(const C_TSynchResource*)
{
    return true;
}

void C_TResource::Dump(QString&) const
{
    TSTANDIN(QStringLiteral("C_TResource::Dump"));
}

void C_TResource::SetObject(I_TAttachedObject* object)
{
    if (object == m_object) return;
    delete m_object;
    m_object = object;
}

C_TResource* C_TResource::Clone(C_TResourceManager*) const
{
    TSTANDIN(QStringLiteral("C_TResource::Clone"));
    return nullptr;
}

void C_TResource::SetChangeOnce()
{
    m_changeOnce = true;
}

void C_TResource::RequestData() {}

void C_TResource::CopyTextureTo(C_TResource*) const {}

C_TResource* C_TResource::CreateFromSynchItem(C_TResourceManager*, const C_TSynchResource*)
{
    TSTANDIN(QStringLiteral("C_TResource::CreateFromSynchItem"));
    return nullptr;
}

QString C_TResource::TypeName(qint32)
{
    TSTANDIN(QStringLiteral("C_TResource::TypeName"));
    return QStringLiteral("UNKNOW");
}

QString C_TResource::LocationName(qint32)
{
    TSTANDIN(QStringLiteral("C_TResource::LocationName"));
    return QStringLiteral("UNKNOW");
}
