#pragma once
#include "c_titemsprite.h"

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRect>

// The sprite of a link line: the line between the centres of its parent (the near end) and
// its target (the far end), clipped where it leaves each outline, with an optional arrowhead
// at either end. Its scene object hands it both ends' centres and outlines in scene
// coordinates; overlapping ends, or a centre line that misses an outline, leave it invalid:
// not painted, never hit, until a later change of an end.
class C_TItemLinkLineSprite : public C_TItemSprite
{
public:
    C_TItemLinkLineSprite();
    ~C_TItemLinkLineSprite() override;

    // ---- overrides, in slot order
    // Hides the line as soon as either end is missing or hidden, and follows the target.
    bool Update() override;
    bool UpdateGeometry() override;
    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;
    bool HitTest(int x, int y, int tolerance) override;
    void UpdateRect() override;
    bool HitTestShape(int x, int y, int tolerance) override;
    // A pure rotation; the clipped line and arrowheads when an end changed.
    void UpdateTransform() override;

    // ---- own operations
    void SetTarget(C_TItemSprite* target);
    C_TItemSprite* GetTarget() const { return m_target; }
    void SetSourceShape(const QPointF& centre, const QPolygonF& outline);
    void SetTargetShape(const QPointF& centre, const QPolygonF& outline);
    // The pen width (these hide the sprite's size width, as the line's owners expect).
    void SetWidth(float width) { m_lineWidth = width; }
    float GetWidth() const { return m_lineWidth; }
    void SetWidthFactor(double factor);
    double GetWidthFactor() const { return m_widthFactor; }
    void SetStartArrow(bool on);
    void SetEndArrow(bool on);
    void SetArrowSize(int size);
    bool GetStartArrow() const { return m_startArrow; }
    bool GetEndArrow() const { return m_endArrow; }
    float GetArrowSize() const { return m_arrowSize; }

    // ---- readers
    bool IsValid() const { return m_valid; }
    QPointF GetStart() const { return QPointF(m_startX, m_startY); }
    QPointF GetEnd() const { return QPointF(m_endX, m_endY); }
    QPointF GetStartArrowA() const { return m_startArrowA; }
    QPointF GetStartArrowB() const { return m_startArrowB; }
    QPointF GetEndArrowC() const { return m_endArrowC; }
    QPointF GetEndArrowD() const { return m_endArrowD; }
    QRect GetHitBox() const { return m_hitBox; }
    // trunc(width x width factor), clamped.
    int GetPenWidth() const;

private:
    // Hides the line when an end is missing or hidden.
    void CheckEnds();
    // The line, then each arrowhead that is on: one path per stroke.
    QList<QPainterPath> Paths() const;

    C_TItemSprite* m_target = nullptr;  // not owned
    float m_startX = 0;
    float m_startY = 0;
    float m_endX = 0;
    float m_endY = 0;
    bool m_startArrow = false;
    QPointF m_startArrowA;
    QPointF m_startArrowB;
    bool m_endArrow = false;
    QPointF m_endArrowC;
    QPointF m_endArrowD;
    float m_lineWidth = 0;
    double m_widthFactor = 1.0;
    QPointF m_sourceCentre;
    QPolygonF m_sourceOutline;
    QPointF m_targetCentre;
    QPolygonF m_targetOutline;
    bool m_valid = false;
    bool m_inputsChanged = true;
    QRect m_hitBox{QPoint(0, 0), QPoint(-1, -1)};
    float m_arrowSize = 30;
};
