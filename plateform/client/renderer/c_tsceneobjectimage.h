#pragma once
#include "c_titembitmapsprite.h"
#include "c_tsceneobject.h"

#include <QRect>

class C_TBitMask;
class C_TResourceImage;
class C_TTexture;

// The scene object of a Sprite item: a bitmap, a rectangle of a bitmap or a nine-slice,
// through a bitmap sprite made by one of the three initialisers, with the highlight and
// private images beside the main one. The sprite holds one use of every texture and mask it
// shows. A 3-D iso object turns its face to the camera; a hidden full picture of this user's
// gives its texture back, and the item loads it again once the object is shown.
class C_TSceneObjectImage : public C_TSceneObject
{
public:
    C_TSceneObjectImage(C_TScene* scene, C_TItem* item);
    ~C_TSceneObjectImage() override;
    C_TItemBitmapSprite* GetBitmapSprite() const { return static_cast<C_TItemBitmapSprite*>(GetSprite()); }

    // ---- the initialisers
    using C_TSceneObject::Init;
    // The whole picture at w by h; false without texture or when a sprite exists already.
    bool Init(C_TTexture* texture, C_TBitMask* mask, int w, int h) override;
    // The rectangle (x, y, w, h) of a picture.
    bool InitRect(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h) override;
    // A nine-slice of the rectangle (x, y, w, h) with its four borders.
    bool InitNineSlice(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h, int left, int top,
                       int right, int bottom) override;
    void SetTileMode(bool on) override;

    // ---- base slots
    // The base's, then the 3-D iso face, the private face and the texture drop or reload.
    bool UpdateVisibility() override;
    // The sprite is hidden by the next UpdateVisibility, not at once; showing marks the
    // picture seen.
    void SetVisible(bool visible) override;
    bool ShowsPicture() const override { return true; }

    // A new picture for an object that has its sprite; logs an ERROR without one.
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, int w, int h) override;
    void SetSrcRect(int x, int y, int w, int h) override;
    void SetHighlightImage(C_TTexture* texture, C_TBitMask* mask) override;
    void SetHighLightSrcRect(int x, int y, int w, int h) override;
    void SetPrivateImage(C_TTexture* texture, C_TBitMask* mask) override;
    void SetPrivateSrcRect(int x, int y, int w, int h) override;
    // To the bitmap sprite, which must exist.
    void SetIndexedImage(C_TTexture* texture, C_TBitMask* mask, double x, double y, double width, double height,
                         int index) override;
    void SetHighlighted(bool on);
    // The sprite's anchor (the item's origin position).
    void SetOrigin(int x, int y) override;
    void SetAdjustToBitmap(bool on) override { m_adjustSizeToBitmap = on; }
    bool IsAdjustToBitmap() const { return m_adjustSizeToBitmap; }

protected:
    // The set-up every initialiser shares, on the sprite just made.
    bool SetupSprite(C_TTexture* texture, C_TBitMask* mask, int w, int h, int anchorX, int anchorY);
    void StoreZone(bool privateFace) override;
    // The item's picture when the resource manager counts it as this user's shared picture.
    C_TResourceImage* LocalSharedImage() const;
    // The 3-D iso angle and direction index of the shown sprite.
    void FaceTheCamera(C_TItemBitmapSprite* sprite);
    // A 3-D iso object's angle on screen, so that a resting one leaves nothing to repaint.
    double SpriteAngle() const override;
    // Upright on screen: minus the camera's and the parent's angles; false unless the object
    // is 3-D iso in a scene with a camera.
    bool IsoAngle(double& angle) const;

    bool m_adjustSizeToBitmap = false;
};
