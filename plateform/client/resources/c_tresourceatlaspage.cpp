#include "c_tresourceatlaspage.h"

#include "c_tbitmask.h"
#include "c_tresourceatlastexture.h"
#include "c_ttexture.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {
// Best-fit score of a slot in a free rectangle that holds it: the smaller the leftover area
// (plus one on each axis, so an exact fit of one side still ranks), the better.
qint64 AtlasFitScore(const QSize& slot, const QRect& free)
{
    return qint64(free.height() - slot.height() + 1) * qint64(free.width() - slot.width() + 1);
}

bool AtlasHolds(const QRect& free, const QSize& slot)
{
    return free.width() >= slot.width() && free.height() >= slot.height();
}

// The picture with rounded corners: pixels outside a rounded rectangle over the whole picture
// become transparent. The shape is drawn without antialiasing, as a one-bit mask would be.
QImage AtlasRoundCorners(const QImage& image, int roundness)
{
    QImage shape(image.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(0, 0, image.width(), image.height()), roundness, roundness, Qt::RelativeSize);
    }
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, shape);
    return result;
}
} // namespace

C_TResourceAtlasPage::C_TResourceAtlasPage(C_TResourceManager* manager, int pageNumber)
    : C_TResourceImage(manager, TLocal), m_pageNumber(pageNumber)
{
    // One reference each, given back by the image's destructor.
    m_texture = new C_TTexture(kPageWidth, kPageHeight);
    m_texture->fill(Qt::transparent);
    m_texture->AddRef();
    m_bitMask = new C_TBitMask(kPageWidth, kPageHeight);
    m_bitMask->AddRef();
    SetSize(kPageWidth, kPageHeight);
}

C_TResourceAtlasPage::~C_TResourceAtlasPage()
{
    // The textures are their owners' to delete; they only lose their page.
    for (C_TResourceAtlasTexture* texture : m_textures)
        texture->Detach();
    m_textures.clear();
    m_freeRects.clear();
    // The image's destructor gives the texture and the mask back, once.
}

void C_TResourceAtlasPage::SetLevels(bool levels)
{
    m_levels = levels;
    SetReducedCopies(levels);
    if (levels) BuildReducedTextures();
}

bool C_TResourceAtlasPage::IsPadded(const QSize& image)
{
    return image.width() <= kMaxPaddedSize && image.height() <= kMaxPaddedSize;
}

QSize C_TResourceAtlasPage::GetSlotSize(const QSize& image)
{
    return IsPadded(image) ? image + QSize(2, 2) : image;
}

int C_TResourceAtlasPage::GetFitScore(const QSize& slot) const
{
    qint64 best = -1;
    for (const QRect& free : m_freeRects)
    {
        if (!AtlasHolds(free, slot)) continue;
        const qint64 score = AtlasFitScore(slot, free);
        if (best < 0 || score < best) best = score;
    }
    // Areas of one page stay far below the int range.
    return int(best);
}

int C_TResourceAtlasPage::GetFitScore(const QString& path) const
{
    const QSize size = QImageReader(path).size();
    if (!size.isValid() || size.isEmpty()) return -1;
    return GetFitScore(GetSlotSize(size));
}

bool C_TResourceAtlasPage::TakeFreeRect(const QSize& slot, QRect& taken)
{
    int bestIndex = -1;
    qint64 best = -1;
    for (int i = 0; i < m_freeRects.size(); ++i)
    {
        const QRect& free = m_freeRects[i];
        if (!AtlasHolds(free, slot)) continue;
        const qint64 score = AtlasFitScore(slot, free);
        if (best < 0 || score < best)
        {
            best = score;
            bestIndex = i;
        }
    }
    if (bestIndex < 0) return false;
    const QRect free = m_freeRects.takeAt(bestIndex);
    if (free.width() - slot.width() >= kMinFreeSize)
        AddFreeRect(QRect(free.x() + slot.width(), free.y(), free.width() - slot.width(), slot.height()));
    if (free.height() - slot.height() >= kMinFreeSize)
        AddFreeRect(QRect(free.x(), free.y() + slot.height(), free.width(), free.height() - slot.height()));
    taken = QRect(free.topLeft(), slot);
    return true;
}

void C_TResourceAtlasPage::AddFreeRect(const QRect& rect)
{
    m_freeRects.append(rect);
}

bool C_TResourceAtlasPage::TakeShelfSlot(const QSize& slot, QPoint& at)
{
    const int sw = slot.width(), sh = slot.height();
    if (kPageWidth - m_cursorX < sw || kPageHeight < m_rowTop + sh)
    {
        if (m_rowBottom + sh >= kPageHeight || sw > kPageWidth) return false;
        // A new row under the current one; what the current row leaves on its right is a hole
        // (none when the row is full to the page's edge).
        if (m_cursorX < kPageWidth && m_rowBottom > m_rowTop)
            AddFreeRect(QRect(m_cursorX, m_rowTop, kPageWidth - m_cursorX, m_rowBottom - m_rowTop));
        at = QPoint(0, m_rowBottom);
        m_cursorX = sw;
        m_rowTop = m_rowBottom;
        m_rowBottom = m_rowTop + sh;
        return true;
    }
    at = QPoint(m_cursorX, m_rowTop);
    const int rowHeight = m_rowBottom - m_rowTop;
    if (rowHeight - sh >= kMinFreeSize) AddFreeRect(QRect(m_cursorX, m_rowTop + sh, sw, rowHeight - sh));
    const int oldCursorX = m_cursorX;
    m_cursorX += sw;
    if (m_rowTop + sh < m_rowBottom) return true;
    // The row grows to this slot's height: the strip under the row's earlier slots is a hole.
    const int oldRowBottom = m_rowBottom;
    const int gap = m_rowTop + sh - oldRowBottom - 1;
    m_rowBottom = m_rowTop + sh;
    if (gap >= kMinFreeSize && oldCursorX > 0) AddFreeRect(QRect(0, oldRowBottom, oldCursorX - 1, gap));
    return true;
}

