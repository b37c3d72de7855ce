#pragma once
#include "c_titemannotationsprite.h"
#include "c_tsceneobject.h"

#include <QList>

#include <array>

// The scene object of a Spline item: free-hand strokes drawn with a pointer over the parent
// object. The local user's strokes are stored point by point in the item's spline properties
// (100: the stroke count; 100 + k: stroke k, a point count and up to 25 points), so the other
// users see them grow; their side rebuilds the strokes from those properties. The strokes
// scale with the parent relative to the origin scale of property 14. As an eraser the object
// deletes the drawn annotations under its pointer instead, and itself when the pointer lifts.
// In straight mode a stroke is one segment from the press point to the pointer.
//
// Every property write here is silent: the change record carries it to the other users.
// GUI thread only.
class C_TSceneObjectAnnotation : public C_TSceneObject
{
public:
    static constexpr int kPointerSlots = 9;
    // Stroke k lives in property kSplineProperty + k, k = 1 to kMaxStrokes.
    static constexpr int kMaxStrokes = 199;
    static constexpr int kPointsPerStroke = 25;
    static constexpr int kStrokeElements = 1 + 2 * kPointsPerStroke;
    // The item flag of drawn annotations, which the eraser looks for.
    static constexpr int kDrawnFlag = 13;
    // The eraser deletes at most this many annotations per tick.
    static constexpr int kErasedPerTick = 7;

    C_TSceneObjectAnnotation(C_TScene* scene, C_TItem* item);

    // ---- virtual operations, after the base slots
    using C_TSceneObject::Init;
    // Makes the sprite; another user's strokes are final from the start. An origin scale that
    // is not finite reads as 0 (not yet known).
    virtual bool Init(float originScaleX, float originScaleY, bool straight, bool eraser);
    // One pointer slot's step: draws, ends a stroke that leaves the parent, or erases.
    virtual void FeedPointer(int elapsedMs, bool force, int pointer);
    // The sprite's scale from the parent's scale over the origin scale.
    virtual void UpdateScale();
    virtual void OnScaleDown() {}
    bool Update(int elapsedMs) override;
    C_TSceneObject* HitTest(int x, int y, int tolerance) override;
    void SetParentObject(C_TSceneObject* parent, bool finishMoves) override;

    // ---- drawing
    // A pointer slot (0-8) goes down or up for this object; up also releases the item, and an
    // eraser then deletes its own item.
    void SetPointerDown(bool down, int pointer);
    // A script's stroke: free-hand, pen or eraser, from the pointer's present point.
    bool StartScriptStroke(bool eraser, int slot) override;
    bool EndScriptStroke(int slot, bool& undoable) override;
    // Stores one point (local units) into the current stroke's property and the sprite.
    void NewPoint(float x, float y);
    // Deletes, through the history, the drawn annotations under the screen point.
    void EraseAt(int x, int y);
    // The sprite's strokes become final (no more rebuilds while at rest).
    void FreezeStrokes();

    // ---- another user's strokes, from the item's properties
    void SplinesAdded() override;
    void AddSpline(int k);
    void UpdateSpline(int k) override;

    // ---- state
    C_TItemAnnotationSprite* GetAnnotationSprite() const { return static_cast<C_TItemAnnotationSprite*>(GetSprite()); }
    void SetPenWidth(float width) override;
    float GetPenWidth() const { return m_penWidth; }
    void SetStraightMode(bool on);
    bool IsStraightMode() const { return m_straightMode; }
    void SetEraserMode(bool on);
    bool GetEraserMode() const { return m_eraserMode; }
    bool IsEraserMode() const { return m_eraserMode; }
    // Whether the pointer of a slot (0-8) draws on this object; false for any other slot.
    bool IsPointerPressed(int pointer) const;
    // The script start-draw function's mark; a slot outside 0-8 is refused with a warning.
    void SetPointerPressed(int pointer, bool pressed);
    int GetStrokeIndex() const { return m_strokeIndex; }
    int GetPointCount() const { return m_pointCount; }
    double GetOriginScaleX() const { return m_originScaleX; }
    double GetOriginScaleY() const { return m_originScaleY; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }

private:
    // A slot of 0 to 8; any other is refused with one warning naming the operation.
    static bool CheckSlot(int pointer, const char* operation);
    // The screen pixel in this object's frame, in single precision.
    QPointF ToLocal(int x, int y) const;
    // The camera's zoom, 1 without camera.
    double Zoom() const;
    // Ends the current stroke where the pointer left the parent.
    void EndStrokeOutside();
    // Element 0 of stroke property k read as a point count: 0 to 25, and no more than the
    // property holds (NaN, negative and missing values read 0).
    static int PointCountOf(const class C_TProperty* stroke);
    // Writes the stroke count into property 100 when there is one.
    void WriteStrokeCount();

    std::array<bool, kPointerSlots> m_pointerPressed{};
    int m_strokeIndex = -1;
    // Drawing: points stored in the current stroke's property; another user's strokes: the
    // index of the last point shown.
    int m_pointCount = 0;
    bool m_leftParent = false;
    bool m_straightMode = false;
    double m_originScaleX = 0;
    double m_originScaleY = 0;
    double m_scaleX = 1;
    double m_scaleY = 1;
    float m_penWidth = 5;
    bool m_eraserMode = false;
    bool m_newStrokePending = false;
};
