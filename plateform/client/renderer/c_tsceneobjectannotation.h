#pragma once
#include "c_titemannotationsprite.h"
#include "c_tsceneobject.h"

#include <QList>

#include <array>

// The scene object of a Spline item: free-hand strokes at a reference size, through an
// annotation sprite. A stand-in until the annotation object is built: it forwards its pen
// width to the sprite, and keeps its modes and the pressed state of the nine pointer slots.
// FeedPointer and SetPointerDown record their calls in the call trace and draw, store and
// release nothing.
class C_TSceneObjectAnnotation : public C_TSceneObject
{
public:
    static constexpr int kPointerSlots = 9;

    C_TSceneObjectAnnotation(C_TScene* scene, C_TItem* item, float refWidth, float refHeight);
    C_TItemAnnotationSprite* GetAnnotationSprite() const { return static_cast<C_TItemAnnotationSprite*>(GetSprite()); }

    void SetPenWidth(float width);

    // A stroke is one segment from the press point to the pointer.
    void SetStraightMode(bool on);
    bool IsStraightMode() const { return m_straightMode; }
    // The pointer erases instead of drawing.
    void SetEraserMode(bool on);
    bool IsEraserMode() const { return m_eraserMode; }
    // Whether the pointer of a slot (0-8) draws on this object; false for any other slot,
    // where setting it is ignored.
    bool IsPointerPressed(int slot) const;
    void SetPointerPressed(int slot, bool pressed);

    // Stand-in: records "C_TSceneObjectAnnotation::FeedPointer(<ms>,<force>,<slot>)".
    void FeedPointer(int elapsedMs, bool force, int slot);
    // Nothing when the slot's pressed state already is `down`; else stores it and feeds the
    // slot once. Stand-in: records "C_TSceneObjectAnnotation::SetPointerDown(<down>,<slot>)";
    // the item is not released.
    void SetPointerDown(bool down, int slot);

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kPointerSlots; }

    bool m_straightMode = false;
    bool m_eraserMode = false;
    std::array<bool, kPointerSlots> m_pointerPressed{};
};
