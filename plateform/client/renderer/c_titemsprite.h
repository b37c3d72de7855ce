#pragma once
#include "tlinegeometry.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QtGlobal>

class C_TExportPainter;
class C_TSceneDrawList;

// The drawable and hit-testable part of one scene object. It keeps the item's geometry in
// scene space (local transform: position, anchor, angle, parent) and in screen space (global
// transform: local times the draw list's scene-to-screen transform), derives the outline, the
// screen points and the integer screen rectangle that drives dirty-rectangle repainting, paints
// itself through the renderer widget once per paint and, for exports, on an export painter.
// GUI thread only. The scene object owns its sprite; the child list and every other sprite
// pointer here are not owning. Every subclass counts under "C_TItemSprite".
class C_TItemSprite
{
public:
    // Sorts the child list (and the draw list): < 0 a before b, > 0 after, 0 same place.
    using OrderCompare = int (*)(const C_TItemSprite* a, const C_TItemSprite* b, bool ignoreSequence);

    enum TypeCode : quint32 {
        kTypeBase = 0,
        kTypeBitmap = 1,  // also the nine-part bitmap
        kTypeBitmapStream = 2,
        kTypeText = 3,
        kTypeDummy = 4,
        kTypeAnnotation = 5,
        kTypeStabiline = 6,
        kTypeLinkLine = 7,
    };

    C_TItemSprite();
    virtual ~C_TItemSprite();
    C_TItemSprite(const C_TItemSprite&) = delete;
    C_TItemSprite& operator=(const C_TItemSprite&) = delete;

    // ---- virtual operations, in slot order
    // Defaults and count points at (0, 0); every sprite gets it with 4.
    virtual void InitPoints(int count);
    // Once per tick, for sprites without parent (children are updated by their parents).
    virtual bool Update();
    // Geometry of the whole sub-tree at scene scale (exports); false when not shown.
    virtual bool UpdateGeometry();
    // Turns the old and new screen rectangles into repaint area.
    virtual void InvalidateRect();
    virtual bool IsShown() const { return m_shown; }
    // Paints on the renderer widget, following the paint protocol.
    virtual void Draw() = 0;
    // This sprite alone on an export painter.
    virtual void DrawTo(C_TExportPainter& painter) = 0;
    // DrawTo, then the children: what every sprite does, some only when shown.
    virtual void DrawForExport(C_TExportPainter& painter);
    virtual void DrawChildrenForExport(C_TExportPainter& painter);
    virtual bool HitTest(int x, int y, int tolerance);
    virtual bool ContainsPoint(int x, int y, int margin);
    virtual bool Overlaps(C_TItemSprite* other);
    virtual bool IsFarFrom(int x, int y, double factor);
    virtual QPointF MapFromLocal(double x, double y) const;
    virtual QPointF MapToScreen(double x, double y) const;
    virtual void UpdateRect();
    virtual bool HitTestShape(int x, int y, int tolerance);
    virtual QRectF GetRect() const { return m_sceneRect; }
    virtual QPolygonF GetPolygon() const { return m_outline; }
    virtual void SetColor(const QColor& color, bool multiplyParentAlpha);
    virtual void SetVisible(bool visible);
    virtual void UpdateTransform();
    virtual void ComputeGlobalTransform();
    virtual void UpdatePoints();

    // ---- non-virtual operations: they leave the recomputation to the next Update
    void SetPosition(double x, double y);
    void SetPositionAndAngle(double x, double y, double angle);
    void ChangeLayer(int layer);
    void SetOrderByPosition(bool on);
    void SetOrderByScreenY(bool on);
    void SetScreenFixed(bool on);
    void SetShadow(bool on) { m_shadowSwitch = on; }
    void MarkMoved();
    void SetSecondColor(const QColor& color);
    void SetParentSprite(C_TItemSprite* parent);
    void AddChild(C_TItemSprite* child);
    void RemoveChild(C_TItemSprite* child);
    void ResortChildren();
    bool IsOffScreen(int count) const;

    // What the owner writes directly: geometry dirty when a value changes (size also marks
    // the appearance dirty).
    void SetSize(double width, double height);
    void SetAnchor(double x, double y);
    void SetTypeCode(quint32 type);
    void SetOrderId(int id);
    void SetDrawList(C_TSceneDrawList* drawList);
    void SetTileMode(bool on);
    void SetOrderCompare(OrderCompare compare);
    // The owner's own marks (it sets changing while it moves or changes the sprite).
    void SetChanging(bool on) { m_changing = on; }
    void SetGeometryDirty() { m_geometryDirty = true; }
    void SetAppearanceDirty() { m_appearanceDirty = true; }

