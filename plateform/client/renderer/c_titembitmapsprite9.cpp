/*
 * Draws a nine-part image by passing the source's centre rectangle to the renderer or, for export,
 * to the painter; a changed centre marks the appearance dirty.
 */
#include "c_titembitmapsprite9.h"

#include "c_texportpainter.h"
#include "c_trenderer2dqtsoft.h"
#include "c_ttexture.h"

void C_TItemBitmapSprite9::SetCenterRect(double x, double y, double width, double height)
{
    const QRectF center(x, y, width, height);
    if (center == m_center) return;
    m_center = center;
    m_appearanceDirty = true;
}

void C_TItemBitmapSprite9::SetBorders(double left, double top, double right, double bottom)
{
    // Reads the size of m_source at the time of the call, so a later source of another size needs
    // a new call. A 100 x 60 source with borders of 10 gives the centre (10, 10, 80, 40).
    SetCenterRect(left, top, m_source.width() - left - right, m_source.height() - top - bottom);
}

void C_TItemBitmapSprite9::Draw()
{
    if (!BeginDraw()) {
        EndDraw();
        return;
    }
    if (!m_shown) return;
    const C_TTexture* texture = GetDisplayedPixmap();
    C_TRenderer2DQtSoft* widget = PaintingWidget();
    if (texture && widget) {
        // Nine-part images are never smooth-scaled.
        widget->SetSmooth(false);
        widget->DrawPixmap9(m_globalTransform, m_color, TargetRect(), GetDisplayedSource(), m_center, *texture);
    }
    EndDraw();
}

void C_TItemBitmapSprite9::DrawTo(C_TExportPainter& painter)
{
    const C_TTexture* texture = GetDisplayedPixmap();
    if (!m_shown || !texture) return;
    painter.DrawNinePatch(m_globalTransform, m_color, TargetRect(), GetDisplayedSource(), m_center, *texture);
}
