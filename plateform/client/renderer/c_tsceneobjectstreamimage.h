#pragma once
#include "c_tsceneobjectimage.h"

#include <QList>
#include <QRect>

// The scene object of a SpriteStream item: the frames of an image or video stream through a
// bitmap-stream sprite made at construction. The texture arrives through SetImage.
class C_TSceneObjectStreamImage : public C_TSceneObjectImage
{
public:
    C_TSceneObjectStreamImage(C_TScene* scene, C_TItem* item) : C_TSceneObjectImage(scene, item) {}
    // The changed areas of the stream's frame, repainted at the next frame.
    void SetStreamList(const QList<QRect>& areas)
    {
        if (!GetBitmapSprite()) return;
        GetBitmapSprite()->m_frames = areas;
        GetBitmapSprite()->m_framesChanged = true;
    }

    // old item-layer fields: go once the callers move
    void Invalidate() override { m_invalidated = true; }
};
