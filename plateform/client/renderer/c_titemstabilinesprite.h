#pragma once
#include "c_titemsprite.h"

#include <QPainterPath>
#include <QRect>

// The sprite of a stabiline: the segment between a start and an end point in its own local
// space, scaled per axis, mapped by the global transform and stroked with a round-capped pen,
// never antialiased on screen. The scene object feeds it points, width and scale.
class C_TItemStabilineSprite : public C_TItemSprite
{
public:
    C_TItemStabilineSprite();
    ~C_TItemStabilineSprite() override;

    // ---- overrides, in slot order
    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;
    // The cheap box test on the hit box.
    bool HitTest(int x, int y, int tolerance) override;
    // Screen rectangle and hit box around the two scaled end points.
    void UpdateRect() override;
    // The segment test.
    bool HitTestShape(int x, int y, int tolerance) override;

    // ---- own operations
    void SetStartPoint(float x, float y);
    void SetEndPoint(float x, float y);
    float GetStartX() const { return m_startX; }
    float GetStartY() const { return m_startY; }
    float GetEndX() const { return m_endX; }
    float GetEndY() const { return m_endY; }
    // The pen width (these hide the sprite's size width, as the line's owners expect).
    void SetWidth(float width) { m_lineWidth = width; }
    float GetWidth() const { return m_lineWidth; }
    // A 0 keeps that axis; the result is the new width factor.
    double SetScale(double x, double y);
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    double GetWidthFactor() const { return m_widthFactor; }
    QRect GetHitBox() const { return m_hitBox; }
    // trunc(width x width factor), clamped.
    int GetPenWidth() const;

private:
    // The scaled end points in local coordinates.
    QPointF ScaledStart() const { return QPointF(m_startX * m_scaleX, m_startY * m_scaleY); }
    QPointF ScaledEnd() const { return QPointF(m_endX * m_scaleX, m_endY * m_scaleY); }
    QPainterPath Path() const;

    float m_startX = 0;
    float m_startY = 0;
    float m_endX = 0;
    float m_endY = 0;
    float m_lineWidth = 0;
    double m_widthFactor = 1.0;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    QRect m_hitBox{QPoint(0, 0), QPoint(-1, -1)};
};
