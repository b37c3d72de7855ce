#pragma once
// Takes the controller's video manager or bitmap-stream manager away (deleted), as a build
// without video has none.
#include "c_tbitmapstreammanager.h"
#include "c_tmain.h"
#include "c_tvideomanager.h"

class C_TMainMediaProbe
{
public:
    static void RemoveVideoManager(C_TMain& main)
    {
        delete main.m_videoManager;
        main.m_videoManager = nullptr;
    }
    static void RemoveBitmapStreamManager(C_TMain& main)
    {
        delete main.m_bitmapStreamManager;
        main.m_bitmapStreamManager = nullptr;
    }
};
