/*
 * Keeps one straight segment, strokes it on the widget or an export painter and answers hits on
 * it. The point and scale setters store values and raise a dirty flag. UpdateRect maps the scaled
 * end points to the screen and leaves the box that HitTest reads, while HitTestShape and both
 * paint paths work from the same end points directly.
 */
#include "c_titemstabilinesprite.h"

#include "c_texportpainter.h"
#include "c_trenderer2dqtsoft.h"
#include "tlinegeometry.h"


C_TItemStabilineSprite::C_TItemStabilineSprite()
{
    InitPoints(4);
    SetTypeCode(kTypeStabiline);
    SetSize(100, 100);
    SetPosition(0, 0);
}

C_TItemStabilineSprite::~C_TItemStabilineSprite() = default;

void C_TItemStabilineSprite::SetStartPoint(float x, float y)
{
    if (x == m_startX && y == m_startY) return;
    m_startX = x;
    m_startY = y;
    m_geometryDirty = true;
}

void C_TItemStabilineSprite::SetEndPoint(float x, float y)
{
    if (x == m_endX && y == m_endY) return;
    m_endX = x;
    m_endY = y;
    m_geometryDirty = true;
}

double C_TItemStabilineSprite::SetScale(double x, double y)
{
    m_appearanceDirty = true;
    m_widthFactor = TLineGeometry::ApplyScale(m_scaleX, m_scaleY, x, y);
    return m_widthFactor;
}

int C_TItemStabilineSprite::GetPenWidth() const
{
    // The product is truncated, not rounded: a width of 2.5 at factor 1.5 is 3.75 and gives a pen
    // of 3.
    return TLineGeometry::ClampTrunc(double(m_lineWidth) * m_widthFactor);
}

void C_TItemStabilineSprite::UpdateRect()
{
    const QPointF p = m_globalTransform.map(ScaledStart());
    const QPointF q = m_globalTransform.map(ScaledEnd());
    m_screenRect = TLineGeometry::LineRect(p, q, double(m_lineWidth) * m_widthFactor);
    m_hitBox = m_screenRect;
}

bool C_TItemStabilineSprite::HitTest(int x, int y, int tolerance)
{
    return TLineGeometry::HitBox(m_hitBox, x, y, tolerance);
}

bool C_TItemStabilineSprite::HitTestShape(int x, int y, int tolerance)
{
    return TLineGeometry::HitSegment(m_globalTransform.map(ScaledStart()), m_globalTransform.map(ScaledEnd()),
                                     float(x), float(y), float(tolerance));
}

QPainterPath C_TItemStabilineSprite::Path() const
{
    QPainterPath path;
    path.moveTo(ScaledStart());
    path.lineTo(ScaledEnd());
    return path;
}

void C_TItemStabilineSprite::Draw()
{
    if (BeginUnculledDraw()) {
        if (!m_shown) return;
        C_TRenderer2DQtSoft::GetInstance()->DrawPath(m_globalTransform, m_color, Path(), GetPenWidth(), false);
    }
    // BeginUnculledDraw has already cleared the settled mark, so only this flag is left to reset;
    // a hidden sprite returns earlier and keeps it.
    m_rectUpdated = false;
}

void C_TItemStabilineSprite::DrawTo(C_TExportPainter& painter)
{
    if (!m_shown || !painter.GetPainter()) return;
    painter.DrawPath(m_globalTransform, m_color, Path(), GetPenWidth());
}
