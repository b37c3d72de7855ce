#pragma once
#include "c_titemsprite.h"

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QRectF>

class C_TBitMask;
class C_TRenderer2DQtSoft;
class C_TTexture;

// The sprite of an image: a main image and ten slots (0 to 7 indexed images of a 3-D iso
// object, 8 the highlight, 9 the private image), each with an optional bit mask for
// pixel-exact hits, stretched or tiled over the sprite's rectangle. It holds one use of every
// texture and mask it stores and hands them back through the resource manager's
// ReleaseTexture when they are replaced or the sprite goes.
class C_TItemBitmapSprite : public C_TItemSprite
{
public:
    static constexpr int kSlotCount = 10;
    static constexpr int kIndexedSlots = 8;
    static constexpr int kHighlightSlot = 8;
    static constexpr int kPrivateSlot = 9;

    C_TItemBitmapSprite();
    ~C_TItemBitmapSprite() override;

    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;
    void DrawForExport(C_TExportPainter& painter) override;
    bool HitTestShape(int x, int y, int tolerance) override;

    // The displayed image: private, else highlight, else the indexed one, else the main one.
    C_TTexture* GetDisplayedPixmap() const;
    QRectF GetDisplayedSource() const;
    C_TBitMask* GetDisplayedBitMask() const;

    void SetImage(C_TTexture* texture, C_TBitMask* mask);
    void SetHighlightImage(C_TTexture* texture, C_TBitMask* mask);
    void SetPrivateImage(C_TTexture* texture, C_TBitMask* mask);
    void SetIndexedImage(C_TTexture* texture, C_TBitMask* mask, double x, double y, double width, double height,
                         int index);
    void SetImageIndex(int index);
    void ShowHighlight(bool on);
    void ShowPrivate(bool on);
    void setSrcRect(double x, double y, double width, double height);
    void SetHighLightSrcRect(double x, double y, double width, double height);
    void SetPrivateSrcRect(double x, double y, double width, double height);

    C_TTexture* GetImage() const { return m_texture; }
    C_TBitMask* GetBitMask() const { return m_mask; }
    QRectF GetSource() const { return m_source; }
    // Slot 0 to 9, or null.
    C_TTexture* GetSlotImage(int slot) const;
    C_TBitMask* GetSlotBitMask(int slot) const;
    QRectF GetSlotSource(int slot) const;
    C_TTexture* GetHighlightImage() const { return m_slots[kHighlightSlot]; }
    C_TTexture* GetPrivateImage() const { return m_slots[kPrivateSlot]; }
    bool IsHighlightShown() const { return m_highlightShown; }
    bool IsPrivateShown() const { return m_privateShown; }
    int GetImageIndex() const { return m_imageIndex; }

    // One use fewer on each given, through the live resource manager.
    static void GiveBack(C_TTexture* texture, C_TBitMask* mask);

protected:
    // The renderer widget while it paints a frame, else null.
    static C_TRenderer2DQtSoft* PaintingWidget();
    // The slot the displayed image comes from: -1 for the main image.
    int DisplayedSlot() const;
    // The target rectangle (-w/2, -h/2, w, h).
    QRectF TargetRect() const { return LocalRect(); }
    // Replaces a held texture and mask, keeping one use of each new one.
    static void Replace(C_TTexture*& heldTexture, C_TBitMask*& heldMask, C_TTexture* texture, C_TBitMask* mask);
    // The three source setters: false when nothing is displayed.
    bool SetSourceOf(QRectF& source, double x, double y, double width, double height);

    C_TTexture* m_texture = nullptr;  // one use held
    C_TTexture* m_slots[kSlotCount] = {};  // one use held each
    C_TBitMask* m_mask = nullptr;  // one use held
    C_TBitMask* m_slotMasks[kSlotCount] = {};  // one use held each
    QRectF m_source;
    QRectF m_slotSources[kSlotCount];
    bool m_highlightShown = false;
    bool m_privateShown = false;
    int m_imageIndex = 0;

public:
};
