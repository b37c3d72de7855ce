#pragma once
#include "c_tresourcelocalfile.h"

// An audio file (kind 2, TAudioFile).
class C_TResourceAudio : public C_TResourceLocalFile
{
public:
    C_TResourceAudio(C_TResourceManager* manager, qint32 location);
    ~C_TResourceAudio() override = default;
};
