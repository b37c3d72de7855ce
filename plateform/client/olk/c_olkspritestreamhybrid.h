#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "SpriteStream" of table items.
class C_OLKSpriteStreamHybrid : public C_OLKScriptObjectHybrid<C_OLKSpriteStreamHybrid>
{
public:
    C_OLKSpriteStreamHybrid() = default;
    C_OLKSpriteStreamHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("SpriteStream", true); }
};
OLK_TYPE_NAME(C_OLKSpriteStreamHybrid, "class C_OLKSpriteStreamHybrid")
