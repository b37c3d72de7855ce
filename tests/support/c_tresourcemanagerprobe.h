#pragma once
// What tests reach of the resource manager and its image provider beyond their operations.
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"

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
    static I_TSynchItem* Form(const C_TResourceManager& manager, quint32 id) { return manager.m_items.value(id, nullptr); }
    static QList<C_TTexture*> DeferredTextures(const C_TResourceManager& manager) { return manager.m_deferredTextures; }
    static QList<C_TBitMask*> DeferredMasks(const C_TResourceManager& manager) { return manager.m_deferredMasks; }
};

class C_TResourceImageProviderProbe
{
public:
    // The preview of a picture arrived.
    static void SetPreview(C_TResourceImageProvider& provider, quint32 id, const QByteArray& preview)
    {
        provider.m_previews.insert(id, preview);
    }
    static QByteArray Preview(const C_TResourceImageProvider& provider, quint32 id) { return provider.m_previews.value(id); }
    // The complete data of the pictures arrived (or went): CanGiveResource answers it for the
    // full resolution.
    static void SetHoldsComplete(C_TResourceImageProvider& provider, bool held) { provider.m_holdsComplete = held; }
};
