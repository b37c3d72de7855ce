#pragma once
#include "i_tmessagereceiver.h"

#include <QtGlobal>

// A content provider of the resource manager (image, image stream, video stream), found by
// resource kind through C_TResourceManager::GetProvider. It moves the data behind the
// resources between the users of a table.
class I_ResourceContentProvider : public I_TMessageReceiver
{
public:
    ~I_ResourceContentProvider() override = default;
    // The resource kind it serves (1, 7 or 5).
    virtual int GetKind() const = 0;
    virtual void CheckMemory() = 0;
    // Deletes the received data files of resources the provider no longer holds.
    virtual void CleanCacheFolder() = 0;
    virtual bool HasResource(quint32 id) const = 0;
    virtual void RemoveResource(quint32 id) = 0;
    virtual int GetResourceCount() const = 0;
};
