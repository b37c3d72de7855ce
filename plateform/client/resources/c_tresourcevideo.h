#pragma once
#include "c_tresourcelocalfile.h"

// A video file (kind 4, TVideoFile).
class C_TResourceVideo : public C_TResourceLocalFile
{
public:
    C_TResourceVideo(C_TResourceManager* manager, qint32 location);
    ~C_TResourceVideo() override = default;
};
