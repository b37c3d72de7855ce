#include "c_tcamera.h"

#include "c_titem.h"
#include "c_tscene.h"

#include <QtMath>

namespace {
// Given in single precision.
constexpr float kDamping = 0.85f;
constexpr float kMinZoom = 0.025f;
}  // namespace

C_TCamera::C_TCamera(C_TScene* scene) : m_dampingX(kDamping), m_dampingY(kDamping), m_scene(scene), m_minZoom(kMinZoom) {}

C_TCamera::~C_TCamera() = default;

void C_TCamera::Update(int elapsedMs)
{
    Q_UNUSED(elapsedMs);
}

bool C_TCamera::SetPositionAndScale(double x, double y, double zoom)
{
    m_posX = x;
    m_posY = y;
    if (zoom != 0) m_zoom = zoom;
    return true;
}

bool C_TCamera::SetPosition(double x, double y)
{
    m_posX = x;
    m_posY = y;
    m_x = float(x);
    m_y = float(y);
    return true;
}

bool C_TCamera::SetDestPosition(double x, double y, double, double, double, double)
{
    m_destX = x;
    m_destY = y;
    m_moving = true;
    return true;
}

void C_TCamera::SetDestScale(double zoom)
{
    m_destZoom = ClampZoom(zoom);
}

void C_TCamera::SetZoomRange(double minimum, double maximum)
{
    m_minZoom = minimum;
    m_maxZoom = maximum;
}

void C_TCamera::SetMargin(int left, int right, int top, int bottom)
{
    m_margins = QRectF(left, top, double(right) - left, double(bottom) - top);
    m_transformDirty = true;
}

bool C_TCamera::SetScale(double zoom)
{
    m_zoom = zoom;
    m_scale = float(zoom);
    return true;
}

double C_TCamera::GetScale() const
{
    return qMin(m_maxZoom, m_zoom * FollowFactor());
}

bool C_TCamera::SetAngle(double degrees)
{
    if (degrees != m_degrees) {
        m_degrees = degrees;
        m_transformDirty = true;
    }
    return true;
}

void C_TCamera::FollowItem(int itemId, int followArgument, bool follow, double speedFactor)
{
    m_followedItem = itemId;
    m_followArgument = followArgument;
    m_following = follow;
    m_speedFactor = speedFactor;
}

void C_TCamera::RebuildTransform()
{
    m_transform = QTransform();
    m_transform.rotate(m_degrees);
    m_transform.scale(GetScale(), GetScale());
    m_transform.translate(-m_posX, -m_posY);
}

bool C_TCamera::ApplyAndCheck()
{
    return false;
}

void C_TCamera::ClampToScrollArea(double&, double&) {}
void C_TCamera::Publish() {}

void C_TCamera::StopMotion()
{
    m_velocityX = m_velocityY = 0;
    m_zoomVelocity = 0;
    m_destZoom = 0;
    m_moving = false;
    m_snapAtEnd = false;
}

void C_TCamera::SetFollowZoomFactor(double factor)
{
    m_followZoomFactor = factor;
    m_transformDirty = true;
}

void C_TCamera::SetSynchItem(C_TItem* item)
{
    m_synchItem = item ? item->GetID() : 0;
}

void C_TCamera::RecentreIfOutside() {}

void C_TCamera::SetVelocity(double x, double y)
{
    m_velocityX = x;
    m_velocityY = y;
}

double C_TCamera::GetTargetZoom() const
{
    return (m_destZoom != 0 ? m_destZoom : m_zoom) * FollowFactor();
}

void C_TCamera::SetScrollAllowed(bool x, bool y)
{
    m_scrollX = x;
    m_scrollY = y;
}

double C_TCamera::GetUsableWidth() const
{
    return 0;
}

double C_TCamera::GetUsableHeight() const
{
    return 0;
}

bool C_TCamera::FollowStep()
{
    return m_following;
}

double C_TCamera::ClampZoom(double zoom) const
{
    return qBound(m_minZoom, zoom, m_maxZoom);
}

void C_TCamera::Restore(double x, double y, double zoom)
{
    m_posX = x;
    m_posY = y;
    m_zoom = zoom;
}

void C_TCamera::SnapToDestination() {}
