#pragma once
#include "c_titemsprite.h"

#include <QBitmap>
#include <QPixmap>
#include <QRect>
#include <QRectF>

// The sprite of an image or stream object: its private image and the nine 3-D views.
class C_TItemBitmapSprite : public C_TItemSprite
{
public:
    struct S_TView
    {
        QPixmap pixmap;
        QBitmap mask;
        QRect rect;
    };

    void SetPrivateSrcRect(int x, int y, int w, int h) { m_privateSrcRect = QRect(x, y, w, h); }
    // The picture in effect (the private image if shown, else the highlight if shown, else
    // the indexed image, else the main image), or null. Until the scene engine is built it is
    // the picture put in m_displayed.
    const QPixmap* GetDisplayedPixmap() const { return m_displayed.isNull() ? nullptr : &m_displayed; }
    // The displayed picture's ready mark: it can be drawn now.
    bool IsDisplayedPixmapReady() const { return !m_displayed.isNull() && m_displayedReady; }
    // The part of the picture the sprite shows.
    void setSrcRect(double x, double y, double w, double h) { m_srcRect = QRectF(x, y, w, h); }
    QRectF GetSrcRect() const { return m_srcRect; }

    QPixmap m_privateImage;
    QRect m_privateSrcRect;
    S_TView m_views[9];
    int m_viewCount = 0;  // views handed over
    // A stream sprite's frame list.
    QList<QRect> m_frames;
    bool m_framesChanged = false;
    QPixmap m_displayed;
    bool m_displayedReady = false;
    QRectF m_srcRect;
};
