/*
 * Gives the sprite stream its script-side class, built from the same item id and global flag as
 * the plain one.
 */
#pragma once
#include "c_olkspritestream.h"
#include "c_olkscriptobjecthybrid.h"

// The script class "SpriteStream".
class C_OLKSpriteStreamHybrid : public C_OLKScriptObjectHybrid<C_OLKSpriteStreamHybrid, C_OLKSpriteStream>
{
public:
    C_OLKSpriteStreamHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKSpriteStreamHybrid, "class C_OLKSpriteStreamHybrid")
