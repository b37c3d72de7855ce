#pragma once
#include "c_tresource.h"

// An audio stream (kind 3, TAudioStream); its location is 0.
class C_TResourceAudioStream : public C_TResource
{
public:
    explicit C_TResourceAudioStream(C_TResourceManager* manager);
    ~C_TResourceAudioStream() override = default;

    bool IsFile() const override { return false; }
};
