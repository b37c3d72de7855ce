#pragma once
#include "c_titembitmapsprite.h"
#include "c_tsceneobject.h"

#include <QRect>

class C_TBitMask;
class C_TTexture;

// The scene object of a Sprite item: a bitmap, a rectangle of a bitmap or a nine-slice,
// through a bitmap sprite made by one of the three initialisers, with the highlight and
// private images beside the main one. The sprite holds one use of every texture and mask it
// shows.
class C_TSceneObjectImage : public C_TSceneObject
{
public:
    C_TSceneObjectImage(C_TScene* scene, C_TItem* item);
    ~C_TSceneObjectImage() override;
    C_TItemBitmapSprite* GetBitmapSprite() const { return static_cast<C_TItemBitmapSprite*>(GetSprite()); }

    // ---- virtual operations added after the base slots
    // The whole picture at w by h; false without texture or when a sprite exists already.
    virtual bool Init(C_TTexture* texture, C_TBitMask* mask, int w, int h);
    // The rectangle (x, y, w, h) of a picture.
    virtual bool InitRect(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h);
    // A nine-slice of the rectangle (x, y, w, h) with its four borders.
    virtual bool InitNineSlice(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h, int left, int top,
                               int right, int bottom);
    virtual void SetTileMode(bool on);

    // A new picture for an object that has its sprite; logs an ERROR without one.
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, int w, int h);
    void SetSrcRect(int x, int y, int w, int h);
    void SetHighlightImage(C_TTexture* texture, C_TBitMask* mask);
    void SetHighLightSrcRect(int x, int y, int w, int h);
    void SetPrivateImage(C_TTexture* texture, C_TBitMask* mask);
    void SetPrivateSrcRect(int x, int y, int w, int h);
    void SetHighlighted(bool on);
    // The sprite's anchor (the item's origin position).
    void SetOrigin(int x, int y);
    void SetAdjustToBitmap(bool on) { m_adjustSizeToBitmap = m_adjustToBitmap = on; }
    bool IsAdjustToBitmap() const { return m_adjustSizeToBitmap; }

    // old item-layer fields: go once the callers move
    // The forms of SetImage from before the initialisers: a fresh object gets its sprite
    // through InitRect or InitNineSlice, one with a sprite a new picture and source.
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, const QRect& rect);
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, const QRect& rect, int border1, int border2, int border3,
                  int border4);
    void SetDisplayOption(quint8 option) { SetTileMode(option != 0); }
    enum ImageForm { NoImage = 0, WholeImage = 1, ParentRect = 2, NineSlice = 3 };
    int m_imageForm = NoImage;
    // The sprite's main texture and mask.
    C_TTexture* GetTexture() const;
    C_TBitMask* GetMask() const;

protected:
    // The set-up every initialiser shares, on the sprite just made.
    bool SetupSprite(C_TTexture* texture, C_TBitMask* mask, int w, int h, int anchorX, int anchorY);
    void StoreZone(bool privateFace) override;

    bool m_adjustSizeToBitmap = false;
};
