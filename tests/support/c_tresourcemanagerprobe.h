#pragma once
// What tests reach of the resource manager and its image provider beyond their operations.
#include "c_tresourceimageprovider.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresourcemanager.h"
#include "c_tresourcepacketizer.h"
#include "i_tpacketizer.h"

#include <QByteArray>
#include <QList>

class C_TResourceManagerProbe
{
public:
    // An old resource file recorded the old checksum's new one.
    static void SetMigratedLocalID(C_TResourceManager& manager, quint16 oldChecksum, quint32 newChecksum)
    {
        manager.m_migration.insert(oldChecksum, newChecksum);
    }
    static bool IsDeferred(const C_TResourceManager& manager, const C_TTexture* texture)
    {
        return manager.m_deferredTextures.contains(const_cast<C_TTexture*>(texture));
    }
    // The synchronised form under the id, without GetItem's warning.
    // A resource under that id, owned by the manager from now on (a user's picture, say).
    static void PutResource(C_TResourceManager& manager, quint32 id, C_TResource* resource)
    {
        C_TMutexLocker lock(&manager.m_mutex);
        manager.m_resources.insert(id, resource);
    }
    static I_TSynchItem* Form(const C_TResourceManager& manager, quint32 id) { return manager.m_items.value(id, nullptr); }
    static QList<C_TTexture*> DeferredTextures(const C_TResourceManager& manager) { return manager.m_deferredTextures; }
    static QList<C_TBitMask*> DeferredMasks(const C_TResourceManager& manager) { return manager.m_deferredMasks; }
};

class C_TResourceImageProviderProbe
{
public:
    static QByteArray Preview(const C_TResourceImageProvider& provider, quint32 id) { return provider.m_previews.value(id); }
    // The transfer object of a picture's data; null when none is held.
    static I_TPacketizer* Entry(C_TResourceImageProvider& provider, quint32 id)
    {
        C_TMutexLocker lock(&provider.m_imageMutex);
        return provider.m_imageData.value(id, nullptr);
    }
    static QList<quint32> EntryIds(C_TResourceImageProvider& provider)
    {
        C_TMutexLocker lock(&provider.m_imageMutex);
        return provider.m_imageData.keys();
    }
    static int EntryCount(C_TResourceImageProvider& provider)
    {
        C_TMutexLocker lock(&provider.m_imageMutex);
        return provider.m_imageData.size();
    }
    static QList<C_TResourcePacketizer*> Uploads(const C_TResourceImageProvider& provider) { return provider.m_uploads; }
    static quint64 LoadedBytes(const C_TResourceImageProvider& provider) { return provider.m_loadedBytes; }
};

// The controller's texture-memory budget, which its start-up derives from the machine.
class C_TMainMemoryProbe
{
public:
    static void SetTextureMemoryBudget(C_TMain& main, quint64 bytes) { main.m_textureMemoryBudget = bytes; }
};
