#pragma once
#include "c_titemlinesprite.h"
#include "c_tsceneobject.h"

// The scene object of a Linkline item: a line to another item's scene object.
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

    float m_refWidth;
    float m_refHeight;
    C_TSceneObject* m_target = nullptr;
    int m_targetCount = 0;
};
