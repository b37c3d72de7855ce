#pragma once
#include "c_tresourcestream.h"

// A user's video stream (kind 5, TVideoStream).
class C_TResourceVideoStream : public C_TResourceStream
{
public:
    explicit C_TResourceVideoStream(C_TResourceManager* manager);
    ~C_TResourceVideoStream() override = default;
};
