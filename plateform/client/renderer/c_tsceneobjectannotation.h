#pragma once
#include "c_titemannotationsprite.h"
#include "c_tsceneobject.h"

#include <QList>

// The scene object of a Spline item: free-hand strokes at a reference size, through an
// annotation sprite. A stand-in until the annotation object is built: it forwards its pen
// width to the sprite.
class C_TSceneObjectAnnotation : public C_TSceneObject
{
public:
    C_TSceneObjectAnnotation(C_TScene* scene, C_TItem* item, float refWidth, float refHeight);
    C_TItemAnnotationSprite* GetAnnotationSprite() const { return static_cast<C_TItemAnnotationSprite*>(GetSprite()); }

    void SetPenWidth(float width);
};
