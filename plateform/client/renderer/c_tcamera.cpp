/*
 * Keeps a view's position, zoom and angle and derives m_transform from them. Immediate setters
 * write a candidate state, have the scene test it through ApplyAndCheck, and undo it wholly or in
 * part when it is refused. Smooth moves and following store a destination instead; each Update
 * turns it into velocities and sends the resulting step through those same setters. Publish writes
 * the state into items, from which FollowStep can read a view back, so the two must agree on the
 * value layout. The destination zoom has to be set before SetDestPosition, which divides by it.
 */
#include "c_tcamera.h"

#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_trenderer2dqtsoft.h"
#include "c_tscene.h"
#include "i_tproperty.h"
#include "tguithread.h"
#include "tlog.h"
#include "tpropertyids.h"

#include <QtMath>
#include <cmath>

namespace {
// Given in single precision, as the view's peers compute them.
constexpr float kCameraDamping = 0.85f;
constexpr float kCameraMinZoom = 0.025f;
// SetZoomRange holds a requested range to these limits; until it is called, a camera runs from
// kCameraMinZoom to 1.
constexpr double kCameraZoomFloor = 0.025;
constexpr double kCameraZoomCeiling = 4.0;
constexpr float kCameraPi = 3.14159265358979f;
constexpr float kCameraFlingFloor = 0.025f;
// The time constant of a smooth move, and the step a frame integrates at most.
constexpr double kCameraMoveMs = 60.0;
// A longer frame is cut to this, so after a 200 ms stall the view advances as if 33 ms had passed
// instead of jumping.
constexpr int kCameraMaxStepMs = 33;
// Arrival: distance on each axis and zoom ratio.
constexpr double kCameraArrivalDistance = 1.555;
constexpr double kCameraArrivalZoom = 0.02;
// Applied to all velocities at each retry of a refused step: after eight retries about 4 % of the
// speed is left (0.666 to the power 8).
constexpr double kCameraSlowDown = 0.666;
constexpr int kCameraSlowRetries = 8;
constexpr int kCameraFallbackRetries = 20;
// Shared by SetSynchItem, Publish and FollowStep: the number of slots in the synchronised position
// property.
constexpr int kCameraSynchValues = 7;

bool Finite(double v)
{
    return std::isfinite(v);
}

// Equal within a relative tolerance of 1e-12, or an absolute one near 0.
bool Same(double a, double b)
{
    const double d = std::fabs(a - b);
    if (d <= 1e-12) return true;
    return d <= 1e-12 * qMax(std::fabs(a), std::fabs(b));
}

double Radians(double degrees)
{
    return degrees * double(kCameraPi) / 180.0;
}

C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}
}  // namespace

C_TCamera::C_TCamera(C_TScene* scene)
    : m_dampingX(kCameraDamping), m_dampingY(kCameraDamping), m_scene(scene), m_minZoom(kCameraMinZoom)
{
}

C_TCamera::~C_TCamera() = default;

// ---- derived values

double C_TCamera::GetScale() const
{
    // The follow factor can lift the product above the maximum, so the cap comes after the
    // multiplication; m_zoom itself stays without the factor.
    return qMin(m_maxZoom, m_zoom * FollowFactor());
}

double C_TCamera::GetTargetZoom() const
{
    return (m_destZoom != 0 ? m_destZoom : m_zoom) * FollowFactor();
}

double C_TCamera::GetUsableWidth() const
{
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    const double width = widget ? widget->width() : (m_scene ? m_scene->GetScreenWidth() : 0);
    // Negative when the margins together exceed the width, which is why FollowStep tests the ratio
    // it builds from this.
    return width - GetLeftMargin() - GetRightMargin();
}

double C_TCamera::GetUsableHeight() const
{
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    const double height = widget ? widget->height() : (m_scene ? m_scene->GetScreenHeight() : 0);
    return height - GetTopMargin() - GetBottomMargin();
}

