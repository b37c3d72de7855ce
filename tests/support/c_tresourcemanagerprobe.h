#pragma once
// What tests reach of the resource manager and its image provider beyond their operations.
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"

#include <QByteArray>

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
};

class C_TResourceImageProviderProbe
{
public:
    // The preview of a picture arrived.
    static void SetPreview(C_TResourceImageProvider& provider, quint32 id, const QByteArray& preview)
    {
        provider.m_previews.insert(id, preview);
    }
};
