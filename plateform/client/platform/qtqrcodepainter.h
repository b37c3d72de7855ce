#pragma once
#include <QBrush>
#include <QImage>

class QtQrCode;

// Paints a QR code into a square picture: the background brush fills it, the foreground brush
// the dark modules, with a quiet zone of `margin` modules on each side. Module edges fall on
// whole pixels and nothing is antialiased, so a reader sees two colours only.
class QtQrCodePainter
{
public:
    QtQrCodePainter(qreal margin, const QBrush& background, const QBrush& foreground);

    // A `size` × `size` picture of the code; null when the code is null, `size` is below 1 or
    // the margin is negative. A size below the module count still paints, but no reader will
    // find the code in it.
    QImage ToImage(const QtQrCode& code, int size) const;

private:
    qreal m_margin;
    QBrush m_background;
    QBrush m_foreground;
};
