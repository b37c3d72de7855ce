#pragma once
#include "c_titemlinesprite.h"
#include "c_tsceneobject.h"

#include <QPointF>

// The scene object of a Stabiline item: a segment between two points of the object it is
// drawn on. A stand-in until the line objects are built: it forwards its two points and its
// pen width to the sprite; drawing with a pointer and the scaling with the parent come later.
class C_TSceneObjectStabiline : public C_TSceneObject
{
public:
    C_TSceneObjectStabiline(C_TScene* scene, C_TItem* item, float refWidth, float refHeight)
        : C_TSceneObject(scene, item), m_refWidth(refWidth), m_refHeight(refHeight)
    {
        SetSprite(new C_TItemLineSprite());
    }
    C_TItemLineSprite* GetLineSprite() const { return static_cast<C_TItemLineSprite*>(GetSprite()); }

    void SetStartPoint(float x, float y) { m_start = QPointF(x, y); }
    void SetEndPoint(float x, float y) { m_end = QPointF(x, y); }
    void SetPenWidth(float width)
    {
        m_lineWidth = width;
        if (GetLineSprite()) GetLineSprite()->m_width = width;
    }

    // old item-layer fields: go once the callers move
    float m_refWidth;
    float m_refHeight;
    float m_lineWidth = 0;
    QPointF m_start;
    QPointF m_end;
};
