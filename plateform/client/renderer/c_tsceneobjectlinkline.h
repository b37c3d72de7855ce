#pragma once
#include "c_titemlinklinesprite.h"
#include "c_tsceneobject.h"

// The scene object of a Linkline item: a line from its parent object to a target object,
// between their outlines, optionally with arrowheads. It follows both ends every frame, keeps
// its pixel width at every zoom, is drawn above both ends, and hides as soon as either end is
// hidden. The target is always an object of the line's own scene: the scene removes a line
// together with its target only there.
class C_TSceneObjectLinkLine : public C_TSceneObject
{
public:
    // Above the higher of its two ends.
    static constexpr int kLayerAboveEnds = 25;

    C_TSceneObjectLinkLine(C_TScene* scene, C_TItem* item);
    C_TItemLinkLineSprite* GetLinkLineSprite() const { return static_cast<C_TItemLinkLineSprite*>(GetSprite()); }

    // ---- overridden base slots
    bool Update(int elapsedMs) override;
    bool UpdateVisibility() override;
    C_TSceneObject* HitTest(int x, int y, int tolerance) override;
    bool LinksTarget() const override { return true; }

    // ---- own virtual operations, in slot order
    using C_TSceneObject::Init;
    // Makes the sprite (no arrows, arrow size 30, invalid until both ends are known).
    bool Init() override;
    // Hands the two ends' centres and outlines (scene coordinates) and the width factor to
    // the sprite.
    virtual void UpdateEnds();

    // Null, the line itself, or an object of another scene clears the target (the line
    // hides); a target without sprite leaves the sprite's as it was.
    void SetTarget(C_TSceneObject* target) override;
    C_TSceneObject* GetTarget() const { return m_target; }
    void SetLineWidth(float width) override;
    void SetStartArrow(bool on) override;
    void SetEndArrow(bool on) override;
    void SetArrowSize(int size) override;

private:
    // The object and every ancestor are visible.
    static bool IsVisibleUpwards(const C_TSceneObject* object);

    // The object at the far end; the near end is the parent. Not owned.
    C_TSceneObject* m_target = nullptr;
};
