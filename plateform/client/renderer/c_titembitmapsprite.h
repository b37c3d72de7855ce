#pragma once
#include "c_titemsprite.h"

#include <QBitmap>
#include <QPixmap>
#include <QRect>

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

    QPixmap m_privateImage;
    QRect m_privateSrcRect;
    S_TView m_views[9];
    int m_viewCount = 0;  // views handed over
    // A stream sprite's frame list.
    QList<QRect> m_frames;
    bool m_framesChanged = false;
};
