/*
 * Joins C_OLKSprite to the shared script object template, which receives the final class as its
 * first argument.
 */
#pragma once
#include "c_olkscriptobjecthybrid.h"
#include "c_olksprite.h"

// The script class "Sprite".
class C_OLKSpriteHybrid : public C_OLKScriptObjectHybrid<C_OLKSpriteHybrid, C_OLKSprite>
{
public:
    C_OLKSpriteHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKSpriteHybrid, "class C_OLKSpriteHybrid")
