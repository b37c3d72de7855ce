#pragma once
#include "c_titemsprite.h"

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QRectF>

class C_TBitMask;
class C_TTexture;

// The sprite of an image or stream object: its private image and the nine 3-D views. It
// holds one reference to each texture and mask it keeps and gives them back through the
// resource manager's ReleaseTexture when they are replaced or the sprite goes.
class C_TItemBitmapSprite : public C_TItemSprite
{
public:
    struct S_TView
    {
        C_TTexture* texture = nullptr;  // one reference held
        C_TBitMask* mask = nullptr;     // one reference held
        QRect rect;
    };

    C_TItemBitmapSprite() = default;
    ~C_TItemBitmapSprite() override;
    C_TItemBitmapSprite(const C_TItemBitmapSprite&) = delete;
    C_TItemBitmapSprite& operator=(const C_TItemBitmapSprite&) = delete;

    void SetPrivateImage(C_TTexture* texture);
    C_TTexture* GetPrivateImage() const { return m_privateImage; }
    void SetPrivateSrcRect(int x, int y, int w, int h) { m_privateSrcRect = QRect(x, y, w, h); }
    // View i (0 to 8) of a 3-D iso object.
    void SetView(int index, C_TTexture* texture, C_TBitMask* mask, const QRect& rect);
    const S_TView& GetView(int index) const { return m_views[index]; }
    // The picture in effect (the private image if shown, else the highlight if shown, else
    // the indexed image, else the main image), or null. Until the scene engine is built it is
    // the picture put in m_displayed.
    const QPixmap* GetDisplayedPixmap() const { return m_displayed.isNull() ? nullptr : &m_displayed; }
    // The displayed picture's ready mark: it can be drawn now.
    bool IsDisplayedPixmapReady() const { return !m_displayed.isNull() && m_displayedReady; }
    // The part of the picture the sprite shows.
    void setSrcRect(double x, double y, double w, double h) { m_srcRect = QRectF(x, y, w, h); }
    QRectF GetSrcRect() const { return m_srcRect; }

    // One reference fewer on each given, through the live resource manager.
    static void GiveBack(C_TTexture* texture, C_TBitMask* mask);

    QRect m_privateSrcRect;
    int m_viewCount = 0;  // views handed over
    // A stream sprite's changed rectangles.
    QList<QRect> m_frames;
    bool m_framesChanged = false;
    QPixmap m_displayed;
    bool m_displayedReady = false;
    QRectF m_srcRect;

private:
    C_TTexture* m_privateImage = nullptr;  // one reference held
    S_TView m_views[9];
};
