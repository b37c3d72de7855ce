#pragma once

// A content provider of the resource manager (image, image stream, video stream), found by
// resource kind.
class I_ResourceContentProvider
{
public:
    virtual ~I_ResourceContentProvider() = default;
    // Deletes the received data files of resources the provider no longer holds.
    virtual void CleanCacheFolder() = 0;
};
