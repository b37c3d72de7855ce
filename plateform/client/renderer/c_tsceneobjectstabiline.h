#pragma once
#include "c_titemstabilinesprite.h"
#include "c_tsceneobject.h"

#include <QPointF>

#include <array>

// The scene object of a Stabiline item: a segment between two points of the object it is
// drawn on, through a stabiline sprite. A stand-in until the line objects are built: it
// forwards its two points and its pen width to the sprite, and keeps which pointer slots
// its end follows; following the pointer, storing the points, releasing the item and the
// scaling with the parent come later.
class C_TSceneObjectStabiline : public C_TSceneObject
{
public:
    static constexpr int kPointerSlots = 9;

    C_TSceneObjectStabiline(C_TScene* scene, C_TItem* item, float refWidth, float refHeight);
    C_TItemStabilineSprite* GetStabilineSprite() const { return static_cast<C_TItemStabilineSprite*>(GetSprite()); }

    void SetStartPoint(float x, float y);
    void SetEndPoint(float x, float y);
    // The sprite's pen width.
    void SetPenWidth(float width);

    // Whether the line's end follows the pointer of a slot (0-8); false for any other slot.
    bool IsPointerPressed(int slot) const;
    // Nothing when the slot's state already is `on` (or the slot is not 0-8); else stores it.
    // Stand-in: records "C_TSceneObjectStabiline::SetEndDrawing(<on>,<slot>)"; no point is
    // stored and the item is not released.
    void SetEndDrawing(bool on, int slot);

private:
    std::array<bool, kPointerSlots> m_pointerPressed{};
};
