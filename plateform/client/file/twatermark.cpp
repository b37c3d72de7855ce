/*
 * Paints a text over a copy of a picture, so the source stays as it was. The text is measured at a
 * trial font size and scaled to the diagonal, then the painter's origin moves to the centre and
 * its axes turn to follow that diagonal.
 */
#include "twatermark.h"

#include "c_tcalltrace.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QImage DrawWatermark(const QString& text, const QImage& picture)
{
    TTRACE(QStringLiteral("DrawWatermark(%1)").arg(text));
    // Indexed and monochrome pictures cannot be painted on; the copy takes a format that can.
    QImage copy = picture.format() == QImage::Format_Invalid || picture.format() == QImage::Format_Mono
                          || picture.format() == QImage::Format_MonoLSB || picture.format() == QImage::Format_Indexed8
                      ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      : picture.copy();
    if (text.isEmpty() || copy.isNull()) return copy;

    const double width = copy.width();
    const double height = copy.height();
    const double diagonal = std::hypot(width, height);
    QFont font;
    font.setBold(true);
    font.setPixelSize(100);
    // The text spans about 80 % of the diagonal, whatever its length.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Text width grows roughly in step with the pixel size. A 300 × 400 picture has a diagonal of
    // 500, so a text 800 wide at size 100 gets 100 * 0.8 * 500 / 800 = 50. The lower bound of 1 is
    // needed because Qt refuses a pixel size of 0.
    if (textWidth > 0) font.setPixelSize(qMax(1, int(100 * 0.8 * diagonal / textWidth)));

    QPainter painter(&copy);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(128, 128, 128, 110));
    painter.translate(width / 2, height / 2);
    // Positive angles turn clockwise in Qt, so the minus sign makes the text rise to the right; a
    // square picture gives -45 degrees.
    painter.rotate(-std::atan2(height, width) * 180.0 / M_PI);
    const QFontMetricsF metrics(font);
    const QRectF box(-diagonal / 2, -metrics.height() / 2, diagonal, metrics.height());
    painter.drawText(box, Qt::AlignCenter, text);
    painter.end();
    return copy;
}
