#pragma once
#include "c_titemsprite.h"
#include "splinedata.h"

#include <QPainterPath>
#include <QRect>

#include <vector>

// The sprite of an annotation: free-hand strokes, each interpolated per coordinate with a
// natural cubic spline solved incrementally (cached entries make a new point cost constant
// solver work), drawn as a plain polyline (one point per input point) while the strokes move
// or grow and as a smooth one (four points per input segment) once they settle. Each stroke
// keeps a screen box so that only the strokes that changed are invalidated and painted. All
// strokes are owned by the sprite.
class C_TItemAnnotationSprite : public C_TItemSprite
{
public:
    C_TItemAnnotationSprite();
    ~C_TItemAnnotationSprite() override;

    // ---- overrides, in slot order
    // The changed strokes' boxes become repaint area.
    void InvalidateRect() override;
    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;
    // Against the union box of the strokes.
    bool HitTest(int x, int y, int tolerance) override;
    // Rebuilds the strokes' polylines and the union box (nothing without a parent).
    void UpdateRect() override;
    // Visibility without the tint alpha; every stroke is repainted.
    void SetVisible(bool visible) override;

    // ---- strokes
    void NewStroke();
    // Takes ownership of the stroke; it becomes current.
    void AddStroke(SplineData* stroke);
    void AddPoint(float x, float y);
    void MoveLastPoint(float x, float y);
    void RemoveLastPoint();
    float GetEndPointX() const;
    float GetEndPointY() const;
    // Every stroke is rebuilt on the next pass (scaling with the parent).
    void ClearPolylines();
    // A 0 keeps that axis; the result is the new width factor.
    double SetScale(double x, double y);
    // (x, y, tolerance) screen pixels against each stroke's box, then (px, py, ptolerance)
    // against its plain polyline (the smooth one when there is no plain one).
    bool HitStrokes(int x, int y, int tolerance, float px, float py, float ptolerance);

    // ---- state
    void SetPenWidth(float width) { m_penWidth = width; }
    float GetPenWidth() const { return m_penWidth; }
    void SetLive(bool live) { m_live = live; }
    bool IsLive() const { return m_live; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    double GetWidthFactor() const { return m_widthFactor; }
    bool IsSmoothPolylineInUse() const { return m_smoothInUse; }
    const std::vector<SplineData*>& GetStrokes() const { return m_strokes; }
    SplineData* GetCurrentStroke() const { return m_current; }
    const SplineData::S_TBox& GetUnionBox() const { return m_unionBox; }

    // ---- the stroke algorithms, on one stroke
    // The natural cubic spline through its raw points, x and y apart; entries whose cached
    // flag is set keep their values (the caller clears the tail's flags).
    static void Solve(SplineData& stroke);
    // Clears the cached flags of the last three solver entries and segments of both axes.
    static void ClearTailFlags(SplineData& stroke);
    // The stroke's contribution to a paint path: its polyline, the last point moved by 0.01 in
    // both axes when it has exactly two raw points (a single click leaves a dot).
    static void AppendToPath(QPainterPath& path, const SplineData& stroke, bool smooth);

private:
    // Polyline of one stroke (smooth or plain) and its screen box.
    void BuildPolyline(SplineData& stroke, bool smooth);
    // The stroke's screen box from its polyline in use.
    void ComputeBox(SplineData& stroke, bool smooth);
    void ComputeUnionBox();
    // The box as an integer (left, top, right, bottom) rectangle.
    static QRect BoxRect(const SplineData::S_TBox& box);
    int PenPixels() const;

    SplineData* m_current = nullptr;        // one of m_strokes
    std::vector<SplineData*> m_strokes;     // owned, in drawing order
    // The pen width in scene units before the width factor.
    float m_penWidth = 5;
    SplineData::S_TBox m_unionBox;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    double m_widthFactor = 1.0;
    bool m_live = true;
    bool m_smoothInUse = false;
};
