/*
 * Draws a line between two scene objects, cut off at their outlines, with optional arrowheads. The
 * owner supplies both centres and outlines; a change raises m_inputsChanged, and the next
 * UpdateTransform computes the clipped ends, the barbs and the box around them. UpdateRect maps
 * that box to the screen for repainting and hit tests. Painting, export and hit tests all depend
 * on m_valid, which says whether the last clipping succeeded.
 */
#include "c_titemlinklinesprite.h"

#include "c_texportpainter.h"
#include "c_trenderer2dqtsoft.h"
#include "tlinegeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {
// The first edge of a closed five-point outline that the centre line crosses within both
// segments, edges taken in outline order.
bool LinkLineFirstCrossing(const QLineF& centreLine, const QPolygonF& outline, QPointF& at)
{
    // Four edges join five points, the last repeating the first; UpdateTransform checks for that
    // count before calling.
    for (int i = 0; i < 4; ++i) {
        const QLineF edge(outline[i], outline[i + 1]);
        // Qt may also write the point when the crossing lies outside the segments, so it means
        // something only when the result is true.
        if (centreLine.intersects(edge, &at) == QLineF::BoundedIntersection) return true;
    }
    return false;
}
}  // namespace

C_TItemLinkLineSprite::C_TItemLinkLineSprite()
{
    InitPoints(4);
    SetTypeCode(kTypeLinkLine);
    SetSize(100, 100);
    SetPosition(0, 0);
}

C_TItemLinkLineSprite::~C_TItemLinkLineSprite() = default;

void C_TItemLinkLineSprite::SetTarget(C_TItemSprite* target)
{
    // Sets whose visibility and movement the line follows; the geometry of the far end arrives
    // through SetTargetShape.
    m_target = target;
    m_geometryDirty = true;
    m_appearanceDirty = true;
}

void C_TItemLinkLineSprite::SetSourceShape(const QPointF& centre, const QPolygonF& outline)
{
    if (centre == m_sourceCentre && outline == m_sourceOutline) return;
    m_sourceCentre = centre;
    m_sourceOutline = outline;
    // m_geometryDirty alone redoes the transforms and the screen rectangle; m_inputsChanged is
    // what makes UpdateTransform clip the line again.
    m_geometryDirty = true;
    m_inputsChanged = true;
}

void C_TItemLinkLineSprite::SetTargetShape(const QPointF& centre, const QPolygonF& outline)
{
    if (centre == m_targetCentre && outline == m_targetOutline) return;
    m_targetCentre = centre;
    m_targetOutline = outline;
    m_geometryDirty = true;
    m_inputsChanged = true;
}

void C_TItemLinkLineSprite::SetWidthFactor(double factor)
{
    if (factor == m_widthFactor) return;
    m_widthFactor = factor;
    m_appearanceDirty = true;
}

// The barbs are computed with the clipped line: a switch or size changed on a valid line
// has them recomputed, so an arrow never starts from barbs that were never computed.
void C_TItemLinkLineSprite::SetStartArrow(bool on)
{
    if (on == m_startArrow) return;
    m_startArrow = on;
    m_inputsChanged = true;
    m_geometryDirty = true;
}

void C_TItemLinkLineSprite::SetEndArrow(bool on)
{
    if (on == m_endArrow) return;
    m_endArrow = on;
    m_inputsChanged = true;
    m_geometryDirty = true;
}

void C_TItemLinkLineSprite::SetArrowSize(int size)
{
    const float value = float(size);
    if (value == m_arrowSize) return;
    m_arrowSize = value;
    m_inputsChanged = true;
    m_geometryDirty = true;
}

int C_TItemLinkLineSprite::GetPenWidth() const
{
    // The fraction is cut off, not rounded: width 1.5 with factor 1.5 is 2.25 and gives a pen of
    // 2.
    return TLineGeometry::ClampTrunc(double(m_lineWidth) * m_widthFactor);
}

void C_TItemLinkLineSprite::CheckEnds()
{
    // This can hide the line but not show it again; that takes a SetVisible(true) from elsewhere
    // once both ends are back.
    if (!m_parent || !m_target || !m_target->IsShown()) SetVisible(false);
}

bool C_TItemLinkLineSprite::Update()
{
    CheckEnds();
    // The base class picks up a moved parent by itself, but the target is no ancestor and has to
    // be checked here, before the base runs.
    if (m_target && m_target->IsGeometryDirty()) {
        m_geometryDirty = true;
        m_changing = true;
    }
    return C_TItemSprite::Update();
}

bool C_TItemLinkLineSprite::UpdateGeometry()
{
    // The geometry walk does not pass through Update, so the ends are checked here as well.
    CheckEnds();
    return C_TItemSprite::UpdateGeometry();
}

