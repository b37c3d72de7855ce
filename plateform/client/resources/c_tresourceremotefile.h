#pragma once
#include "c_tresource.h"

// A shared file of another user (kind 6, TFile, at location 6, TRemote): no path here.
class C_TResourceRemoteFile : public C_TResource
{
public:
    explicit C_TResourceRemoteFile(C_TResourceManager* manager);
    ~C_TResourceRemoteFile() override = default;

    bool IsFile() const override { return false; }
};
