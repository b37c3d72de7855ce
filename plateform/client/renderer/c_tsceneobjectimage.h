#pragma once
#include "c_titembitmapsprite.h"
#include "c_tsceneobject.h"

#include <QRect>

class C_TBitMask;
class C_TTexture;

// The scene object of a Sprite item: an image in one of three forms. Until the scene engine
// is built nothing draws it: every SetImage is accepted (true), and the image is kept for
// the scene engine. It holds one reference to each texture and mask it keeps and gives them
// back through the resource manager's ReleaseTexture when they are replaced or the object
// goes.
class C_TSceneObjectImage : public C_TSceneObject
{
public:
    enum ImageForm { NoImage = 0, WholeImage = 1, ParentRect = 2, NineSlice = 3 };

    C_TSceneObjectImage(C_TScene* scene, C_TItem* item);
    ~C_TSceneObjectImage() override;
    C_TItemBitmapSprite* GetBitmapSprite() const { return static_cast<C_TItemBitmapSprite*>(GetSprite()); }

    // The whole image at a reference size.
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, int w, int h);
    // A rectangle of a parent image.
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, const QRect& rect);
    // A nine-sliced rectangle with its four borders.
    bool SetImage(C_TTexture* texture, C_TBitMask* mask, const QRect& rect, int border1, int border2, int border3,
                  int border4);
    void SetSrcRect(const QRect& rect) { m_srcRect = rect; }
    void SetHighlightImage(C_TTexture* texture, C_TBitMask* mask);
    void SetHighLightSrcRect(int x, int y, int w, int h) { m_highlightRect = QRect(x, y, w, h); }
    void SetDisplayOption(quint8 option) { m_displayOption = option; }

    C_TTexture* GetTexture() const { return m_texture; }
    C_TBitMask* GetMask() const { return m_mask; }
    C_TTexture* GetHighlightTexture() const { return m_highlight; }
    C_TBitMask* GetHighlightMask() const { return m_highlightMask; }

    int m_imageForm = NoImage;
    int m_imageCount = 0;
    QRect m_srcRect;
    int m_borders[4] = {0, 0, 0, 0};
    QRect m_highlightRect;
    quint8 m_displayOption = 0;
    bool m_invalidated = false;

private:
    // Keeps the new texture and mask (one reference each), gives the old ones back.
    void Keep(C_TTexture* texture, C_TBitMask* mask);
    // Every image is accepted while nothing draws it.
    static bool Accepted();

    C_TTexture* m_texture = nullptr;        // one reference held
    C_TBitMask* m_mask = nullptr;           // one reference held
    C_TTexture* m_highlight = nullptr;      // one reference held
    C_TBitMask* m_highlightMask = nullptr;  // one reference held
};
