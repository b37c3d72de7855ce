#include "c_titemstabilinesprite.h"

#include "c_texportpainter.h"
#include "c_trenderer2dqtsoft.h"
#include "tlinegeometry.h"

#include <algorithm>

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
    if (x != 0) m_scaleX = x;
    if (y != 0) m_scaleY = y;
    m_appearanceDirty = true;
    m_widthFactor = std::min(m_scaleX, m_scaleY) * 0.5 + (m_scaleX + m_scaleY) * 0.25;
    return m_widthFactor;
}

int C_TItemStabilineSprite::GetPenWidth() const
{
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
    m_geometryDirty = false;
    m_appearanceDirty = false;
    m_settled = false;
    // No off-screen test: a long line may cross the view with both ends outside it.
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    const bool paint = widget
                       && (widget->IsFullRepaint() || widget->IsDirty(m_screenRect)
                           || widget->IsDirty(m_previousScreenRect));
    if (!IsEmptyRect(m_screenRect)) {
        m_previousScreenRect = m_screenRect;
        m_screenRect = EmptyRect();
    }
    if (paint) {
        if (!m_shown) return;
        widget->DrawPath(m_globalTransform, m_color, Path(), GetPenWidth(), false);
    }
    m_rectUpdated = false;
}

void C_TItemStabilineSprite::DrawTo(C_TExportPainter& painter)
{
    if (!m_shown || !painter.GetPainter()) return;
    painter.DrawPath(m_globalTransform, m_color, Path(), GetPenWidth());
}
