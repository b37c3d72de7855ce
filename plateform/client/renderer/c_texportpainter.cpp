/*
 * Paints sprites into an off-screen pixmap so that a view of the screen can be exported as a
 * picture. Setup derives two matrices, Begin creates the pixmap and its painter, the drawing calls
 * paint, and EndPainter closes the painter while the pixmap stays readable. Without a painter the
 * drawing calls do nothing. Primitives that take a transform first rebuild the painter's whole
 * transform, so none depends on the one before; opacity is shared painter state and goes back to 1
 * after use.
 */
#include "c_texportpainter.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

C_TExportPainter::~C_TExportPainter()
{
    EndPainter();
    delete m_pixmap;
    m_pixmap = nullptr;
}

bool C_TExportPainter::Setup(const QTransform& transform, int width, int height)
{
    bool invertible = false;
    // The export transform leads from target pixels to the screen, so drawing needs its inverse.
    // If there is none, Qt returns an identity matrix, which is stored all the same: the caller
    // has to look at the result.
    m_viewTransform = transform.inverted(&invertible);
    // Moves the origin to the middle of the pixmap: for 800 x 600 the shift is (400, 300), so what
    // the inverse maps to (0, 0) lands on pixel (400, 300).
    m_centreTransform = QTransform::fromTranslate(float(width * 0.5f), float(height * 0.5f));
    m_width = width;
    m_height = height;
    return invertible;
}

