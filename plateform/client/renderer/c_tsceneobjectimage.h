#pragma once
#include "c_titembitmapsprite.h"
#include "c_tsceneobject.h"

#include <QBitmap>
#include <QPixmap>
#include <QRect>

// The scene object of a Sprite item: an image in one of three forms. Until the scene engine
// is built nothing draws it: every SetImage is accepted (true), and the image is kept for
// the scene engine.
class C_TSceneObjectImage : public C_TSceneObject
{
public:
    enum ImageForm { NoImage = 0, WholeImage = 1, ParentRect = 2, FrameRect = 3 };

    C_TSceneObjectImage(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item)
    {
        SetSprite(new C_TItemBitmapSprite());
    }
    C_TItemBitmapSprite* GetBitmapSprite() const { return static_cast<C_TItemBitmapSprite*>(GetSprite()); }

    // The whole image at a reference size.
    bool SetImage(const QPixmap& pixmap, const QBitmap& mask, int w, int h)
    {
        m_pixmap = pixmap;
        m_mask = mask;
        m_imageForm = WholeImage;
        m_srcRect = QRect(0, 0, w, h);
        ++m_imageCount;
        return Accepted();
    }
    // A rectangle of a parent image.
    bool SetImage(const QPixmap& pixmap, const QBitmap& mask, const QRect& rect)
    {
        m_pixmap = pixmap;
        m_mask = mask;
        m_imageForm = ParentRect;
        m_srcRect = rect;
        ++m_imageCount;
        return Accepted();
    }
    // A rectangle with frame values.
    bool SetImage(const QPixmap& pixmap, const QBitmap& mask, const QRect& rect, int f0, int f1, int f2)
    {
        m_pixmap = pixmap;
        m_mask = mask;
        m_imageForm = FrameRect;
        m_srcRect = rect;
        m_frameValues[0] = f0;
        m_frameValues[1] = f1;
        m_frameValues[2] = f2;
        ++m_imageCount;
        return Accepted();
    }
    void SetSrcRect(const QRect& rect) { m_srcRect = rect; }
    void SetHighlightImage(const QPixmap& pixmap, const QBitmap& mask)
    {
        m_highlight = pixmap;
        m_highlightMask = mask;
    }
    void SetHighLightSrcRect(int x, int y, int w, int h) { m_highlightRect = QRect(x, y, w, h); }
    void SetDisplayOption(quint8 option) { m_displayOption = option; }

    QPixmap m_pixmap;
    QBitmap m_mask;
    int m_imageForm = NoImage;
    int m_imageCount = 0;
    QRect m_srcRect;
    int m_frameValues[3] = {0, 0, 0};
    QPixmap m_highlight;
    QBitmap m_highlightMask;
    QRect m_highlightRect;
    quint8 m_displayOption = 0;
    bool m_invalidated = false;

private:
    // Every image is accepted while nothing draws it.
    static bool Accepted();
};
