#pragma once
#include "c_tsingleton.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <QWidget>

class C_TTexture;
class QPainter;

// The one widget the 2-D scene is painted on, in software with a QPainter. It hands every
// input of the scene area to the input object (or the drop-file manager, or the GUI), keeps
// the state of a paint frame (painter, dirty region, full-repaint bookkeeping) that the
// display, the scenes and the sprites use while they draw, and paints through the view.
// Process singleton; GUI thread only.
class C_TRenderer2DQtSoft : public QWidget
{
    Q_OBJECT
public:
    // Makes the widget when none exists (no parent, hidden) and returns it.
    static C_TRenderer2DQtSoft* Create();
    static C_TRenderer2DQtSoft* GetInstance();
    static void DeleteInstance();

    // An unbound painter: BeginFrame begins it on the widget, from paintEvent only.
    void CreatePainter();
    void DeletePainter();
    QPainter* GetPainter() const { return m_painter; }

    // ---- frame and dirty region
    void BeginFrame();
    // Ends the painter, then counts the full-repaint frames.
    void EndFrame();
    bool IsDirty(const QRect& rect) const;
    // Adds the part of the rectangle inside the viewport.
    void AddDirtyRect(const QRect& rect);
    void ClearDirtyRegion();
    void ResetClip();
    void ClipToRect(const QRect& rect);
    void UpdateViewport();
    QRegion GetDirtyRegion() const { return m_dirtyRegion; }
    QRect GetViewport() const { return m_viewport; }
    bool IsFullRepaint() const { return m_fullRepaint; }
    bool IsSmooth() const { return m_smooth; }
    void SetSmooth(bool smooth) { m_smooth = smooth; }
    // A full repaint of the three frames after the next one; both together.
    void RequestFullRender() { m_fullRepaintRequested = true; }
    void ResetPartialRenderCount() { m_fullRepaintFrames = 0; }
    bool IsWholeAreaRepaint() const { return m_fullRepaint; }
    // What the widget shows while no package draws on it (before sign-in, on the home screen,
    // between tables): the picture scaled to cover the widget, else the palette's window
    // colour. The widget is opaque, so it paints that itself.
    void SetIdleBackground(const QPixmap& picture);

    // ---- paint primitives, between BeginFrame and EndFrame
    // The pixmap to draw the texture with at that transform and scale: a reduced copy, or the
    // texture itself; factor is the copy's fraction of the full size.
    const QPixmap* SelectMipLevel(const C_TTexture& texture, const QTransform& transform, float scale,
                                  float& factor) const;
    // The source's opaque shape in the flat colour (white: the source itself). An alpha
    // below 250 also lowers the painter's opacity; the caller sets it back to 1.
    QPixmap TintPixmap(const QPixmap& source, const QColor& color);
    void DrawPixmap(const QTransform& transform, const QColor& color, const QRectF& target, const QRectF& source,
                    const C_TTexture& texture);
    // centre is relative to source: x, y the left and top borders, width and height the centre.
    void DrawPixmap9(const QTransform& transform, const QColor& color, const QRectF& target, const QRectF& source,
                     const QRectF& centre, const QPixmap& pixmap);
    void DrawTiledPixmap(const QTransform& transform, const QRectF& rect, const C_TTexture& texture);
    void DrawPath(const QTransform& transform, const QColor& color, const QPainterPath& path, int width,
                  bool antialias);
    // screenRect: the text's bounding rectangle on screen, shadow included, one pixel wider on
    // each side.
    void DrawText(const QTransform& transform, const QColor& color, const QFont& font, const QRectF& rect,
                  const QString& text, int flags, bool shadow, QRect& screenRect);
    void DrawStyledText(const QTransform& transform, const QColor& color, const QFont& font, const QRectF& rect,
                        const QString& text, int flags, bool shadow, bool underline, bool italic, bool bold,
                        QRect& screenRect);
    // The shadow's offset in pixels for a font of that point size: 1 to 5.
    static int ShadowOffset(int pointSize);

public slots:
    // A script message box closed: event 105 with its id and the script's button code.
    void dialogBoxCloseMessageSlot(int id, int button);

public:
    QPainter* m_painter = nullptr;  // owned
    bool m_fullRepaint = true;
    bool m_fullRepaintRequested = true;
    int m_fullRepaintFrames = 0;
    bool m_smooth = false;
    QPixmap m_idleBackground;
    QPixmap m_idleScaled;  // the picture at the widget's size, made again on a resize
    QRegion m_dirtyRegion;
    QRect m_viewport;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    friend class C_TSingleton<C_TRenderer2DQtSoft>;

    void PaintIdleBackground(const QRegion& region);

    C_TRenderer2DQtSoft();
    ~C_TRenderer2DQtSoft() override;

    void HandleMouse(QMouseEvent* event);
    void HandleKey(QKeyEvent* event);
    void ApplyClip();
};
