#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QtGlobal>

class C_TItem;
class C_TScene;

// Which part of a scene the renderer widget shows: a position (the scene point at the centre
// of the usable view), a zoom, an angle and screen margins. Moves at once (refusing moves
// that would take the view out of the allowed region) or smoothly toward a destination in
// its per-frame Update; follows another user's view through a synchronised item, damps the
// fling left by drag scrolling and pulls the view back when it leaves the world or the
// scene's constraint area. Every change of position or zoom is published into items.
// Owned by its scene, which is fixed at construction. GUI thread only.
//
// Scripts hold cameras as "Camera" references without owning them; OLK::Tracked makes a
// reference to a camera that its scene has deleted raise instead of reaching it.
class C_TCamera : public OLK::Tracked
{
public:
    explicit C_TCamera(C_TScene* scene);
    virtual ~C_TCamera();
    C_TCamera(const C_TCamera&) = delete;
    C_TCamera& operator=(const C_TCamera&) = delete;

    // The per-frame step, called by the scene.
    virtual void Update(int elapsedMs);

    // ---- script methods
    bool SetPositionAndScale(double x, double y, double zoom);
    bool SetPosition(double x, double y);
    // Starts a smooth move; always true.
    bool SetDestPosition(double x, double y, double left, double right, double top, double bottom);
    void SetDestScale(double zoom);
    void SetZoomRange(double minimum, double maximum);
    void SetMargin(int left, int right, int top, int bottom);
    // (L, T, right - left, bottom - top) as stored.
    QRectF GetMargin() const { return m_margins; }
    QPointF GetPosition() const { return QPointF(m_posX, m_posY); }
    bool SetScale(double zoom);
    // The effective zoom.
    double GetScale() const;
    bool SetAngle(double degrees);
    double GetAngle() const { return m_degrees; }

    // ---- other operations
    void FollowItem(int itemId, int followArgument, bool follow, double speedFactor);
    // identity, rotated by the angle, scaled by the effective zoom, translated by minus the
    // position.
    void RebuildTransform();
    // False while following; else rebuilds, has the scene recompute its transforms and
    // answers whether the view is outside.
    bool ApplyAndCheck();
    void ClampToScrollArea(double& x, double& y);
    void Publish();
    void StopMotion();
    // Moving or drag-scrolled.
    bool IsMoving() const { return m_moving || m_dragScrolled; }
    void SetFollowZoomFactor(double factor);
    // The item that receives the whole view state; kept by id and looked up at each Publish.
    void SetSynchItem(C_TItem* item);
    void RecentreIfOutside();

    // ---- state read by the scene, the view and the display
    C_TScene* GetScene() const { return m_scene; }
    const QTransform& GetTransform() const { return m_transform; }
    bool IsTransformDirty() const { return m_transformDirty; }
    void MarkTransformDirty() { m_transformDirty = true; }
    void ClearTransformDirty() { m_transformDirty = false; }
    QPointF GetDestination() const { return QPointF(m_destX, m_destY); }
    QPointF GetVelocity() const { return QPointF(m_velocityX, m_velocityY); }
    void SetVelocity(double x, double y);
    double GetZoomVelocity() const { return m_zoomVelocity; }
    QPointF GetDamping() const { return QPointF(m_dampingX, m_dampingY); }
    double GetZoom() const { return m_zoom; }
    double GetDestScale() const { return m_destZoom; }
    // (destination zoom, or the zoom when it is 0) times the follow factor, not capped.
    double GetTargetZoom() const;
    double GetMinZoom() const { return m_minZoom; }
    double GetMaxZoom() const { return m_maxZoom; }
    bool IsSmoothMoving() const { return m_moving; }
    bool IsSnapAtEnd() const { return m_snapAtEnd; }
    bool IsScrollXAllowed() const { return m_scrollX; }
    bool IsScrollYAllowed() const { return m_scrollY; }
    void SetScrollAllowed(bool x, bool y);
    bool IsDragScrolled() const { return m_dragScrolled; }
    void SetDragScrolled(bool on) { m_dragScrolled = on; }
    bool IsFollowing() const { return m_following; }
    int GetFollowedItemID() const { return m_followedItem; }
    int GetFollowArgument() const { return m_followArgument; }
    double GetSpeedFactor() const { return m_speedFactor; }
    double GetFollowZoomFactor() const { return m_followZoomFactor; }
    quint32 GetSynchItemID() const { return m_synchItem; }
    // Margins in pixels: left, top, right, bottom.
    double GetLeftMargin() const { return m_margins.x(); }
    double GetTopMargin() const { return m_margins.y(); }
    double GetRightMargin() const { return m_margins.x() + m_margins.width(); }
    double GetBottomMargin() const { return m_margins.y() + m_margins.height(); }
    // The renderer widget's size less the margins, in pixels.
    double GetUsableWidth() const;
    double GetUsableHeight() const;

private:
    // The follow step of FollowItem: false when following ended.
    bool FollowStep();
    double ClampZoom(double zoom) const;
    // Restores a position and zoom, rebuilding the transforms.
    void Restore(double x, double y, double zoom);
    void SnapToDestination();
    double FollowFactor() const { return m_following ? m_followZoomFactor : 1.0; }

    QTransform m_transform;
    double m_posX = 0;
    double m_posY = 0;
    double m_destX = 0;
    double m_destY = 0;
    double m_velocityX = 0;  // scene units per millisecond
    double m_velocityY = 0;
    double m_dampingX;
    double m_dampingY;
    bool m_snapAtEnd = false;
    bool m_moving = false;
    double m_zoom = 1.0;
    double m_destZoom = 0;  // 0: keep the current zoom
    double m_degrees = 0;  // the angle
    double m_zoomVelocity = 0;
    bool m_transformDirty = true;
    bool m_scrollX = true;
    bool m_scrollY = true;
    bool m_dragScrolled = false;
    C_TScene* m_scene;  // the owner
    QRectF m_margins;   // L, T, right - left, bottom - top
    bool m_following = false;
    int m_followedItem = 0;
    int m_followArgument = 0;
    double m_speedFactor = 1.0;
    double m_followZoomFactor = 1.0;
    double m_minZoom;
    double m_maxZoom = 1.0;
    quint32 m_synchItem = 0;  // 0: none
};
OLK_TYPE_NAME(C_TCamera, "class C_TCamera")
