#include "c_tbitmask.h"

#include "tinstancecounters.h"
#include "tlog.h"

#include <QImage>
#include <QPixmap>

namespace {
const QString kBitMaskCounterName = QStringLiteral("C_TBitMask");

// The picture as 32-bit pixels (alpha in the fourth byte when it has an alpha channel);
// other depths are converted first, so every pixel is read as 4 bytes.
QImage MaskPixels32(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage();
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}
}  // namespace

C_TBitMask::C_TBitMask(int width, int height)
    : m_width(qMax(width, 0))
    , m_height(qMax(height, 0))
    , m_wordCount(int(qint64((m_width + 1) / 2) * qint64((m_height + 1) / 2) / 32 + 1))
    , m_bits(new quint32[size_t(m_wordCount)]())
{
    CountInstanceCreated(kBitMaskCounterName);
}

C_TBitMask::~C_TBitMask()
{
    delete[] m_bits;
    CountInstanceDeleted(kBitMaskCounterName);
}

int C_TBitMask::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int C_TBitMask::Release()
{
    return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

int C_TBitMask::GetRefCount() const
{
    return m_refCount.load(std::memory_order_acquire);
}

C_TBitMask* C_TBitMask::FromAlphaMask(const QPixmap* pixmap)
{
    if (!pixmap) return nullptr;
    C_TBitMask* mask = new C_TBitMask(pixmap->width(), pixmap->height());
    mask->AddRef();
    mask->FromAlphaMask(*pixmap, 0, 0, pixmap->width(), pixmap->height());
    return mask;
}

void C_TBitMask::FromAlphaMask(const QPixmap& pixmap, int x, int y, int width, int height)
{
    if (pixmap.isNull() || width <= 0 || height <= 0) return;
    const QImage image = MaskPixels32(pixmap);
    const bool alpha = image.hasAlphaChannel();
    const uchar* data = image.constBits();
    const qint64 bytesPerLine = image.bytesPerLine();
    const qint64 cellsPerRow = (m_width + 1) / 2;
    const qint64 bitCount = qint64(m_wordCount) * 32;
    const qint64 firstRow = qMax(y, 0) / 2;
    const qint64 lastRow = (qint64(y) + height + 1) / 2;
    const qint64 firstColumn = qMax(x, 0) / 2;
    const qint64 lastColumn = (qint64(x) + width + 1) / 2;
    // The columns whose sampled pixel lies in the picture and whose bit in the mask's row;
    // a cell beyond them is never read from a neighbouring row.
    const qint64 columns = qMin(lastColumn, qMin(cellsPerRow, (qint64(image.width()) + 1) / 2));
    for (qint64 r = firstRow; r < lastRow; ++r) {
        const qint64 rowBit = r * cellsPerRow;
        const qint64 end = 2 * r < image.height() ? qMin(columns, bitCount - rowBit) : firstColumn;
        const uchar* row = data + 2 * r * bytesPerLine;
        if (alpha) {
            for (qint64 c = firstColumn; c < end; ++c)
                if (row[c * 8 + 3] > 20) m_bits[(rowBit + c) >> 5] |= 1u << ((rowBit + c) & 31);
        } else {
            for (qint64 c = firstColumn; c < end; ++c) {
                const uchar* p = row + c * 8;
                // Magenta (255, 0, 255) in either byte order is the transparent colour.
                if (!(p[0] == 255 && p[1] == 0 && p[2] == 255)) m_bits[(rowBit + c) >> 5] |= 1u << ((rowBit + c) & 31);
            }
        }
        // The rest of the row stays clear.
        if (end < lastColumn) TLOG_ERROR(QStringLiteral("C_TBitMask::FromAlphaMask() out of bound"));
    }
}

bool C_TBitMask::Test(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    const qint64 bit = qint64(x / 2) + qint64(y / 2) * ((m_width + 1) / 2);
    if (bit >= qint64(m_wordCount) * 32) return false;
    return (m_bits[bit >> 5] >> (bit & 31)) & 1u;
}
