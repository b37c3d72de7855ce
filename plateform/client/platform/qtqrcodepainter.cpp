/*
 * Scales a QR symbol to a requested pixel size and draws it as filled rectangles. ToImage first
 * fixes the pixel position of every module boundary, then fills the background, and last walks
 * each row and paints its dark runs between those boundaries.
 */
#include "qtqrcodepainter.h"

#include "qtqrcode.h"

#include <QPainter>
#include <QVector>
#include <QtMath>

QtQrCodePainter::QtQrCodePainter(qreal margin, const QBrush& background, const QBrush& foreground)
    : m_margin(margin), m_background(background), m_foreground(foreground)
{
}

QImage QtQrCodePainter::ToImage(const QtQrCode& code, int size) const
{
    // Written as a negated comparison so that a NaN margin is refused too.
    if (code.IsNull() || size < 1 || !(m_margin >= 0)) return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return QImage();
    const int modules = code.GetWidth();
    // The margin counts on both sides: 21 modules with a margin of 4 in 290 pixels give 290 / 29 =
    // 10 pixels each.
    const qreal moduleSize = size / (modules + 2 * m_margin);
    // Pixel edge of every module boundary, rounded once, so neighbouring modules neither
    // overlap nor leave a seam.
    QVector<int> edge(modules + 1);
    for (int i = 0; i <= modules; ++i)
        edge[i] = qRound((m_margin + i) * moduleSize);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(0, 0, size, size), m_background);
    for (int y = 0; y < modules; ++y)
    {
        const int height = edge[y + 1] - edge[y];
        // Below one pixel per module, two boundaries can round to the same pixel and leave nothing
        // to paint.
        if (height <= 0) continue;
        // Runs of dark modules along the row go in one rectangle.
        int x = 0;
        while (x < modules)
        {
            if (!code.IsDark(x, y))
            {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < modules && code.IsDark(end, y))
                ++end;
            if (edge[end] > edge[x]) painter.fillRect(QRect(edge[x], edge[y], edge[end] - edge[x], height), m_foreground);
            x = end;
        }
    }
    painter.end();
    return image;
}