void C_TItemLinkLineSprite::UpdateTransform()
{
    // Position and parent transform are left out because the outlines are already in scene
    // coordinates; adding them would shift the line twice.
    m_localTransform.reset();
    m_localTransform.rotate(m_angle);
    // While an end is still missing, m_inputsChanged stays set, so a later call tries again.
    if (!m_inputsChanged || !m_parent || !m_target || m_sourceOutline.size() != 5 || m_targetOutline.size() != 5)
        return;
    // Cleared before the tests, so that each return below leaves the line invalid until an input
    // changes.
    m_valid = false;
    m_inputsChanged = false;

    const QLineF centreLine(m_sourceCentre, m_targetCentre);
    QPointF start;
    QPointF end;
    if (!LinkLineFirstCrossing(centreLine, m_sourceOutline, start)) return;
    if (!LinkLineFirstCrossing(centreLine, m_targetOutline, end)) return;
    // Overlapping objects get no link line.
    if (!m_sourceOutline.intersected(m_targetOutline).isEmpty()) return;

    m_valid = true;
    m_startX = TLineGeometry::ToFloat(start.x());
    m_startY = TLineGeometry::ToFloat(start.y());
    m_endX = TLineGeometry::ToFloat(end.x());
    m_endY = TLineGeometry::ToFloat(end.y());
    double minX = std::min(m_startX, m_endX);
    double maxX = std::max(m_startX, m_endX);
    double minY = std::min(m_startY, m_endY);
    double maxY = std::max(m_startY, m_endY);
    // Grows the box to take in the barbs, which stick out sideways from the line.
    const auto widen = [&](const QPointF& p) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    };

    const double length = centreLine.length();
    // Coinciding centres have no direction; zero avoids a division by zero.
    const double ux = length > 0 ? centreLine.dx() / length : 0.0;
    const double uy = length > 0 ? centreLine.dy() / length : 0.0;
    const double s = m_arrowSize;
    if (m_startArrow) {
        const QPointF from(m_startX, m_startY);
        // The barbs are the line's direction turned by 30 degrees either way, 0.866 and 0.5 being
        // the cosine and sine. For a line to the right from (0, 0) and size 30 they end at about
        // (26, 15) and (26, -15).
        m_startArrowA = from + s * QPointF(0.866 * ux - 0.5 * uy, 0.5 * ux + 0.866 * uy);
        m_startArrowB = from + s * QPointF(0.866 * ux + 0.5 * uy, 0.866 * uy - 0.5 * ux);
        widen(m_startArrowA);
        widen(m_startArrowB);
    }
    if (m_endArrow) {
        const QPointF from(m_endX, m_endY);
        // Reversed, so that the barbs at the far end point back along the line.
        const double rx = -ux;
        const double ry = -uy;
        m_endArrowC = from + s * QPointF(0.866 * rx - 0.5 * ry, 0.5 * rx + 0.866 * ry);
        m_endArrowD = from + s * QPointF(0.866 * rx + 0.5 * ry, 0.866 * ry - 0.5 * rx);
        widen(m_endArrowC);
        widen(m_endArrowD);
    }
    m_sceneRect = QRectF(minX, minY, maxX - minX, maxY - minY);
}

void C_TItemLinkLineSprite::UpdateRect()
{
    const QPointF p = m_globalTransform.map(m_sceneRect.topLeft());
    const QPointF q = m_globalTransform.map(QPointF(m_sceneRect.x() + m_sceneRect.width(),
                                                    m_sceneRect.y() + m_sceneRect.height()));
    m_screenRect = TLineGeometry::LineRect(p, q, double(m_lineWidth) * m_widthFactor);
    // Kept as a copy because BeginUnculledDraw empties m_screenRect at each paint, while hit tests
    // are still needed afterwards.
    m_hitBox = m_screenRect;
}

bool C_TItemLinkLineSprite::HitTest(int x, int y, int tolerance)
{
    return m_valid && TLineGeometry::HitBox(m_hitBox, x, y, tolerance);
}

bool C_TItemLinkLineSprite::HitTestShape(int x, int y, int tolerance)
{
    if (!m_valid) return false;
    // Measured against the centre line in screen coordinates; the arrowheads are not tested.
    return TLineGeometry::HitSegment(m_globalTransform.map(GetStart()), m_globalTransform.map(GetEnd()), float(x),
                                     float(y), float(tolerance));
}

QList<QPainterPath> C_TItemLinkLineSprite::Paths() const
{
    QList<QPainterPath> paths;
    QPainterPath line;
    line.moveTo(GetStart());
    line.lineTo(GetEnd());
    paths << line;
    if (m_startArrow) {
        QPainterPath arrow;
        // Barb, tip, barb: an open stroke with its corner on the end of the line.
        arrow.moveTo(m_startArrowA);
        arrow.lineTo(GetStart());
        arrow.lineTo(m_startArrowB);
        paths << arrow;
    }
    if (m_endArrow) {
        QPainterPath arrow;
        arrow.moveTo(m_endArrowC);
        arrow.lineTo(GetEnd());
        arrow.lineTo(m_endArrowD);
        paths << arrow;
    }
    return paths;
}

void C_TItemLinkLineSprite::Draw()
{
    // BeginUnculledDraw comes first in the condition because it also resets the dirty flags and
    // rectangles, which an invalid line needs too.
    if (BeginUnculledDraw() && m_valid) {
        if (!m_shown) return;
        C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
        const int width = GetPenWidth();
        for (const QPainterPath& path : Paths()) widget->DrawPath(m_globalTransform, m_color, path, width, false);
    }
    m_rectUpdated = false;
}

void C_TItemLinkLineSprite::DrawTo(C_TExportPainter& painter)
{
    if (!m_shown || !m_valid || !painter.GetPainter()) return;
    const int width = GetPenWidth();
    for (const QPainterPath& path : Paths()) painter.DrawPath(m_globalTransform, m_color, path, width);
}
