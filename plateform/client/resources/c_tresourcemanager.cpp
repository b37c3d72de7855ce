#include "c_tresourcemanager.h"

#include "c_tbitmask.h"
#include "c_tcalltrace.h"
#include "c_tresource.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_tsynchresource.h"
#include "c_ttexture.h"
#include "tlog.h"

C_TResourceManager::C_TResourceManager() = default;

C_TResourceManager::~C_TResourceManager()
{
    // The shutdown order is read from this entry.
    TTRACE(QStringLiteral("C_TResourceManager::~C_TResourceManager"));
    Reset();
}

C_TResourceManager* C_TResourceManager::Clone() const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::Clone"));
    auto* copy = new C_TResourceManager();
    copy->m_clone = true;
    return copy;
}

I_TSynchItem* C_TResourceManager::GetItem(quint32 id)
{
    return C_TSynchCommonManager::GetItem(id);
}

void C_TResourceManager::ProcessPendingItems(bool flush)
{
    // The package and the connections are checked to call this in their order.
    TTRACE(QStringLiteral("C_TResourceManager::ProcessPendingItems(%1)").arg(C_TCallTrace::Bool(flush)));
    C_TSynchCommonManager::ProcessPendingItems(flush);
}

I_TSynchItem* C_TResourceManager::NewItem()
{
    return new C_TSynchResource(C_TResource::TBitmap, C_TResource::TPackage);
}

void C_TResourceManager::Clear()
{
    C_TSynchCommonManager::Clear();
    for (C_TResource* resource : std::as_const(m_resources)) delete resource;
    m_resources.clear();
    // Those taken again in the meantime stay listed.
    for (auto it = m_deferredTextures.begin(); it != m_deferredTextures.end();)
        if ((*it)->GetRefCount() <= 0) {
            delete *it;
            it = m_deferredTextures.erase(it);
        } else {
            ++it;
        }
    for (auto it = m_deferredMasks.begin(); it != m_deferredMasks.end();)
        if ((*it)->GetRefCount() <= 0) {
            delete *it;
            it = m_deferredMasks.erase(it);
        } else {
            ++it;
        }
}

bool C_TResourceManager::Save(const QString& folder)
{
    // Stand-in until the resource file is built: records the folder.
    TSTANDIN(QStringLiteral("C_TResourceManager::Save(%1)").arg(folder));
    return true;
}

bool C_TResourceManager::Load(const QString& folder)
{
    // Stand-in until the resource file is built: records the folder.
    TSTANDIN(QStringLiteral("C_TResourceManager::Load(%1)").arg(folder));
    return false;
}

void C_TResourceManager::CheckMemory()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CheckMemory"));
}

void C_TResourceManager::OnNewItem(I_TSynchItem*)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::OnNewItem"));
}

bool C_TResourceManager::Reset()
{
    // The package and the connections are checked to call this in their order.
    TTRACE(QStringLiteral("C_TResourceManager::Reset"));
    m_names.clear();
    m_migration.clear();
    Clear();
    delete m_imageProvider;
    m_imageProvider = nullptr;
    delete m_imageStreamProvider;
    m_imageStreamProvider = nullptr;
    delete m_videoStreamProvider;
    m_videoStreamProvider = nullptr;
    m_pendingRequests.clear();
    return C_TSynchCommonManager::Reset();
}

void C_TResourceManager::OnRemoveItem(I_TSynchItem*)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::OnRemoveItem"));
}

bool C_TResourceManager::InitSystemResources()
{
    // The package load is checked to come after this entry.
    TTRACE(QStringLiteral("C_TResourceManager::InitSystemResources"));
    if (!m_imageProvider) m_imageProvider = new C_TResourceImageProvider();
    if (!m_imageStreamProvider) m_imageStreamProvider = new C_TResourceStreamImageProvider();
    if (!m_videoStreamProvider) m_videoStreamProvider = new C_TResourceStreamVideoProvider();
    return true;
}

quint32 C_TResourceManager::CreateResource(qint32, qint32, const QString&, const QString&, bool, bool, qint32, qint32)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateResource"));
    return 0;
}

quint32 C_TResourceManager::CreateSharedFile(const QString&)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateSharedFile"));
    return 0;
}

quint32 C_TResourceManager::CreateSharedImageFromFiles(const QString&, qint32, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateSharedImageFromFiles"));
    return 0;
}