// Positive infinity becomes the maximum; NaN and negative infinity become the minimum, since
// neither compares above 0.
double C_TCamera::ClampZoom(double zoom) const
{
    // A non-finite zoom never reaches the transform.
    if (!Finite(zoom)) return zoom > 0 ? m_maxZoom : m_minZoom;
    return qBound(m_minZoom, zoom, m_maxZoom);
}

// ---- transform and view test

void C_TCamera::RebuildTransform()
{
    TASSERT_GUI_THREAD();
    const double zoom = GetScale();
    m_transform = QTransform();
    // Each QTransform call acts before the ones already made, so a point is translated first, then
    // scaled, then rotated. With position (100, 50), zoom 2 and no angle, the point (110, 50)
    // lands on (20, 0), and the position itself lands on the origin.
    m_transform.rotate(m_degrees);
    m_transform.scale(zoom, zoom);
    m_transform.translate(-m_posX, -m_posY);
}

// True means refused. The refused state is then still in the members and in the scene's
// transforms, so the caller has to try another state or call Restore. While following, or without
// a scene, there is no test and the answer is false, which callers take as accepted.
bool C_TCamera::ApplyAndCheck()
{
    TASSERT_GUI_THREAD();
    if (m_following) return false;
    m_transformDirty = true;
    RebuildTransform();
    if (!m_scene) return false;
    m_scene->UpdateTransform();
    return m_scene->IsViewOutside();
}

// The scene is updated as well because the last ApplyAndCheck left it computed for the refused
// state.
void C_TCamera::Restore(double x, double y, double zoom)
{
    m_posX = x;
    m_posY = y;
    m_zoom = zoom;
    m_transformDirty = true;
    RebuildTransform();
    if (m_scene) m_scene->UpdateTransform();
}

// Limits x and y in place to the distance by which the scrolling area exceeds the visible part.
// With 1500 against 1000 the excess is 500: x may run from -250 to 250 when centred, 0 to 500 when
// docked left and -500 to 0 when docked right. A null scrolling area sets no limit.
void C_TCamera::ClampToScrollArea(double& x, double& y)
{
    TASSERT_GUI_THREAD();
    if (!m_scene) return;
    const QRect scrolling = m_scene->GetScrollingArea();
    if (scrolling.isNull()) return;
    const QRect clipping = m_scene->GetClippingArea();
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    const QRect widgetRect = widget ? widget->rect() : m_scene->GetWidgetRect();
    const double extraW = qMax(0.0, double(scrolling.width()) - qMin(clipping.width(), widgetRect.width()));
    const double extraH = qMax(0.0, double(scrolling.height()) - qMin(clipping.height(), widgetRect.height()));
    double minX = -extraW / 2, maxX = extraW / 2, minY = -extraH / 2, maxY = extraH / 2;
    switch (m_scene->GetDockCode()) {
    case C_TScene::DK_Right:
    case C_TScene::DK_TopRight:
    case C_TScene::DK_BottomRight:
        minX = -extraW;
        maxX = 0;
        break;
    case C_TScene::DK_Left:
    case C_TScene::DK_TopLeft:
    case C_TScene::DK_BottomLeft:
        minX = 0;
        maxX = extraW;
        break;
    default: break;
    }
    switch (m_scene->GetDockCode()) {
    case C_TScene::DK_Top:
    case C_TScene::DK_TopLeft:
    case C_TScene::DK_TopRight:
        minY = 0;
        maxY = extraH;
        break;
    case C_TScene::DK_Bottom:
    case C_TScene::DK_BottomLeft:
    case C_TScene::DK_BottomRight:
        minY = -extraH;
        maxY = 0;
        break;
    default: break;
    }
    if (x < minX || x > maxX) {
        x = qBound(minX, x, maxX);
        // Ends the fling on the axis that hit its limit; the other axis keeps its speed.
        m_velocityX = 0;
    }
    if (y < minY || y > maxY) {
        y = qBound(minY, y, maxY);
        m_velocityY = 0;
    }
}

