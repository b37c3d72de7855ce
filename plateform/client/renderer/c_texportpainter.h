#pragma once
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

class QPainter;
class QPixmap;

// The off-screen surface of an export: a pixmap, a painter on it, and the transforms that
// turn screen coordinates of the live view into pixels of the pixmap. Sprites draw onto it
// with their own global transform, so they paint as on the screen. Lives for one export.
class C_TExportPainter
{
public:
    C_TExportPainter() = default;
    // Deletes the pixmap (and a painter still open).
    ~C_TExportPainter();
    C_TExportPainter(const C_TExportPainter&) = delete;
    C_TExportPainter& operator=(const C_TExportPainter&) = delete;

    // transform: the export transform, target pixels around the origin to screen. False when
    // it cannot be inverted.
    bool Setup(const QTransform& transform, int width, int height);
    void Begin(bool fillTransparent);
    // Ends the painting and deletes the painter.
    void EndPainter();
    QPixmap* GetPixmap() const { return m_pixmap; }
    QPainter* GetPainter() const { return m_painter; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const QTransform& GetViewTransform() const { return m_viewTransform; }

    // The steps every primitive's transform is made of.
    void SetTransform(const QTransform& transform);
    void SetCentreTransform();
    void CombineViewTransform();
    void DrawPixmap(const QRectF& destination, const QRectF& source, const QPixmap& pixmap);

    // Primitives: transform is the sprite's local-to-screen global transform.
    void DrawPath(const QTransform& transform, const QColor& color, const QPainterPath& path, qreal penWidth);
    void DrawTiledPixmap(const QTransform& transform, const QRectF& rect, const QPixmap& pixmap);
    void DrawTintedPixmap(const QTransform& transform, const QColor& color, const QRectF& destination,
                          const QRectF& source, const QPixmap& pixmap);
    void DrawNinePatch(const QTransform& transform, const QColor& color, const QRectF& destination,
                       const QRectF& source, const QRectF& centre, const QPixmap& pixmap);
    void DrawText(const QTransform& transform, const QColor& color, const QFont& font, const QRectF& rect,
                  const QString& text, int flags, bool shadow);
    void DrawStyledText(const QTransform& transform, const QColor& color, const QFont& font, const QRectF& rect,
                        const QString& text, int flags, bool shadow, bool underline, bool italic, bool bold);

private:
    // World transform := centre, then view, then the item's transform.
    void PrepareTransform(const QTransform& transform);

    QTransform m_viewTransform;
    QTransform m_centreTransform;
    int m_width = 0;
    int m_height = 0;
    QPainter* m_painter = nullptr;  // owned
    QPixmap* m_pixmap = nullptr;    // owned
};
