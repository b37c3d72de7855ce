#pragma once
// Takes the controller's video manager or bitmap-stream manager away (deleted), as a build
// without video has none; hides its resource manager for a while, so that no resource can be
// made.
#include "c_tbitmapstreammanager.h"
#include "c_tmain.h"
#include "c_tresourcemanager.h"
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
    // The controller's resource manager becomes the given one (nullptr: none); answers the
    // one it had, which the caller gives back before the controller goes.
    static C_TResourceManager* SwapResourceManager(C_TMain& main, C_TResourceManager* manager)
    {
        C_TResourceManager* had = main.m_resourceManager;
        main.m_resourceManager = manager;
        return had;
    }
};
