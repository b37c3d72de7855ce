#include "c_titembitmapstreamsprite.h"

#include "c_ttexture.h"

C_TItemBitmapStreamSprite::C_TItemBitmapStreamSprite()
{
    m_type = kTypeBitmapStream;
}

C_TItemBitmapStreamSprite::~C_TItemBitmapStreamSprite() = default;

void C_TItemBitmapStreamSprite::AddChangedAreas(const QList<QRect>& areas)
{
    m_changedAreas += areas;
}

void C_TItemBitmapStreamSprite::InvalidateRect()
{
    if (const C_TTexture* texture = GetDisplayedPixmap()) {
        if (texture->width() > 0 && texture->height() > 0) {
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
        m_changedAreas.clear();
        return;
    }
    if (!m_shown) return;
    m_changedAreas.clear();
    EndDraw();
}

void C_TItemBitmapStreamSprite::DrawTo(C_TExportPainter&) {}

void C_TItemBitmapStreamSprite::DrawForExport(C_TExportPainter& painter)
{
    if (!m_shown) return;
    DrawTo(painter);
    DrawChildrenForExport(painter);
}