quint32 C_TResourceManager::CreateLocalResourceFromImage(const QImage&, const QString&)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateLocalResourceFromImage"));
    return 0;
}

quint32 C_TResourceManager::CreateSharedImageFromImage(const QImage&, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateSharedImageFromImage"));
    return 0;
}

quint32 C_TResourceManager::CreateSubResource(C_TResource*, int, int, int, int, const QString&, int, int, int, int)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateSubResource"));
    return 0;
}

quint32 C_TResourceManager::CreateColoredResource(C_TResource*, const QString&, const QColor&, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateColoredResource"));
    return 0;
}

quint32 C_TResourceManager::CreateQRCodeResource(const QString&, int)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::CreateQRCodeResource"));
    return 0;
}

bool C_TResourceManager::DeleteResource(quint32)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::DeleteResource"));
    return false;
}

C_TResource* C_TResourceManager::GetResource(quint32 id)
{
    return m_resources.value(id, nullptr);
}

bool C_TResourceManager::HasResource(quint32 id) const
{
    return m_resources.contains(id);
}

C_TResource* C_TResourceManager::GetResourceByName(const QString&) const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::GetResourceByName"));
    return nullptr;
}

QList<quint32> C_TResourceManager::GetResourceIDs() const
{
    return m_resources.keys();
}

int C_TResourceManager::GetResourceCount() const
{
    return m_resources.size();
}

bool C_TResourceManager::RequestFullResolution()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::RequestFullResolution"));
    return true;
}

qint32 C_TResourceManager::GetType(quint32) const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::GetType"));
    return 0;
}

qint32 C_TResourceManager::GetLocation(quint32) const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::GetLocation"));
    return 0;
}

void C_TResourceManager::SetPackagePath(const QString& path)
{
    m_packagePath = path;
}

void C_TResourceManager::Dump(quint32, QString&) const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::Dump"));
}

I_ResourceContentProvider* C_TResourceManager::GetProvider(int kind) const
{
    switch (kind) {
    case C_TResource::TBitmap:
    case C_TResource::TFile: return m_imageProvider;
    case C_TResource::TVideoStream: return m_videoStreamProvider;
    case C_TResource::TImageStream: return m_imageStreamProvider;
    default: return nullptr;
    }
}

void C_TResourceManager::Lock()
{
    m_mutex.lock();
}

void C_TResourceManager::Unlock()
{
    m_mutex.unlock();
}

QString C_TResourceManager::GetPackagePath() const
{
    return m_packagePath;
}

QString C_TResourceManager::GetLibrariesPath() const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::GetLibrariesPath"));
    return QString();
}

QString C_TResourceManager::GetThemePath() const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::GetThemePath"));
    return QString();
}

quint32 C_TResourceManager::GetNewLocalID(const QString&, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::GetNewLocalID"));
    return 0;
}

quint32 C_TResourceManager::FindLocalID(const QString&) const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::FindLocalID"));
    return 0;
}

quint32 C_TResourceManager::PublishResource(C_TResource*, C_TResource*, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::PublishResource"));
    return 0;
}

bool C_TResourceManager::IsLocalImage(quint32) const
{
    TSTANDIN(QStringLiteral("C_TResourceManager::IsLocalImage"));
    return false;
}

quint32 C_TResourceManager::GetMigratedLocalID(quint16 oldChecksum) const
{
    const auto found = m_migration.constFind(oldChecksum);
    if (found != m_migration.constEnd()) return found.value();
    TLOG_WARNING(QStringLiteral("C_TResourceManager::GetMigratedLocalID(") + QString::number(oldChecksum, 16)
                 + QStringLiteral(") unknown CRC16"));
    return 0;
}

void C_TResourceManager::RequestResource(quint32)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::RequestResource"));
}

void C_TResourceManager::ReleaseTexture(C_TTexture* texture, C_TBitMask* mask)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::ReleaseTexture"));
    if (texture && texture->Release() <= 0 && !m_deferredTextures.contains(texture)) m_deferredTextures << texture;
    if (mask && mask->Release() <= 0 && !m_deferredMasks.contains(mask)) m_deferredMasks << mask;
}

void C_TResourceManager::UpdateUserPicture(const C_OLKUser*)
{
    TSTANDIN(QStringLiteral("C_TResourceManager::UpdateUserPicture"));
}

void C_TResourceManager::SendSaveProgressTotal()
{
    TSTANDIN(QStringLiteral("C_TResourceManager::SendSaveProgressTotal"));
}
