/*
 * Paints nothing, yet Draw still clears the update flags, and export goes on to the children while
 * the sprite is shown.
 */
#include "c_titemdummysprite.h"

C_TItemDummySprite::C_TItemDummySprite()
{
    InitPoints(4);
    m_type = kTypeDummy;
}

void C_TItemDummySprite::Draw()
{
    m_geometryDirty = false;
    m_appearanceDirty = false;
    m_settled = false;
    m_rectUpdated = false;
}

void C_TItemDummySprite::DrawTo(C_TExportPainter&) {}

void C_TItemDummySprite::DrawForExport(C_TExportPainter& painter)
{
    if (IsShown()) DrawChildrenForExport(painter);
}
