#include "c_tresourcemanager.h"

#include "c_tcalltrace.h"
#include "c_tresource.h"
#include "c_tsynchitem.h"

C_TResourceManager::~C_TResourceManager()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::~C_TResourceManager"));
    Clear();
    qDeleteAll(m_resources);
}

I_TSynchItem* C_TResourceManager::NewItem()
{
    return new C_TSynchItem();
}

C_TResource* C_TResourceManager::GetResourceByName(const QString& name) const
{
    for (C_TResource* resource : m_resources)
        if (resource->GetName() == name) return resource;
    return nullptr;
}

void C_TResourceManager::DeleteResource(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::DeleteResource(%1)").arg(id));
    delete m_resources.take(id);
}

bool C_TResourceManager::IsLocalImage(quint32 id) const
{
    const C_TResource* resource = m_resources.value(id);
    return IsUserDefinedID(id) && resource && resource->GetType() == C_TResource::TImage
           && resource->m_location == C_TResource::kStoredLocally && resource->m_shared;
}

void C_TResourceManager::AddResource(C_TResource* resource)
{
    if (!resource) return;
    delete m_resources.take(resource->GetID());
    m_resources.insert(resource->GetID(), resource);
}

QByteArray C_TResourceManager::Clone()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::Clone"));
    return QByteArray();
}

bool C_TResourceManager::ReleaseAllResources()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::ReleaseAllResources"));
    return m_releaseAnswer;
}