// ---- immediate moves

bool C_TCamera::SetPosition(double x, double y)
{
    TASSERT_GUI_THREAD();
    if (!Finite(x) || !Finite(y)) return false;
    ClampToScrollArea(x, y);
    if (x == m_posX && y == m_posY) return true;
    const double oldX = m_posX, oldY = m_posY;
    m_posX = x;
    m_posY = y;
    // The transform is not rebuilt on this path; the dirty flag makes the next Update do it.
    if (m_following) {
        m_transformDirty = true;
        Publish();
        return true;
    }
    // When the full move is refused, each axis is tried alone, so a diagonal move slides along the
    // border. The result is then false although one coordinate may have changed, and nothing is
    // published here: Update finds such a change by comparing with its starting values.
    if (!ApplyAndCheck()) {
        Publish();
        return true;
    }
    // Only x moved.
    m_posY = oldY;
    if (!ApplyAndCheck()) return false;
    // Only y moved.
    m_posX = oldX;
    m_posY = y;
    if (!ApplyAndCheck()) return false;
    Restore(oldX, oldY, m_zoom);
    return false;
}

bool C_TCamera::SetPositionAndScale(double x, double y, double zoom)
{
    TASSERT_GUI_THREAD();
    if (!Finite(x) || !Finite(y) || !Finite(zoom)) return false;
    ClampToScrollArea(x, y);
    if (x == m_posX && y == m_posY && zoom == m_zoom) return true;
    // A zoom of 0 means keep the current one, matching m_destZoom, which Update passes in
    // unchanged.
    if (zoom == 0) return SetPosition(x, y);
    const double z = ClampZoom(zoom);
    if (z == m_zoom) return SetPosition(x, y);
    const double oldX = m_posX, oldY = m_posY, oldZoom = m_zoom;
    m_posX = x;
    m_posY = y;
    m_zoom = z;
    if (!ApplyAndCheck()) {
        if (m_following) m_transformDirty = true;
        if (m_scene) m_scene->SetLayoutChanged();
        Publish();
        return true;
    }
    // After a refusal the new position is tried with the old zoom, then the new zoom at the old
    // position. False can therefore still leave half of the request in effect; the old state comes
    // back when both halves fail.
    m_zoom = oldZoom;
    if (!ApplyAndCheck()) return false;
    m_posX = oldX;
    m_posY = oldY;
    m_zoom = z;
    if (!ApplyAndCheck()) return false;
    Restore(oldX, oldY, oldZoom);
    return false;
}

bool C_TCamera::SetScale(double zoom)
{
    TASSERT_GUI_THREAD();
    if (!Finite(zoom)) return false;
    if (zoom == GetScale()) return true;
    const double z = ClampZoom(zoom);
    // The limits leave nothing to change: at a maximum of 1 and a scale of 1, asking for 2 gives
    // false, while asking for 1 gives true above.
    if (z == GetScale()) return false;
    // Otherwise a running move would pull the zoom back toward its own destination. The motion
    // stays stopped even if the new zoom is refused below.
    StopMotion();
    const double oldZoom = m_zoom;
    m_zoom = z;
    m_transformDirty = true;
    if (!m_following && ApplyAndCheck()) {
        Restore(m_posX, m_posY, oldZoom);
        return false;
    }
    if (m_scene) m_scene->SetLayoutChanged();
    Publish();
    return true;
}

// Makes no view test and publishes nothing; the dirty flag has the next Update rebuild the
// transform, and RecentreIfOutside then deals with a view that the turn put outside.
bool C_TCamera::SetAngle(double degrees)
{
    TASSERT_GUI_THREAD();
    if (!Finite(degrees)) return false;
    if (degrees != m_degrees) {
        m_degrees = degrees;
        m_transformDirty = true;
    }
    return true;
}

