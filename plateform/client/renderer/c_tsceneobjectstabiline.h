#pragma once
#include "c_titemstabilinesprite.h"
#include "c_tsceneobject.h"

#include <QPointF>

// The scene object of a Stabiline item: a segment between two points of the object it is
// drawn on, through a stabiline sprite. A stand-in until the line objects are built: it
// forwards its two points and its pen width to the sprite; drawing with a pointer and the
// scaling with the parent come later.
class C_TSceneObjectStabiline : public C_TSceneObject
{
public:
    C_TSceneObjectStabiline(C_TScene* scene, C_TItem* item, float refWidth, float refHeight);
    C_TItemStabilineSprite* GetStabilineSprite() const { return static_cast<C_TItemStabilineSprite*>(GetSprite()); }

    void SetStartPoint(float x, float y);
    void SetEndPoint(float x, float y);
    // The sprite's pen width.
    void SetPenWidth(float width);
};
