#pragma once
#include "c_tresourceimage.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class C_TResourceAtlasTexture;

// One 4096 × 4096 texture shared by many small images. Images go best-fit into the holes
// left so far, else onto shelf rows from the top; nothing is ever taken out again.
// The page holds one reference to its texture and one to its bit mask and gives both back
// through the resource manager when it is deleted.
class C_TResourceAtlasPage : public C_TResourceImage
{
public:
    static constexpr int kPageWidth = 4096;
    static constexpr int kPageHeight = 4096;
    // Images up to this size get a one-pixel border copied from their edges.
    static constexpr int kMaxPaddedSize = kPageWidth - 2;
    // Holes narrower or lower than this are not kept.
    static constexpr int kMinFreeSize = 8;

    C_TResourceAtlasPage(C_TResourceManager* manager, int pageNumber);
    ~C_TResourceAtlasPage() override;

    int GetPageNumber() const { return m_pageNumber; }
    // Whether the page's texture has reduced copies; pages are grouped by it.
    bool GetLevels() const { return m_levels; }
    // Sets the flag and, when on, makes the texture's reduced copies.
    void SetLevels(bool levels);

    // Places the image and draws it; none when the page has no room left for it. A roundness
    // above 0 cuts rounded corners (percent of half the width and of half the height, at most
    // the smaller half of the image in pixels). With `mask`, the page's bit mask learns the
    // image's opaque pixels.
    C_TResourceAtlasTexture* AddImage(const QImage& image, const QString& name, bool mask, int roundness);
    // Loads the file (its size read first, so an oversized picture is never decoded) and adds
    // it under its path.
    C_TResourceAtlasTexture* AddImageFile(const QString& path, bool mask, int roundness);

    // The best-fit score of the image's slot over the free rectangles: the lowest, or -1 when
    // none holds it or the file gives no size.
    int GetFitScore(const QString& path) const;
    int GetFitScore(const QSize& slot) const;
    // Takes the best-fitting free rectangle for the slot (the first of equal scores) and puts
    // back the parts right of and below the slot that are wide and high enough to keep.
    bool TakeFreeRect(const QSize& slot, QRect& taken);
    void AddFreeRect(const QRect& rect);
    // Paints the image at the texture's place, and its border when padded.
    void DrawTexture(const C_TResourceAtlasTexture& texture, const QImage& image);

    C_TResourceAtlasTexture* FindTexture(const QString& name) const;
    const QList<QRect>& GetFreeRects() const { return m_freeRects; }
    const QList<C_TResourceAtlasTexture*>& GetTextures() const { return m_textures; }

    // The slot an image of this size takes, its border included.
    static QSize GetSlotSize(const QSize& image);
    static bool IsPadded(const QSize& image);

private:
    friend class C_TResourceAtlasTexture;
    bool TakeShelfSlot(const QSize& slot, QPoint& at);
    void UpdateReducedCopies(const QRect& slot);
    void Forget(C_TResourceAtlasTexture* texture);

    int m_pageNumber;
    bool m_levels = false;
    // Shelf cursor: x of the next slot in the current row, and the row's top and bottom.
    int m_cursorX = 0;
    int m_rowTop = 0;
    int m_rowBottom = 0;
    QList<QRect> m_freeRects;                  // in insertion order
    QList<C_TResourceAtlasTexture*> m_textures; // not owned, in insertion order
};