// ---- smooth moves

bool C_TCamera::SetDestPosition(double x, double y, double l, double r, double t, double b)
{
    TASSERT_GUI_THREAD();
    if (!Finite(x) || !Finite(y) || !Finite(l) || !Finite(r) || !Finite(t) || !Finite(b)) return false;
    // Pixel margins are converted to scene units at the zoom the move will end with, not the
    // present one.
    double zd = GetTargetZoom();
    if (!(zd > 0) || !Finite(zd)) zd = 1.0;
    const double a = Radians(m_degrees);
    const double L = GetLeftMargin(), T = GetTopMargin(), R = GetRightMargin(), B = GetBottomMargin();
    if (m_scene) {
        // The destination stays inside the world less the view.
        const int hx = C_TItemSprite::ClampToInt(double(m_scene->GetWorldWidth()) - m_scene->GetWidth() - L - R) / 2;
        const int hy = C_TItemSprite::ClampToInt(double(m_scene->GetWorldHeight()) - m_scene->GetHeight() - T - B) / 2;
        if (x > hx) x = double(hx) - 1;
        if (x < -hx) x = 1.0 - hx;
        if (y > hy) y = double(hy) - 1;
        if (y < -hy) y = 1.0 - hy;
    }
    m_moving = true;
    const double c = std::cos(a), s = std::sin(a);
    // Shifts the destination so that the point appears in the middle of the area inside the
    // camera's margins, with the margins passed in counted the other way. The pixel offsets are
    // turned by the angle and divided by the zoom. At angle 0, zoom 1 and a left margin of 100
    // alone, x becomes x - 50, which shows the point 50 pixels right of the centre.
    m_destX = ((R - L) * c + (B - T) * s) / (2 * zd) + x - ((r - l) * c + (b - t) * s) / (2 * zd);
    m_destY = ((B - T) * c + (L - R) * s) / (2 * zd) + y - ((b - t) * c + (l - r) * s) / (2 * zd);
    return true;
}

// Starts no move by itself, as m_moving is left alone. A 0 passed here is raised to the minimum
// zoom and does not mean keep the current one.
void C_TCamera::SetDestScale(double zoom)
{
    TASSERT_GUI_THREAD();
    if (!Finite(zoom)) return;
    m_destZoom = ClampZoom(zoom);
}

// Bounds given in reverse are swapped. The current zoom is not adjusted: GetScale applies a lower
// maximum at once, but a higher minimum takes effect at the next zoom change.
void C_TCamera::SetZoomRange(double minimum, double maximum)
{
    TASSERT_GUI_THREAD();
    if (!Finite(minimum) || !Finite(maximum)) return;
    if (minimum > maximum) qSwap(minimum, maximum);
    if (minimum < kCameraZoomFloor) minimum = kCameraZoomFloor;
    if (maximum > kCameraZoomCeiling) maximum = kCameraZoomCeiling;
    // A range wholly below the floor keeps one usable zoom.
    if (maximum < minimum) maximum = minimum;
    m_minZoom = minimum;
    m_maxZoom = maximum;
}

void C_TCamera::SetMargin(int left, int right, int top, int bottom)
{
    TASSERT_GUI_THREAD();
    // Stored as a rectangle whose right and bottom edges are the margins: left 10 and right 30
    // give x 10 and width 20, and GetRightMargin adds them back to 30.
    m_margins = QRectF(left, top, double(right) - left, double(bottom) - top);
    m_transformDirty = true;
    Publish();
}

void C_TCamera::StopMotion()
{
    TASSERT_GUI_THREAD();
    m_velocityX = m_velocityY = 0;
    m_zoomVelocity = 0;
    // 0 stands for no destination zoom, so GetTargetZoom falls back to m_zoom.
    m_destZoom = 0;
    m_moving = false;
    m_snapAtEnd = false;
}

