#pragma once
#include "c_tsceneobjectimage.h"

#include <QList>
#include <QRect>

class C_TItemBitmapStreamSprite;

// The scene object of a SpriteStream item: the frames of an image or video stream through a
// bitmap-stream sprite made at construction (so Init refuses a second one). The texture
// arrives through SetImage, and for image streams the changed areas through SetStreamList.
class C_TSceneObjectStreamImage : public C_TSceneObjectImage
{
public:
    C_TSceneObjectStreamImage(C_TScene* scene, C_TItem* item);
    C_TItemBitmapStreamSprite* GetStreamSprite() const;
    bool ShowsStream() const override { return true; }
    // The changed areas of the stream's frame, from the stream resource.
    void SetStreamList(const QList<QRect>& areas) override;
};
