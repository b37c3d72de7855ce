#pragma once
#include "c_tcamera.h"
#include "slb_tracked.h"
#include "slb_typeid.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QTransform>

class C_OLKSynchObjectHybrid;
class C_TExportPainter;
class C_TItem;
class C_TRendererDisplay;
class C_TSceneDrawList;
class C_TSceneObject;

// One layer of the 2-D view, bound to the item 50 + its index. Owns its scene objects (one
// per visible item of the layer), a draw list of their sprites in draw order, one camera, and
// the transforms between scene coordinates and the renderer widget's pixels. Three
// rectangles limit what is shown and where the camera may go: the clipping area (the part
// of the widget the scene is drawn into), the scrolling area (how far the camera may scroll)
// and the constraint area (the region the view must stay inside). The display that holds the
// scene updates and draws it in every step. GUI thread only.
//
// Scripts hold scenes as "Scene" references; OLK::Tracked makes one kept past the view's
// shutdown raise instead of reaching a freed scene.
class C_TScene : public OLK::Tracked
{
public:
    // Dock codes of the clipping area (and of scene objects).
    enum T_Dock { DK_None = 0, DK_Top, DK_Bottom, DK_Left, DK_Right, DK_TopLeft, DK_TopRight, DK_BottomLeft, DK_BottomRight, DK_Center };
    // Global z up to which hit tests find objects by default: 4096 below the hand's band.
    static constexpr int kHitTestZLimit = 0xFFFEFF0;
    static constexpr int kTopZForHand = 0xFFFFFF0;
    static constexpr int kNoFlag = 0xFFFF;
    // ApplyLayout's scale modes: how logical units become pixels (any other leaves them 1:1).
    enum E_ScaleMode : int {
        kScaleByWidth = 1,
        kScaleByHeight = 2,
        kScaleStretch = 3,  // each axis by its own ratio
        kScaleFit = 4,      // uniform, by the smaller ratio
    };
    // ApplyLayout's origin modes: where the logical origin sits on the screen (any other: top left).
    enum E_OriginMode : int {
        kOriginCentre = 0,
        kOriginTopCentre = 1,
        kOriginLeftCentre = 2,
    };

    explicit C_TScene(C_TRendererDisplay* display = nullptr);
    virtual ~C_TScene();
    C_TScene(const C_TScene&) = delete;
    C_TScene& operator=(const C_TScene&) = delete;

    virtual bool Init();
    virtual bool Update(int elapsedMs);
    virtual void Draw();
    virtual void UpdateTransform();
    virtual void RefreshLayout();

    // ---- objects
    void AddObject(C_TSceneObject* object);
    // The object, its children and the link lines aiming at them leave at the end of the
    // frame.
    void RemoveObject(C_TSceneObject* object);
    void RemoveChildren(C_TSceneObject* parent);
    void DeletePendingObjects();
    void DeleteAllObjects();
    void ClearSizeChangedFlags();
    // Objects in the order they were added.
    const QList<C_TSceneObject*>& GetObjects() const { return m_objects; }
    const QList<C_TSceneObject*>& GetPendingObjects() const { return m_pending; }

    // ---- layout
    void ApplyLayout(int width, int height, double angle, int scaleMode, int originMode);
    void UpdateScrollArea();
    void SetDockedArea(int dock, int width, int height);
    bool IsViewOutside();
    void UpdateTextObjects();
    void DrawTo(C_TExportPainter* painter);
    void FitConstraintArea(bool animate);
    bool IsScrolling() const;

    // ---- script methods
    int GetID() const { return m_id; }
    // Takes only a camera made for this scene; no camera, the own one or another scene's
    // changes nothing.
    void SetCamera(C_TCamera* camera);
    C_TCamera* GetCamera() const { return m_camera; }
    QPointF ScreenToScene(int x, int y) const;
    // Clamped to the int range.
    QPoint SceneToScreen(float x, float y) const;
    void AutoZoomAllObjects();
    C_OLKSynchObjectHybrid* FindObject(int x, int y, bool focusOnly, bool containersOnly, C_OLKSynchObjectHybrid* excluded,
                                       int zLimit);
    C_TSceneObject* FindClosestObject(int x, int y, int itemType);
    C_TSceneObject* FindFurthestObject(int x, int y, int itemType);
    void SetActive(bool on) { m_active = on; }
    bool GetActive() const { return m_active; }
    void SetVisible(bool on);
    bool GetVisible() const { return m_visible; }
    // The logical size given to the last layout.
    int GetWidth() const { return m_logicalWidth; }
    int GetHeight() const { return m_logicalHeight; }
    void SetClippingArea(const QRect& rect) { m_clipping = rect; }
    QRect GetClippingArea() const { return m_clipping; }
    void SetScrollingArea(const QRect& rect) { m_scrolling = rect; }
    QRect GetScrollingArea() const { return m_scrolling; }
    void SetContraintAreaRect(int x, int y, int width, int height);
    QRect GetContraintAreaRect() const { return m_constraint; }
    void SetContraintAreaActivatedFlag(bool on);
    bool GetContraintAreaActivatedFlag() const { return m_constraintOn; }