void C_TCamera::SetVelocity(double x, double y)
{
    TASSERT_GUI_THREAD();
    if (!Finite(x) || !Finite(y)) return;
    m_velocityX = x;
    m_velocityY = y;
}

void C_TCamera::SetScrollAllowed(bool x, bool y)
{
    TASSERT_GUI_THREAD();
    m_scrollX = x;
    m_scrollY = y;
}

void C_TCamera::SetFollowZoomFactor(double factor)
{
    TASSERT_GUI_THREAD();
    // Another client's value: a zoom factor that is not positive would flatten the view.
    if (!Finite(factor) || !(factor > 0)) return;
    m_followZoomFactor = factor;
    m_transformDirty = true;
}

// Goes round the view test and the scroll limits, as the last resort for a move the setters
// refuse. The transform is not marked here.
void C_TCamera::SnapToDestination()
{
    m_posX = m_destX;
    m_posY = m_destY;
    if (m_destZoom != 0) m_zoom = qMin(m_maxZoom, m_destZoom);
}

// ---- following

void C_TCamera::FollowItem(int itemId, int followArgument, bool follow, double speedFactor)
{
    TASSERT_GUI_THREAD();
    m_followedItem = itemId;
    m_followArgument = followArgument;
    m_following = follow;
    m_speedFactor = Finite(speedFactor) ? speedFactor : 1.0;
    m_transformDirty = true;
    // The first follow step runs at once, so an unknown item ends following here and not at the
    // next frame.
    if (!m_following || !FollowStep()) StopMotion();
}

// False means the item is gone and following has been switched off. Values that are missing or
// unusable return true: following goes on, and this frame keeps the destination it had.
bool C_TCamera::FollowStep()
{
    C_TItemManager* items = Items();
    C_TItem* item = items ? dynamic_cast<C_TItem*>(items->GetItem(quint32(m_followedItem))) : nullptr;
    if (!item || !item->GetSceneObject()) {
        TLOG_ERROR(QStringLiteral("C_TCamera::Update() Invalid item to follow ") + QString::number(m_followedItem));
        m_following = false;
        m_followedItem = 0;
        m_transformDirty = true;
        return false;
    }
    // The followed view as its camera published it: x, y, zoom, usable width and height,
    // left and right margins.
    float v[kCameraSynchValues] = {};
    for (int i = 0; i < kCameraSynchValues; ++i)
        if (!item->GetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, i, v[i])) return true;
    for (float value : v)
        if (!std::isfinite(value)) return true;
    // Another client writes these: a view without area is no view to follow this frame.
    if (!(v[3] > 0) || !(v[4] > 0)) return true;
    // The smaller ratio makes the whole followed view fit. Their 1000 × 500 in our 500 × 500 gives
    // min(0.5, 1) = 0.5, so their zoom of 1 becomes a target of 0.5 here.
    const float k = qMin(float(GetUsableWidth()) / v[3], float(GetUsableHeight()) / v[4]);
    if (!std::isfinite(k) || !(k > 0)) return true;
    m_destZoom = ClampZoom(double(v[2]) * k);
    // The followed view's side margins are in its own pixels, so they are scaled by k like the
    // zoom. m_destZoom is already set above, as SetDestPosition needs it.
    SetDestPosition(v[0], v[1], double(v[5]) * k, double(v[6]) * k, 60.0 * k, 0);
    m_moving = true;
    return true;
}

// ---- the per-frame step