    // ---- readers
    C_TItemSprite* GetContainer() const { return m_container; }
    const QList<C_TItemSprite*>& GetChildren() const { return m_children; }
    OrderCompare GetOrderCompare() const { return m_orderCompare; }
    quint32 GetTypeCode() const { return m_type; }
    C_TSceneDrawList* GetDrawList() const { return m_drawList; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    const QTransform& GetLocalTransform() const { return m_localTransform; }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    double GetAnchorX() const { return m_anchorX; }
    double GetAnchorY() const { return m_anchorY; }
    double GetAngle() const { return m_angle; }
    const QColor& GetColor() const { return m_color; }
    const QColor& GetSecondColor() const { return m_secondColor; }
    int GetLayer() const { return m_layer; }
    C_TItemSprite* GetParentSprite() const { return m_parent; }
    int GetPointCount() const { return m_pointCount; }
    const QPointF* GetPoints() const { return m_points; }
    int GetOrderId() const { return m_orderId; }
    bool IsOrderByPosition() const { return m_orderByX; }
    bool IsOrderByScreenY() const { return m_orderByScreenY; }
    bool GetShadow() const { return m_shadowSwitch; }
    const QTransform& GetGlobalTransform() const { return m_globalTransform; }
    const QTransform& GetInverseGlobalTransform() const { return m_inverseGlobalTransform; }
    bool IsGeometryDirty() const { return m_geometryDirty; }
    bool IsAppearanceDirty() const { return m_appearanceDirty; }
    bool IsRectUpdated() const { return m_rectUpdated; }
    QRect GetScreenRect() const { return m_screenRect; }
    QRect GetPreviousScreenRect() const { return m_previousScreenRect; }
    bool IsTileMode() const { return m_tileMode; }
    bool IsChanging() const { return m_changing; }
    bool IsSettled() const { return m_settled; }
    bool IsScreenFixed() const { return m_screenFixed; }

    // Right minus left plus one not positive (computed wide: the edges may be far apart).
    static bool IsEmptyRect(const QRect& rect) { return qint64(rect.right()) - rect.left() + 1 <= 0; }
    // Truncation toward zero into the int range; NaN gives 0.
    static int ClampToInt(double v);
    // Screen coordinates go no farther than this from the origin, so that the widths and
    // intersections of screen rectangles stay inside the int range.
    static constexpr int kPixelLimit = TLineGeometry::kScreenLimit;
    // Truncation toward zero into [-kPixelLimit, kPixelLimit]; NaN gives 0.
    static int ClampToPixel(double v);
    // The empty screen rectangle (0, 0, -1, -1).
    static QRect EmptyRect() { return QRect(QPoint(0, 0), QPoint(-1, -1)); }

protected:
    // Paint protocol steps 1 to 3: clears the dirty flags, keeps the screen rectangle as the
    // previous one and answers whether this paint covers the sprite.
    bool BeginDraw();
    // The same steps for a sprite that is never culled (a line may cross the view with both
    // ends outside it); it also clears the settled mark and empties a screen rectangle it
    // keeps as the previous one.
    bool BeginUnculledDraw();
    // Paint protocol step 5.
    void EndDraw()
    {
        m_settled = false;
        m_rectUpdated = false;
    }
    // Update steps 1 to 5 for this sprite alone (no children).
    void UpdateSelf();
    // UpdateGeometry for this sprite alone: false when not shown.
    bool UpdateGeometrySelf();
    // A hidden sprite hands its screen rectangles to the draw list once and empties them.
    void VacateRects();
    // The local rectangle (-w/2, -h/2, w, h).
    QRectF LocalRect() const { return QRectF(-m_width / 2, -m_height / 2, m_width, m_height); }
    // The affine part of the global transform applied to a point.
    QPointF MapAffine(double x, double y) const;
    // The draw list's camera zoom in single precision (1 without draw list), by which
    // screen-fixed sprites divide.
    float DrawListZoom() const;
    // Position, angle, anchor and size are all numbers.
    bool HasFiniteGeometry() const;
    // The transform of geometry that is not a number: it maps every point to NaN.
    static QTransform InvalidTransform();

    C_TItemSprite* m_container = nullptr;
    QList<C_TItemSprite*> m_children;  // not owned, sorted by m_orderCompare
    OrderCompare m_orderCompare;
    quint32 m_type = kTypeBase;
    C_TSceneDrawList* m_drawList = nullptr;
    double m_width = 0;
    double m_height = 0;
    QTransform m_localTransform;
    double m_x = 0;
    double m_y = 0;
    double m_anchorX = 0;
    double m_anchorY = 0;
    double m_angle = 0;
    QColor m_color;        // tint; its alpha also decides visibility
    QColor m_secondColor;  // invalid by default
    bool m_shown = false;
    int m_layer = 0;
    C_TItemSprite* m_parent = nullptr;
    int m_pointCount = 0;
    int m_orderId = 0;
    bool m_orderByX = false;
    bool m_orderByScreenY = false;
    bool m_shadowSwitch = false;
    QRectF m_sceneRect;
    QPolygonF m_outline;
    QTransform m_globalTransform;
    QTransform m_inverseGlobalTransform;
    bool m_geometryDirty = false;
    bool m_appearanceDirty = false;
    bool m_rectUpdated = true;
    QPointF* m_points = nullptr;  // owned, m_pointCount entries
    QRect m_screenRect;
    QRect m_previousScreenRect;
    bool m_tileMode = false;
    bool m_changing = false;
    bool m_settled = false;
    bool m_screenFixed = false;
};
