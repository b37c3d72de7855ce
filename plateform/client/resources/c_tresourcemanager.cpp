#include "c_tresourcemanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tresource.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_tsynchresource.h"
#include "tlog.h"

#include <algorithm>

C_TResourceManager::C_TResourceManager()
    : m_imageProvider(std::make_unique<C_TResourceImageProvider>())
    , m_videoProvider(std::make_unique<C_TResourceStreamVideoProvider>())
{
}

C_TResourceManager::~C_TResourceManager()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::~C_TResourceManager"));
    Clear();
}

I_TSynchItem* C_TResourceManager::NewItem()
{
    return new C_TSynchResource(1, 1);
}

QList<C_TResource*> C_TResourceManager::Resources() const
{
    QList<C_TResource*> resources =
        C_TArmedAnswers::Answer<QList<C_TResource*>>("C_TResourceManager::GetResource", {});
    if (!m_dropped.isEmpty())
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                                       [this](C_TResource* r) { return m_dropped.contains(r); }),
                        resources.end());
    return resources;
}

void C_TResourceManager::ProcessPendingItems(bool check)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::ProcessPendingItems(%1)").arg(C_TCallTrace::Bool(check)));
    C_TSynchCommonManager::ProcessPendingItems(check);
}

I_ResourceContentProvider* C_TResourceManager::GetProvider(int kind) const
{
    if (kind == C_TResource::TImage) return m_imageProvider.get();
    if (kind == C_TResource::TStream) return m_videoProvider.get();
    return nullptr;
}

void C_TResourceManager::UpdateUserPicture(quint64 userId)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::UpdateUserPicture(%1)").arg(userId, 0, 16));
}

bool C_TResourceManager::Reset()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::Reset"));
    for (C_TResource* resource : Resources()) m_dropped.insert(resource);
    return C_TSynchCommonManager::Reset();
}

bool C_TResourceManager::InitSystemResources()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::InitSystemResources"));
    return C_TArmedAnswers::Answer<bool>("C_TResourceManager::InitSystemResources", true);
}

C_TResource* C_TResourceManager::GetResource(quint32 id) const
{
    if (m_deleted.contains(id)) return nullptr;
    for (C_TResource* resource : Resources())
        if (resource && resource->GetID() == id) return resource;
    return nullptr;
}

C_TResource* C_TResourceManager::GetResourceByName(const QString& name) const
{
    for (C_TResource* resource : Resources())
        if (resource && !m_deleted.contains(resource->GetID()) && resource->GetName() == name) return resource;
    return nullptr;
}

void C_TResourceManager::DeleteResource(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::DeleteResource(%1)").arg(id));
    m_deleted.insert(id);
}

bool C_TResourceManager::IsLocalImage(quint32 id) const
{
    const C_TResource* resource = GetResource(id);
    return IsUserDefinedID(id) && resource && resource->GetType() == C_TResource::TImage
           && resource->m_location == C_TResource::kStoredLocally && resource->m_shared;
}

QByteArray C_TResourceManager::Clone()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::Clone"));
    return QByteArray();
}

bool C_TResourceManager::ReleaseAllResources()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::ReleaseAllResources"));
    return C_TArmedAnswers::Answer<bool>("C_TResourceManager::ReleaseAllResources", true);
}

bool C_TResourceManager::CanSaveResources()
{
    return C_TArmedAnswers::Answer<bool>("C_TResourceManager::CanSaveResources", true);
}

// Item file.

bool C_TResourceManager::Load(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::Load(%1)").arg(folder));
    return false;
}

quint32 C_TResourceManager::GetMigratedLocalID(quint16 oldChecksum) const
{
    const auto found = m_migratedChecksums.constFind(oldChecksum);
    if (found != m_migratedChecksums.constEnd()) return found.value();
    TLOG_WARNING(QStringLiteral("C_TResourceManager::GetMigratedLocalID(") + QString::number(oldChecksum, 16)
                 + QStringLiteral(") unknown CRC16"));
    return 0;
}
