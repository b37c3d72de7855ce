#pragma once
#include "c_tsceneobjectimage.h"

// The scene object of a SpriteStream item, bound to the item's stream.
class C_TSceneObjectStreamImage : public C_TSceneObjectImage
{
public:
    C_TSceneObjectStreamImage(C_TScene* scene, C_TItem* item) : C_TSceneObjectImage(scene, item) {}
    void Invalidate() { m_invalidated = true; }
};
