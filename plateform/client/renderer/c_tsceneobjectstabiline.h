#pragma once
#include "c_titemstabilinesprite.h"
#include "c_tsceneobject.h"

#include <QPointF>

#include <array>

// The scene object of a Stabiline item: a segment drawn with a pointer over its parent
// object. The start is where the pointer went down, the end follows the pointer while it is
// held, and a segment drawn almost level or upright is straightened. When the pointer is
// released the two points go into the item (property 90) and the item is given back. The
// line scales with its parent relative to the parent's scale when it was drawn (the origin
// scale, property 14).
class C_TSceneObjectStabiline : public C_TSceneObject
{
public:
    static constexpr int kPointerSlots = 9;
    // Closer than this to level or upright (in local units, truncated), a segment is made so.
    static constexpr int kStraightenLimit = 16;

    C_TSceneObjectStabiline(C_TScene* scene, C_TItem* item);
    C_TItemStabilineSprite* GetStabilineSprite() const { return static_cast<C_TItemStabilineSprite*>(GetSprite()); }

    // ---- overridden base slots
    bool Update(int elapsedMs) override;
    C_TSceneObject* HitTest(int x, int y, int tolerance) override;
    void SetParentObject(C_TSceneObject* parent, bool finishMoves) override;

    // ---- own virtual operations, in slot order
    using C_TSceneObject::Init;
    // Stores the origin scale (0, or a value that is not a number, means not yet known) and
    // makes the sprite.
    virtual bool Init(float originScaleX, float originScaleY);
    // Moves the end with pointer slot `pointer` when this line follows it.
    virtual void FollowPointer(int elapsedMs, int pointer);
    // The sprite's scale: the parent's current scale over the origin scale.
    virtual void UpdateScale();

    // ---- points and pen
    // The two ends in the sprite's local units, before scaling: what property 90 holds.
    void SetStartPoint(float x, float y) override;
    void SetEndPoint(float x, float y) override;
    void SetPenWidth(float width) override;

    // ---- drawing with a pointer
    // Whether the line's end follows the pointer of a slot (0-8); false for any other slot.
    bool IsPointerPressed(int slot) const;
    // On: the start is fixed under the pointer of the slot and the end follows it. Off: the
    // end is fixed, property 90 is written and the item is given back. Nothing when the
    // slot's state already is `on`; a slot outside 0-8 changes nothing and logs a warning.
    void SetEndDrawing(bool on, int slot);
    // A script's stroke drags the line's end.
    bool StartScriptStroke(bool eraser, int slot) override;
    bool EndScriptStroke(int slot, bool& undoable) override;

    double GetOriginScaleX() const { return m_originScaleX; }
    double GetOriginScaleY() const { return m_originScaleY; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }

private:
    // The pointer of a slot in this object's frame; false for a slot outside 0-8, a slot
    // that is not pressed, or a point off the parent.
    bool PointerToLocal(int slot, QPointF& local) const;
    // The end under the pointer, the start straightened.
    void UpdateEndFromPointer(int slot);
    // Writes the two ends into property 90, made when missing.
    void StorePoints();

    std::array<bool, kPointerSlots> m_pointerPressed{};
    double m_originScaleX = 0;
    double m_originScaleY = 0;
    double m_scaleX = 1;
    double m_scaleY = 1;
};
