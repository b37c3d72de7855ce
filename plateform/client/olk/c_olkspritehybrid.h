#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "Sprite" of table items.
class C_OLKSpriteHybrid : public C_OLKScriptObjectHybrid<C_OLKSpriteHybrid>
{
public:
    C_OLKSpriteHybrid() = default;
    C_OLKSpriteHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("Sprite", true); }
};
OLK_TYPE_NAME(C_OLKSpriteHybrid, "class C_OLKSpriteHybrid")
