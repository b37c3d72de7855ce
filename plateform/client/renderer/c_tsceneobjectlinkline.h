#pragma once
#include "c_titemlinesprite.h"
#include "c_tsceneobject.h"

// The scene object of a Linkline item: a line from its parent object to a target object. A
// stand-in until the line objects are built: it gives the sprite the target's sprite and
// forwards width and arrows; following the two ends comes later.
class C_TSceneObjectLinkLine : public C_TSceneObject
{
public:
    C_TSceneObjectLinkLine(C_TScene* scene, C_TItem* item, float refWidth = 0, float refHeight = 0)
        : C_TSceneObject(scene, item), m_refWidth(refWidth), m_refHeight(refHeight)
    {
        SetSprite(new C_TItemLineSprite());
    }
    C_TItemLineSprite* GetLineSprite() const { return static_cast<C_TItemLineSprite*>(GetSprite()); }

    void SetTarget(C_TSceneObject* target)
    {
        m_target = target;
        ++m_targetCount;
    }
    C_TSceneObject* GetTarget() const { return m_target; }
    void SetLineWidth(float width)
    {
        if (GetLineSprite()) GetLineSprite()->m_width = width;
    }
    void SetStartArrow(bool on)
    {
        if (GetLineSprite()) GetLineSprite()->m_switch1 = on;
    }
    void SetEndArrow(bool on)
    {
        if (GetLineSprite()) GetLineSprite()->m_switch2 = on;
    }
    void SetArrowSize(int size)
    {
        if (GetLineSprite()) GetLineSprite()->m_value = float(size);
    }

    // old item-layer fields: go once the callers move
    float m_refWidth;
    float m_refHeight;
    C_TSceneObject* m_target = nullptr;
    int m_targetCount = 0;
};
