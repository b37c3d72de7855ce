/*
 * Shows the newest frame of an image stream, scaled to fit the sprite without distortion. Changed
 * areas pile up in a list; InvalidateRect turns them into dirty rectangles on screen and works out
 * the fitted size, and Draw then paints the frame and empties the list. InvalidateRect therefore
 * has to run before Draw or DrawTo: until it has seen a frame with a size, the fitted rectangle is
 * 0 x 0.
 */
#include "c_titembitmapstreamsprite.h"

#include "c_texportpainter.h"
#include "c_trenderer2dqtsoft.h"
#include "c_ttexture.h"

#include <algorithm>
#include <climits>
#include <cmath>

C_TItemBitmapStreamSprite::C_TItemBitmapStreamSprite()
{
    m_type = kTypeBitmapStream;
}

C_TItemBitmapStreamSprite::~C_TItemBitmapStreamSprite() = default;

void C_TItemBitmapStreamSprite::AddChangedAreas(const QList<QRect>& areas)
{
    // Appended, not replaced, since several frames may arrive between two paints.
    m_changedAreas += areas;
}

void C_TItemBitmapStreamSprite::InvalidateRect()
{
    if (!m_changedAreas.isEmpty()) {
        m_rectUpdated = true;
        C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
        // Areas are measured from the top-left corner while the transform has its origin at the
        // sprite's centre. In a 200 x 100 sprite the area corner (0, 0) becomes (-100, -50).
        const double w = m_width / 2;
        const double h = m_height / 2;
        for (const QRect& area : qAsConst(m_changedAreas)) {
            const QPointF corners[4] = {MapAffine(area.right() - w, area.top() - h),
                                        MapAffine(area.left() - w, area.top() - h),
                                        MapAffine(area.left() - w, area.bottom() - h),
                                        MapAffine(area.right() - w, area.bottom() - h)};
            double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
            for (const QPointF& c : corners) {
                minX = std::min(minX, c.x());
                maxX = std::max(maxX, c.x());
                minY = std::min(minY, c.y());
                maxY = std::max(maxY, c.y());
            }
            // An area whose corners are not finite has no place on screen and is skipped.
            if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) continue;
            const QRect rect(QPoint(ClampToPixel(minX - 1), ClampToPixel(minY - 1)),
                             QPoint(ClampToPixel(maxX + 1), ClampToPixel(maxY + 1)));
            if (widget && !widget->IsFullRepaint() && rect.intersects(widget->GetViewport()))
                widget->AddDirtyRect(rect.intersected(widget->GetViewport()));
        }
    }
    if (const C_TTexture* texture = GetDisplayedPixmap()) {
        if (texture->width() > 0 && texture->height() > 0) {
            // The smaller limit wins on each axis. A 400 x 100 frame has aspect 4, so in a 200 x
            // 100 sprite the width is min(200, 400) = 200 and the height min(100, 50) = 50.
            const double aspect = double(texture->width()) / double(texture->height());
            m_fittedWidth = std::min(m_width, m_height * aspect);
            m_fittedHeight = std::min(m_height, m_width / aspect);
        }
    }
    C_TItemSprite::InvalidateRect();
}

void C_TItemBitmapStreamSprite::Draw()
{
    if (!BeginDraw()) {
        EndDraw();
        // Dropped even though nothing was painted, or the list would keep growing while the sprite
        // is off screen.
        m_changedAreas.clear();
        return;
    }
    if (!m_shown) return;
    const C_TTexture* texture = GetDisplayedPixmap();
    C_TRenderer2DQtSoft* widget = PaintingWidget();
    if (texture && widget) {
        // Stream frames are never smooth-scaled.
        widget->SetSmooth(false);
        widget->DrawPixmap(m_globalTransform, m_color, FittedRect(), GetDisplayedSource(), *texture);
    }
    m_changedAreas.clear();
    EndDraw();
}

void C_TItemBitmapStreamSprite::DrawTo(C_TExportPainter& painter)
{
    const C_TTexture* texture = GetDisplayedPixmap();
    if (!m_shown || !texture) return;
    painter.DrawTintedPixmap(m_globalTransform, m_color, FittedRect(), GetDisplayedSource(), *texture);
}