void C_TExportPainter::Begin(bool fillTransparent)
{
    // The old painter ends before the pixmap it paints on is deleted. A pointer taken from
    // GetPixmap earlier is dead after this.
    EndPainter();
    delete m_pixmap;
    m_pixmap = new QPixmap(qMax(0, m_width), qMax(0, m_height));
    // A new pixmap holds whatever memory it was given: what the sprites leave uncovered would
    // reach the exported page as noise, so an opaque picture starts white.
    m_pixmap->fill(fillTransparent ? QColor(Qt::transparent) : QColor(Qt::white));
    m_painter = new QPainter(m_pixmap);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void C_TExportPainter::EndPainter()
{
    if (!m_painter) return;
    if (m_painter->isActive()) m_painter->end();
    delete m_painter;
    m_painter = nullptr;
}

void C_TExportPainter::SetTransform(const QTransform& transform)
{
    if (m_painter) m_painter->setTransform(transform, true);
}

void C_TExportPainter::SetCentreTransform()
{
    if (m_painter) m_painter->setTransform(m_centreTransform, false);
}

void C_TExportPainter::CombineViewTransform()
{
    if (m_painter) m_painter->setTransform(m_viewTransform, true);
}

void C_TExportPainter::DrawPixmap(const QRectF& destination, const QRectF& source, const QPixmap& pixmap)
{
    if (m_painter) m_painter->drawPixmap(destination, pixmap, source);
}

void C_TExportPainter::PrepareTransform(const QTransform& transform)
{
    // The order counts: the first call replaces the matrix, the next two combine in front of it. A
    // point therefore runs the other way: by transform from local to screen, by the view to pixels
    // around the origin, by the centre shift to the final pixel.
    SetCentreTransform();
    CombineViewTransform();
    SetTransform(transform);
}

void C_TExportPainter::DrawPath(const QTransform& transform, const QColor& color, const QPainterPath& path,
                                qreal penWidth)
{
    if (!m_painter) return;
    PrepareTransform(transform);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->setPen(QPen(QBrush(color), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter->drawPath(path);
}

void C_TExportPainter::DrawTiledPixmap(const QTransform& transform, const QRectF& rect, const QPixmap& pixmap)
{
    if (!m_painter) return;
    PrepareTransform(transform);
    m_painter->drawTiledPixmap(rect, pixmap, QPointF(0, 0));
}

namespace {
// A colour that changes the picture: only its RGB counts, the alpha goes to the opacity.
bool Tints(const QColor& color)
{
    return color.rgb() != QColor(Qt::white).rgb();
}

bool LowersOpacity(const QColor& color)
{
    // Alpha 250 to 255 is drawn as fully opaque; 249 gives an opacity of about 0.98.
    return color.alpha() < 250;
}

// The source part in the colour: the part drawn source-over, then multiplied by the colour.
// Multiplying keeps the shading of the picture, where the screen paints it flat.
QPixmap MultiplyTint(const QPixmap& pixmap, const QRect& source, const QColor& fill)
{
    QPixmap tinted(qMax(0, source.width()), qMax(0, source.height()));
    tinted.fill(Qt::transparent);
    if (tinted.isNull()) return tinted;
    QPainter painter(&tinted);
    painter.setPen(fill);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(QRectF(0, 0, source.width(), source.height()), pixmap, QRectF(source));
    painter.end();
    painter.begin(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // On an opaque pixel a channel of 200 under an opaque tint of 128 becomes 200 * 128 / 255,
    // about 100; white takes the tint's colour and black stays black.
    painter.fillRect(tinted.rect(), fill);
    painter.end();
    return tinted;
}

// The source part tinted, at (0, 0). Multiplying turned the transparent pixels black: the
// clear pixels of the part stay clear (a mask guessed from a corner colour would also chip
// away an opaque border of that colour).
QPixmap TintedPart(const QPixmap& pixmap, const QRectF& source, const QColor& fill)
{
    const QRect part = source.toRect();
    const QPixmap copy = pixmap.copy(part);
    QPixmap tinted = MultiplyTint(pixmap, QRect(part.x(), part.y(), int(source.width()), int(source.height())), fill);
    // The mask comes from the untouched copy, because after an opaque fill no pixel of tinted is
    // transparent any more. It clears the pixels whose four channels are all 0.
    tinted.setMask(copy.createMaskFromColor(QColor(0, 0, 0, 0), Qt::MaskInColor));
    return tinted;
}
}  // namespace

void C_TExportPainter::DrawTintedPixmap(const QTransform& transform, const QColor& color, const QRectF& destination,
                                        const QRectF& source, const QPixmap& pixmap)
{
    if (!m_painter) return;
    PrepareTransform(transform);
    const bool lowered = LowersOpacity(color);
    if (lowered) m_painter->setOpacity(color.alphaF());
    if (!Tints(color)) {
        DrawPixmap(destination, source, pixmap);
    } else {
        QColor opaque = color;
        // An alpha below 250 already went into the painter's opacity; left in the fill, it would
        // also weaken the tint.
        opaque.setAlpha(255);
        // The tinted part is a pixmap of its own that starts at (0, 0), so the offset of source no
        // longer applies.
        DrawPixmap(destination, QRectF(0, 0, int(source.width()), int(source.height())),
                   TintedPart(pixmap, source, opaque));
    }
    if (lowered) m_painter->setOpacity(1.0);
}

void C_TExportPainter::DrawNinePatch(const QTransform& transform, const QColor& color, const QRectF& destination,
                                     const QRectF& source, const QRectF& centre, const QPixmap& pixmap)
{
    if (!m_painter) return;
    PrepareTransform(transform);
    const bool lowered = LowersOpacity(color);
    if (lowered) m_painter->setOpacity(color.alphaF());

    // The centre is measured from the corner of source, not of the pixmap. For a source of 30 x 30
    // and a centre of (10, 10, 10, 10), r and b are 30 - 10 - 10 = 10.
    const qreal l = centre.x();
    const qreal t = centre.y();
    const qreal cw = centre.width();
    const qreal ch = centre.height();
    const qreal r = source.width() - cw - l;
    const qreal b = source.height() - ch - t;
    qreal sx = source.x();
    qreal sy = source.y();
    const QPixmap* drawn = &pixmap;
    QPixmap tinted;
    if (Tints(color)) {
        // Here the fill keeps the colour's alpha.
        tinted = TintedPart(pixmap, source, color);
        drawn = &tinted;
        sx = 0;
        sy = 0;
    }
    const qreal dx = destination.x();
    const qreal dy = destination.y();
    const qreal dw = destination.width();
    const qreal dh = destination.height();
    // Corners keep their size, edges stretch along one axis, the middle along both. With borders
    // of 10 and a destination of 100 x 50 the middle is 80 x 30; dw must be at least l + r and dh
    // at least t + b.
    const qreal innerW = dw - l - r;
    const qreal innerH = dh - t - b;
    DrawPixmap(QRectF(dx, dy, l, t), QRectF(sx, sy, l, t), *drawn);
    DrawPixmap(QRectF(dx + dw - r, dy, r, t), QRectF(sx + l + cw, sy, r, t), *drawn);
    DrawPixmap(QRectF(dx, dy + dh - b, l, b), QRectF(sx, sy + t + ch, l, b), *drawn);
    DrawPixmap(QRectF(dx + dw - r, dy + dh - b, r, b), QRectF(sx + l + cw, sy + t + ch, r, b), *drawn);
    DrawPixmap(QRectF(dx, dy + t, l, innerH), QRectF(sx, sy + t, l, ch), *drawn);
    DrawPixmap(QRectF(dx + dw - r, dy + t, r, innerH), QRectF(sx + l + cw, sy + t, r, ch), *drawn);
    DrawPixmap(QRectF(dx + l, dy, innerW, t), QRectF(sx + l, sy, cw, t), *drawn);
    DrawPixmap(QRectF(dx + l, dy + dh - b, innerW, b), QRectF(sx + l, sy + t + ch, cw, b), *drawn);
    DrawPixmap(QRectF(dx + l, dy + t, innerW, innerH), QRectF(sx + l, sy + t, cw, ch), *drawn);

    if (lowered) m_painter->setOpacity(1.0);
}

void C_TExportPainter::DrawText(const QTransform& transform, const QColor& color, const QFont& font,
                                const QRectF& rect, const QString& text, int flags, bool shadow)
{
    if (!m_painter) return;
    PrepareTransform(transform);
    m_painter->setFont(font);
    if (shadow) {
        m_painter->setPen(Qt::black);
        // Drawn first so that the text covers it. The shift of 1 is in local units and grows with
        // the transform.
        m_painter->drawText(rect.translated(1, 1), flags, text);
    }
    m_painter->setPen(color);
    m_painter->drawText(rect, flags, text);
}

void C_TExportPainter::DrawStyledText(const QTransform& transform, const QColor& color, const QFont& font,
                                      const QRectF& rect, const QString& text, int flags, bool shadow,
                                      bool underline, bool italic, bool bold)
{
    QFont styled = font;
    // The flags only add: a font that is already bold stays bold when bold is false.
    if (underline) styled.setUnderline(true);
    if (italic) styled.setItalic(true);
    if (bold) styled.setBold(true);
    DrawText(transform, color, styled, rect, text, flags, shadow);
}