C_TResourceAtlasTexture* C_TResourceAtlasPage::AddImage(const QImage& source, const QString& name, bool mask,
                                                        int roundness)
{
    if (source.isNull()) return nullptr;
    const int w = source.width(), h = source.height();
    const QSize slot = GetSlotSize(source.size());
    if (slot.width() > kPageWidth || slot.height() > kPageHeight) return nullptr;
    QRect place;
    if (!TakeFreeRect(slot, place))
    {
        QPoint at;
        if (!TakeShelfSlot(slot, at)) return nullptr;
        place = QRect(at, slot);
    }

    QImage image = source;
    const int rounding = std::min({roundness, w / 2, h / 2});
    if (rounding > 0) image = AtlasRoundCorners(source, rounding);

    const bool padded = IsPadded(source.size());
    const QPoint position = padded ? place.topLeft() + QPoint(1, 1) : place.topLeft();
    auto* texture = new C_TResourceAtlasTexture(GetManager(), this, name, w, h, position.x(), position.y(), padded);
    // Without the flag the texture has no mask at all, rather than the page's empty cells.
    texture->SetNoMask(!mask);
    DrawTexture(*texture, image);
    if (mask) UpdateBitMask(position.x(), position.y(), w, h);
    UpdateReducedCopies(place);
    m_textures.append(texture);
    m_changed = true;
    return texture;
}

C_TResourceAtlasTexture* C_TResourceAtlasPage::AddImageFile(const QString& path, bool mask, int roundness)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // Checked before decoding: the header alone may claim gigabytes.
    if (!size.isValid()) return nullptr;
    const QSize slot = GetSlotSize(size);
    if (slot.width() > kPageWidth || slot.height() > kPageHeight) return nullptr;
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    return AddImage(image, path, mask, roundness);
}

void C_TResourceAtlasPage::DrawTexture(const C_TResourceAtlasTexture& texture, const QImage& image)
{
    C_TTexture* target = m_texture;
    if (!target || image.isNull()) return;
    const int x = texture.GetPageX(), y = texture.GetPageY();
    const int w = image.width(), h = image.height();
    QPainter painter(target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, image);
    if (!texture.IsPadded()) return;
    // The border repeats the edge pixels, so that sampling at the image's edge never reads
    // its neighbour in the page.
    painter.drawImage(x, y - 1, image, 0, 0, w, 1);
    painter.drawImage(x, y + h, image, 0, h - 1, w, 1);
    painter.drawImage(x - 1, y, image, 0, 0, 1, h);
    painter.drawImage(x + w, y, image, w - 1, 0, 1, h);
    painter.drawImage(x - 1, y - 1, image, 0, 0, 1, 1);
    painter.drawImage(x + w, y - 1, image, w - 1, 0, 1, 1);
    painter.drawImage(x - 1, y + h, image, 0, h - 1, 1, 1);
    painter.drawImage(x + w, y + h, image, w - 1, h - 1, 1, 1);
}

void C_TResourceAtlasPage::UpdateReducedCopies(const QRect& slot)
{
    if (!m_texture || !m_texture->HasReducedCopies()) return;
    // The copies were made from the page when it was empty: the slot's part of each is drawn
    // again from the page, or small drawing scales would show nothing of the new image.
    for (int i = 0; i < C_TTexture::kReducedCopies; ++i)
    {
        C_TTexture* copy = m_texture->GetReducedTexture(i);
        if (!copy || copy->isNull()) continue;
        const qreal sx = qreal(copy->width()) / m_texture->width(), sy = qreal(copy->height()) / m_texture->height();
        const QRect target = QRectF(slot.x() * sx, slot.y() * sy, slot.width() * sx, slot.height() * sy)
                                 .toAlignedRect()
                                 .intersected(copy->rect());
        const QRectF source(target.x() / sx, target.y() / sy, target.width() / sx, target.height() / sy);
        QPainter painter(copy);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawPixmap(QRectF(target), *m_texture, source);
    }
}

C_TResourceAtlasTexture* C_TResourceAtlasPage::FindTexture(const QString& name) const
{
    for (C_TResourceAtlasTexture* texture : m_textures)
        if (texture->GetName() == name) return texture;
    return nullptr;
}

void C_TResourceAtlasPage::Forget(C_TResourceAtlasTexture* texture)
{
    m_textures.removeOne(texture);
}