void C_TCamera::Update(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    // Taken before anything moves, so that the comparison at the end also catches steps the
    // setters applied in part.
    const double startX = m_posX, startY = m_posY, startAngle = m_degrees, startZoom = GetScale();
    const double dt = qBound(0, elapsedMs, kCameraMaxStepMs);

    if (m_following && !FollowStep()) StopMotion();

    if (m_moving) {
        const double target = GetTargetZoom();
        // Zoom is compared as a ratio, so the tolerance of 2 % is the same at every magnification.
        const bool zoomArrived = !(target > 0) || std::fabs(GetScale() / target - 1) < kCameraArrivalZoom;
        if (std::fabs(m_posX - m_destX) < kCameraArrivalDistance && std::fabs(m_posY - m_destY) < kCameraArrivalDistance &&
            zoomArrived) {
            // Close enough: the rest is covered in one jump, which keeps the approach from
            // creeping on forever.
            if (!SetPositionAndScale(m_destX, m_destY, m_destZoom) && m_snapAtEnd) SnapToDestination();
            StopMotion();
        } else {
            // The factor stretches the time constant, so a speed factor of 2 makes following half
            // as fast. A factor of 0 leaves the velocities as they are.
            const double w = m_following ? kCameraMoveMs * m_speedFactor : kCameraMoveMs;
            if (w != 0 && Finite(w)) {
                // Speed is proportional to the distance left, so the move slows as it nears its
                // end: 600 units away gives 10 per ms, and a 16 ms frame covers 160 of them.
                m_velocityX = (m_destX - m_posX) / w;
                m_velocityY = (m_destY - m_posY) / w;
                m_zoomVelocity = target > 0 ? (target / GetScale() - 1) / w : 0;
            }
        }
    }

    double nx = m_posX + m_velocityX * dt;
    double ny = m_posY + m_velocityY * dt;
    // The zoom grows by a factor, not a sum: from 0.5 toward 1 the velocity is 1/60 per ms, and 30
    // ms multiply the zoom by 1.5 to 0.75.
    double nz = (1 + m_zoomVelocity * dt) * m_zoom;
    // The step is too small to move anything, or the frame lasted 0 ms; halving lets a leftover
    // speed die out.
    if (Same(nx, m_posX) && Same(ny, m_posY) && nz == m_zoom) {
        if (!Same(m_velocityX, 0)) m_velocityX /= 2;
        if (!Same(m_velocityY, 0)) m_velocityY /= 2;
    } else if (!SetPositionAndScale(nx, ny, nz)) {
        bool placed = false;
        for (int retry = 1; retry <= kCameraSlowRetries && !placed; ++retry) {
            m_velocityX *= kCameraSlowDown;
            m_velocityY *= kCameraSlowDown;
            m_zoomVelocity *= kCameraSlowDown;
            // Recomputed from the members, because a refused attempt may already have moved one
            // axis or changed the zoom.
            nx = m_posX + m_velocityX * dt;
            ny = m_posY + m_velocityY * dt;
            nz = (1 + m_zoomVelocity * dt) * m_zoom;
            if (SetPositionAndScale(nx, ny, nz)) {
                placed = true;
                if (retry == kCameraSlowRetries) StopMotion();
            }
        }
        if (!placed) {
            // Toward the origin from the destination, then the destination itself.
            double bx = std::trunc(m_destX), by = std::trunc(m_destY);
            double factor = 0.95;
            for (int attempt = 0; attempt < kCameraFallbackRetries && !placed; ++attempt, factor -= 0.02) {
                // The shrinking accumulates: 1000 becomes 950, then 883 with the factor 0.93, so
                // twenty attempts reach close to the origin.
                bx = std::trunc(bx * factor);
                by = std::trunc(by * factor);
                placed = SetPositionAndScale(bx, by, m_destZoom);
            }
            if (!placed && !SetPositionAndScale(m_destX, m_destY, m_destZoom) && m_snapAtEnd) SnapToDestination();
            StopMotion();
        }
    }

    // Damping is for a fling; a smooth move sets its velocities anew from the distance. It works
    // per call, not per millisecond: a speed of 1 falls below the floor after 23 calls and is
    // zeroed by the next.
    if (!m_moving) {
        if (m_velocityX > -kCameraFlingFloor && m_velocityX < kCameraFlingFloor) m_velocityX = 0;
        if (m_velocityY > -kCameraFlingFloor && m_velocityY < kCameraFlingFloor) m_velocityY = 0;
        m_velocityX *= m_dampingX;
        m_velocityY *= m_dampingY;
    }

    const bool changed = !Same(m_posX, startX) || !Same(m_posY, startY) || m_degrees != startAngle || GetScale() != startZoom;
    // A move back into the world that made no progress this frame would stay stuck outside, so it
    // jumps to its destination.
    if (!changed && m_moving && m_snapAtEnd) {
        SnapToDestination();
        m_transformDirty = true;
        Publish();
        StopMotion();
    } else if (changed) {
        Publish();
        m_transformDirty = true;
    }

    // The flag stays set after the rebuild; ClearTransformDirty is what resets it.
    if (m_transformDirty) RebuildTransform();
    RecentreIfOutside();
}

