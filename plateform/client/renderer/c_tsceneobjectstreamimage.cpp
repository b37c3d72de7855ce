/*
 * Gives an image object a bitmap-stream sprite at construction, then passes the stream's changed
 * areas on to that sprite and marks its appearance dirty; a list that arrives without a sprite is
 * dropped.
 */
#include "c_tsceneobjectstreamimage.h"

#include "c_titembitmapstreamsprite.h"

C_TSceneObjectStreamImage::C_TSceneObjectStreamImage(C_TScene* scene, C_TItem* item) : C_TSceneObjectImage(scene, item)
{
    m_adjustSizeToBitmap = false;
    OnInit();
    AdoptSprite(new C_TItemBitmapStreamSprite());
}

C_TItemBitmapStreamSprite* C_TSceneObjectStreamImage::GetStreamSprite() const
{
    return static_cast<C_TItemBitmapStreamSprite*>(GetSprite());
}

void C_TSceneObjectStreamImage::SetStreamList(const QList<QRect>& areas)
{
    C_TItemBitmapStreamSprite* sprite = GetStreamSprite();
    if (!sprite) return;
    sprite->AddChangedAreas(areas);
    sprite->SetAppearanceDirty();
}
