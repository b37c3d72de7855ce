#pragma once
#include "c_titemlinklinesprite.h"
#include "c_tsceneobject.h"

// The scene object of a Linkline item: a line from its parent object to a target object,
// through a link-line sprite. A stand-in until the line objects are built: it gives the
// sprite the target's sprite and forwards width and arrows; following the two ends comes
// later.
class C_TSceneObjectLinkLine : public C_TSceneObject
{
public:
    C_TSceneObjectLinkLine(C_TScene* scene, C_TItem* item, float refWidth = 0, float refHeight = 0);
    C_TItemLinkLineSprite* GetLinkLineSprite() const { return static_cast<C_TItemLinkLineSprite*>(GetSprite()); }

    // Null clears the sprite's target; a target without sprite leaves the sprite's as it was.
    void SetTarget(C_TSceneObject* target);
    C_TSceneObject* GetTarget() const { return m_target; }
    void SetLineWidth(float width);
    void SetStartArrow(bool on);
    void SetEndArrow(bool on);
    void SetArrowSize(int size);

private:
    // The object at the far end; the near end is the parent. Not owned.
    C_TSceneObject* m_target = nullptr;
};
