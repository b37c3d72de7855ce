#include "c_titembitmapsprite9.h"

void C_TItemBitmapSprite9::SetCenterRect(double x, double y, double width, double height)
{
    const QRectF center(x, y, width, height);
    if (center == m_center) return;
    m_center = center;
    m_appearanceDirty = true;
}

void C_TItemBitmapSprite9::SetBorders(double left, double top, double right, double bottom)
{
    SetCenterRect(left, top, m_source.width() - left - right, m_source.height() - top - bottom);
}

void C_TItemBitmapSprite9::Draw()
{
    if (!BeginDraw()) {
        EndDraw();
        return;
    }
    if (!m_shown) return;
    EndDraw();
}

void C_TItemBitmapSprite9::DrawTo(C_TExportPainter&) {}

void C_TItemBitmapSprite9::DrawForExport(C_TExportPainter& painter)
{
    if (!m_shown) return;
    DrawTo(painter);
    DrawChildrenForExport(painter);
}
