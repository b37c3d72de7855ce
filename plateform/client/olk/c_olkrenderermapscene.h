#pragma once
#include "slb_typeid.h"

class C_TScene;

// The script class "MapRendererScene": the renderer view's sixteen scenes by script number,
// 1 to 16 (scene number - 1), through its index handler. Holds nothing: every read goes to
// the view, so one object serves every renderer. No constructor (Default policy).
class C_OLKRendererMapScene
{
public:
    static constexpr int kFirstNumber = 1;
    static constexpr int kLastNumber = 16;

    // The scene of that script number; null for any other number or without a view.
    C_TScene* GetScene(int number) const;
    // The one map that every renderer hands out.
    static const C_OLKRendererMapScene& Shared();

    // Registered by C_OLKRenderer::RegisterScriptClasses, before "Renderer".
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKRendererMapScene, "class C_OLKRendererMapScene")