void C_TCamera::RecentreIfOutside()
{
    TASSERT_GUI_THREAD();
    // Sets up a smooth move that the following Updates carry out, and sets it up again each frame
    // while the view is still outside.
    if (!m_scene || !m_scene->IsViewOutside()) return;
    if (m_scene->GetContraintAreaActivatedFlag()) {
        const QRect area = m_scene->GetContraintAreaRect();
        // The larger ratio is the zoom at which the view fits inside the area on both axes: 1000 ×
        // 800 usable pixels over 2000 × 1000 give max(0.5, 0.8) = 0.8. The small addition below
        // keeps the view just within the edges.
        const float ratio = qMax(float(GetUsableWidth()) / float(area.width()), float(GetUsableHeight()) / float(area.height()));
        m_destZoom = ClampZoom(double(ratio) + 0.001);
        SetDestPosition(area.left() + area.width() / 2, area.top() + area.height() / 2, 0, 0, 0, 0);
        return;
    }
    const double z = GetScale();
    // Moves the zoom part of the way toward 1 from either side, 0.5 to 0.53125 and 2 to 1.75
    // before clamping, while the position goes halfway to the origin.
    m_destZoom = ClampZoom(((1 - z) * 0.125 + 1) * z);
    SetDestPosition(m_posX / 2, m_posY / 2, 0, 0, 0, 0);
    m_snapAtEnd = true;
}

// ---- publishing

void C_TCamera::Publish()
{
    TASSERT_GUI_THREAD();
    C_TItemManager* items = Items();
    // Both items are looked up by id on each call, so a deleted one is skipped and no pointer to
    // it is kept.
    if (!items || !m_scene) return;
    const float zoom = float(GetScale());
    // Silent writes: the scene item's own change handler would move this camera between x
    // and y.
    if (C_TItem* own = dynamic_cast<C_TItem*>(items->GetItem(quint32(m_scene->GetID())))) {
        if (own->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)) {
            own->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, TSceneViewElement::kX, float(m_posX), true);
            own->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, TSceneViewElement::kY, float(m_posY), true);
            own->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, TSceneViewElement::kZoom, zoom, true);
        }
    }
    if (!m_synchItem) return;
    C_TItem* synch = dynamic_cast<C_TItem*>(items->GetItem(m_synchItem));
    if (!synch) {
        // Deleted since: forgotten once.
        m_synchItem = 0;
        return;
    }
    // The order is the layout FollowStep reads by index; a change here has to be made there too.
    const float values[kCameraSynchValues] = {float(m_posX),           float(m_posY),           zoom, float(GetUsableWidth()),
                                              float(GetUsableHeight()), float(GetLeftMargin()), float(GetRightMargin())};
    for (int i = 0; i < kCameraSynchValues; ++i)
        synch->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, i, values[i], true);
}

void C_TCamera::SetSynchItem(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    m_synchItem = item ? item->GetID() : 0;
    if (!item) return;
    // Makes room for all the values Publish writes. They arrive with the next Publish, not here.
    if (C_TProperty* position = item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)) position->Resize(kCameraSynchValues);
}