    // ---- hit tests and searches (x, y in widget pixels unless said)
    C_TItem* FindObjectAt(int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit, int tolerance);
    QList<C_TItem*> FindObjectsAt(int maxCount, int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit, int tolerance,
                                  bool shownOnly);
    C_TSceneObject* FindSceneObjectAt(int x, int y, bool focusOnly, bool containersOnly, C_TSceneObject* excluded, int zLimit);
    C_TSceneObject* FindContainerAt(int x, int y, int width, int height, C_TSceneObject* excluded);
    C_TSceneObject* FindSiblingBelow(int x, int y, C_TSceneObject* reference, C_TSceneObject* parent);
    C_TSceneObject* FindSiblingAbove(int x, int y, C_TSceneObject* reference, C_TSceneObject* parent);
    C_TSceneObject* FindOverlappingObject(C_TSceneObject* object, int itemType, C_TSceneObject* excluded, int zLimit);
    C_TSceneObject* FindDropTarget(C_TSceneObject* object, int itemType, C_TSceneObject* excluded);
    C_TSceneObject* FindBlockingObject(C_TSceneObject* probe);
    // Scene coordinates; single-precision values.
    QPointF FindNotOverlappingArea(float x, float y, double width, double height);
    // Widens the four values (the caller starts them at 0) to the objects of the zone (255:
    // every zone), by the margin, within the world.
    void ComputeObjectsBounds(int zone, int margin, int& x1, int& x2, int& y1, int& y2);
    // The ancestor chains of a and b share an object; nothing is related to null.
    static bool IsRelated(const C_TSceneObject* a, const C_TSceneObject* b);

    // ---- state read by the view, the display, the camera and the scene objects
    void SetID(int id) { m_id = id; }
    C_TSceneDrawList* GetDrawList() const { return m_drawList; }
    C_TRendererDisplay* GetDisplay() const { return m_display; }
    void SetDisplay(C_TRendererDisplay* display) { m_display = display; }
    bool IsPortrait() const { return m_portrait; }
    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }
    void SetWorldSize(int width, int height);
    int GetWorldWidth() const { return m_worldWidth; }
    int GetWorldHeight() const { return m_worldHeight; }
    QRect GetWidgetRect() const { return m_widgetRect; }
    const QTransform& GetScreenTransform() const { return m_screenTransform; }
    // Scene coordinates to widget pixels, and back.
    const QTransform& GetCombinedTransform() const { return m_combined; }
    const QTransform& GetInverseTransform() const { return m_inverse; }
    int GetDockCode() const { return m_dock; }
    void SetDockCode(int dock) { m_dock = dock; }
    // Left, top, right, bottom distances of the docked clipping area from the widget edges.
    void SetMargins(int left, int top, int right, int bottom);
    QRect GetMargins() const { return QRect(m_marginLeft, m_marginTop, m_marginRight, m_marginBottom); }
    bool IsDragScrolling() const { return m_dragScrolling; }
    bool IsLayoutChanged() const { return m_layoutChanged; }
    void SetLayoutChanged() { m_layoutChanged = true; }
    int GetScaleMode() const { return m_scaleMode; }
    int GetOriginMode() const { return m_originMode; }
    int GetHitTestZLimit() const { return m_hitTestZLimit; }
    bool IsRedrawAfterHide() const { return m_redrawAfterHide; }

private:
    // The renderer widget's size, or the main window's view widget less one pixel while the
    // widget is hidden or missing.
    QSize CurrentScreenSize() const;
    void RecomputeTransforms();
    void DragScroll(int elapsedMs);
    // Appends the object and what hangs from it to the pending deletions, each once.
    void QueueRemoval(C_TSceneObject* object);
    bool IsAllowed(double x, double y) const;
    int ZLimit(int zLimit) const { return zLimit < 0 ? m_hitTestZLimit : zLimit; }

    C_TSceneDrawList* m_drawList = nullptr;  // owned
    C_TRendererDisplay* m_display;
    bool m_portrait = false;
    int m_screenWidth = -1;
    int m_screenHeight = -1;
    int m_logicalWidth = -1;
    int m_logicalHeight = -1;
    int m_worldWidth = 65535;
    int m_worldHeight = 65535;
    QRect m_widgetRect;
    QTransform m_screenTransform;
    QTransform m_combined;
    QTransform m_inverse;
    QList<C_TSceneObject*> m_objects;  // owned
    C_TCamera* m_camera = nullptr;     // owned
    QRect m_clipping;
    QRect m_scrolling;  // null: no scroll limit
    int m_dock = DK_None;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    bool m_active = false;
    bool m_visible = false;
    int m_id = 0;
    bool m_dragScrolling = false;
    bool m_layoutChanged = false;
    int m_scaleMode = kScaleFit;
    int m_originMode = kOriginCentre;
    QList<C_TSceneObject*> m_pending;  // removed in this frame, deleted at its end
    int m_hitTestZLimit = kHitTestZLimit;
    QRect m_constraint;
    bool m_constraintOn = false;
    bool m_redrawAfterHide = false;
};
OLK_TYPE_NAME(C_TScene, "class C_TScene")
