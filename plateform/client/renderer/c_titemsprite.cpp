/*
 * Keeps a sprite's transforms, screen corners and screen rectangle current and tells the renderer
 * which pixels to repaint. A setter such as SetPosition stores its value and raises a dirty flag;
 * Update turns the flags into new geometry, parent before child, because a child multiplies its
 * transform by its parent's finished one. InvalidateRect belongs between Update and the draw,
 * since BeginDraw overwrites the previous rectangle that is needed to erase the old place. Hit
 * tests, the overlap test and culling read the corners left by the last update.
 */
#include "c_titemsprite.h"

#include "c_trenderer2dqtsoft.h"
#include "c_tscenedrawlist.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlinegeometry.h"

#include <QPolygonF>
#include <QRegion>

#include <cmath>
#include <limits>
#include <vector>

namespace {
const QString kSpriteCounterName = QStringLiteral("C_TItemSprite");

// ---- what the sprite reads of its scene's draw list and of the renderer widget
double SpriteListZoom(const C_TSceneDrawList* list)
{
    return list->GetZoom();
}
const QTransform& SpriteListTransform(const C_TSceneDrawList* list)
{
    return list->GetTransform();
}
const QRect& SpriteListClip(const C_TSceneDrawList* list)
{
    return list->GetClipRect();
}
void SpriteListVacate(C_TSceneDrawList* list, const QRect& rect)
{
    list->AddVacatedRect(rect);
}
void SpriteListNeedsResort(C_TSceneDrawList* list)
{
    list->SetResortNeeded();
}

// The fallback order of child lists; SetOrderCompare returns to it when given null.
constexpr C_TItemSprite::OrderCompare SpriteDefaultCompare = &C_TSceneDrawList::CompareDrawOrder;

C_TRenderer2DQtSoft* SpriteWidget()
{
    return C_TRenderer2DQtSoft::GetInstance();
}
bool SpriteWidgetFullRepaint(const C_TRenderer2DQtSoft* widget)
{
    return widget->IsFullRepaint();
}
bool SpriteWidgetRegionTouches(const C_TRenderer2DQtSoft* widget, const QRect& rect)
{
    // The empty check comes first, so a sprite without a place on screen never counts as touched.
    return !C_TItemSprite::IsEmptyRect(rect) && widget->GetDirtyRegion().intersects(rect);
}
void SpriteWidgetAddDirty(C_TRenderer2DQtSoft* widget, const QRect& rect)
{
    widget->AddDirtyRect(rect);
}

bool SpritePointIsFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The walks over a sub-tree that are running: a sprite's Update, UpdateGeometry or export
// called by one of them does its own part only, and the walk visits the children. Everything
// runs on the GUI thread.
bool s_inUpdateWalk = false;
bool s_inGeometryWalk = false;
struct S_TSpriteExportWalk
{
    C_TItemSprite* requested = nullptr;
};
// Set while an export walk runs. It points to a local of the outermost DrawChildrenForExport,
// which resets it before returning.
S_TSpriteExportWalk* s_exportWalk = nullptr;

// The stacks of the three walks, kept between ticks so that a tick allocates nothing.
std::vector<C_TItemSprite*>& WalkStack(int walk)
{
    // Index 0 belongs to Update, 1 to UpdateGeometry and 2 to export. A walk clears its stack at
    // the start, so a second walk of the same kind must not begin inside it; the markers above
    // prevent that.
    static std::vector<C_TItemSprite*> stacks[3];
    return stacks[walk];
}

// Children in reverse order, so that the first comes off the stack first.
void PushSpriteChildren(std::vector<C_TItemSprite*>& stack, const QList<C_TItemSprite*>& children)
{
    for (auto it = children.crbegin(); it != children.crend(); ++it) stack.push_back(*it);
}

// Bisection of the child and draw lists: the place of a new element.
int SpriteInsertPosition(const QList<C_TItemSprite*>& list, const C_TItemSprite* child, C_TItemSprite::OrderCompare compare)
{
    // The list must already be sorted by the same compare. Placing 25 into 10, 20, 30: mid 1 says
    // later, so lo becomes 2; mid 2 says earlier and lo equals mid, so the place is 2. Without a
    // compare the element goes last.
    if (list.isEmpty() || !compare) return list.size();
    int lo = 0;
    int hi = list.size() - 1;
    for (;;) {
        const int mid = (lo + hi) >> 1;
        const int r = compare(child, list.at(mid), false);
        // On a tie the new element takes the place of the equal one and so lands in front of it.
        if (r == 0) return mid;
        if (r < 0) {
            // Nothing is left below mid; going on would put hi below lo.
            if (lo == mid) return lo;
            hi = mid - 1;
        } else {
            if (hi == mid) return hi + 1;
            lo = mid + 1;
        }
    }
}
}  // namespace

C_TItemSprite::C_TItemSprite() : m_orderCompare(SpriteDefaultCompare)
{
    // Empty rectangles mean that nothing of the sprite is on screen yet.
    m_screenRect = EmptyRect();
    m_previousScreenRect = EmptyRect();
    CountInstanceCreated(kSpriteCounterName);
}

C_TItemSprite::~C_TItemSprite()
{
    CountInstanceDeleted(kSpriteCounterName);
    // The children outlive their parent only by mistake of an owner; they must not keep a
    // pointer to a deleted sprite.
    for (C_TItemSprite* child : qAsConst(m_children)) {
        // Parent and container are set separately and may differ, so each is compared on its own.
        // The children are detached, not deleted.
        if (child->m_parent == this) child->m_parent = nullptr;
        if (child->m_container == this) child->m_container = nullptr;
    }
    m_children.clear();
    // Without this the parent's walks would reach a deleted sprite.
    if (m_parent) m_parent->RemoveChild(this);
    delete[] m_points;
}

// Resets the sprite to its starting state with room for the given number of corners. It forgets
// the parent without leaving that parent's child list, so it belongs in a constructor, before any
// parent is set. With fewer than 4 points the sprite has no screen rectangle and cannot be hit.
void C_TItemSprite::InitPoints(int count)
{
    TASSERT_GUI_THREAD();
    if (count < 0) count = 0;
    m_container = nullptr;
    m_parent = nullptr;
    m_drawList = nullptr;
    delete[] m_points;
    m_points = count > 0 ? new QPointF[count] : nullptr;
    m_pointCount = count;
    m_geometryDirty = true;
    m_appearanceDirty = true;
    m_x = 0;
    m_y = 0;
    m_anchorX = 0;
    m_anchorY = 0;
    m_angle = 0;
    m_color = QColor(255, 255, 255, 255);
    m_secondColor = QColor();
    m_width = 0;
    m_height = 0;
    m_shown = true;
    m_layer = 0;
    m_tileMode = false;
    m_orderCompare = SpriteDefaultCompare;
}

int C_TItemSprite::ClampToInt(double v)
{
    return TLineGeometry::ClampTrunc(v);
}

int C_TItemSprite::ClampToPixel(double v)
{
    return TLineGeometry::ClampScreen(v);
}

// ---- update

void C_TItemSprite::VacateRects()
{
    // Hands the places the sprite occupied to the draw list. Emptying them afterwards means that a
    // sprite staying hidden reports them once and not at every update.
    for (QRect* rect : {&m_screenRect, &m_previousScreenRect}) {
        if (IsEmptyRect(*rect)) continue;
        if (m_drawList) SpriteListVacate(m_drawList, *rect);
        *rect = EmptyRect();
    }
}

void C_TItemSprite::UpdateSelf()
{
    // Full transparency counts as hidden, and a hidden parent hides its children. Nothing in this
    // method shows a sprite again.
    if (m_color.alpha() == 0) SetVisible(false);
    if (m_parent) {
        if (!m_parent->IsShown()) SetVisible(false);
        // The parent's flag is still up at this point because drawing clears it, not Update. That
        // is how a move reaches the whole sub-tree within one walk.
        if (m_parent->m_geometryDirty) {
            m_geometryDirty = true;
            m_changing = true;
        }
    }
    if (!m_shown) {
        VacateRects();
        return;
    }
    // Each of the three steps reads the result of the one before. Returning here leaves m_changing
    // set, so the first update with clean geometry still goes through the branch below and marks
    // the sprite as settled.
    if (m_geometryDirty) {
        UpdateTransform();
        UpdatePoints();
        UpdateRect();
        m_rectUpdated = true;
        return;
    }
    if (m_appearanceDirty || m_changing) {
        if (m_changing) {
            m_changing = false;
            m_settled = true;
        }
        UpdateRect();
        m_rectUpdated = true;
    }
}

bool C_TItemSprite::Update()
{
    UpdateSelf();
    if (s_inUpdateWalk || m_children.isEmpty()) return true;
    s_inUpdateWalk = true;
    std::vector<C_TItemSprite*>& stack = WalkStack(0);
    stack.clear();
    PushSpriteChildren(stack, m_children);
    while (!stack.empty()) {
        C_TItemSprite* child = stack.back();
        stack.pop_back();
        child->Update();
        // Children of a hidden sprite are pushed too: they have to notice the hidden parent, hide
        // themselves and give up their rectangles.
        PushSpriteChildren(stack, child->m_children);
    }
    s_inUpdateWalk = false;
    return true;
}

bool C_TItemSprite::UpdateGeometrySelf()
{
    // Computes the geometry whatever the dirty flags say, and as if the sprite were not fixed to
    // the screen, so no zoom correction is applied. The member is changed directly because
    // SetScreenFixed would raise the geometry flag, and it must be restored on both ways out.
    const bool screenFixed = m_screenFixed;
    m_screenFixed = false;
    if (m_color.alpha() == 0) SetVisible(false);
    if (m_parent && !m_parent->IsShown()) SetVisible(false);
    if (!m_shown) {
        VacateRects();
        m_screenFixed = screenFixed;
        return false;
    }
    UpdateTransform();
    UpdatePoints();
    UpdateRect();
    m_rectUpdated = true;
    m_screenFixed = screenFixed;
    return true;
}

bool C_TItemSprite::UpdateGeometry()
{
    if (!UpdateGeometrySelf()) return false;
    if (s_inGeometryWalk || m_children.isEmpty()) return true;
    s_inGeometryWalk = true;
    std::vector<C_TItemSprite*>& stack = WalkStack(1);
    stack.clear();
    PushSpriteChildren(stack, m_children);
    while (!stack.empty()) {
        C_TItemSprite* child = stack.back();
        stack.pop_back();
        // Unlike in Update, a hidden child returns false and its sub-tree is skipped.
        if (child->UpdateGeometry()) PushSpriteChildren(stack, child->m_children);
    }
    s_inGeometryWalk = false;
    return true;
}

void C_TItemSprite::InvalidateRect()
{
    TASSERT_GUI_THREAD();
    // m_rectUpdated is raised by the update; without a new rectangle there is nothing to repaint.
    if (!m_rectUpdated || IsEmptyRect(m_screenRect)) return;
    C_TRenderer2DQtSoft* widget = SpriteWidget();
    if (!widget || SpriteWidgetFullRepaint(widget)) return;
    // The old place is repainted to erase the sprite and the new one to show it. Adding the first
    // may switch the widget to a full repaint, which makes the second needless.
    SpriteWidgetAddDirty(widget, m_previousScreenRect);
    if (!SpriteWidgetFullRepaint(widget)) SpriteWidgetAddDirty(widget, m_screenRect);
}

// ---- painting

bool C_TItemSprite::BeginDraw()
{
    // Tells the caller whether to paint: the sprite must not be off screen, and its old or new
    // rectangle must touch the dirty region unless everything is repainted. The flags are cleared
    // even when the answer is no.
    m_geometryDirty = false;
    m_appearanceDirty = false;
    bool paint = false;
    if (!IsOffScreen(m_pointCount)) {
        const C_TRenderer2DQtSoft* widget = SpriteWidget();
        paint = widget && (SpriteWidgetFullRepaint(widget) || SpriteWidgetRegionTouches(widget, m_screenRect)
                           || SpriteWidgetRegionTouches(widget, m_previousScreenRect));
    }
    // From here on the current rectangle is the one the next InvalidateRect erases.
    m_previousScreenRect = m_screenRect;
    return paint;
}

bool C_TItemSprite::BeginUnculledDraw()
{
    m_geometryDirty = false;
    m_appearanceDirty = false;
    m_settled = false;
    const C_TRenderer2DQtSoft* widget = SpriteWidget();
    const bool paint = widget && (SpriteWidgetFullRepaint(widget) || widget->IsDirty(m_screenRect)
                                  || widget->IsDirty(m_previousScreenRect));
    // Moves the rectangle over and leaves the current one empty until the next UpdateRect. If it
    // is already empty, the previous rectangle is kept, so the last known place is not lost.
    if (!IsEmptyRect(m_screenRect)) {
        m_previousScreenRect = m_screenRect;
        m_screenRect = EmptyRect();
    }
    return paint;
}

void C_TItemSprite::DrawForExport(C_TExportPainter& painter)
{
    TASSERT_GUI_THREAD();
    DrawTo(painter);
    DrawChildrenForExport(painter);
}

void C_TItemSprite::DrawChildrenForExport(C_TExportPainter& painter)
{
    if (s_exportWalk) {
        // A nested call only notes which sprite wants its children exported; the outer walk visits
        // them after that sprite's DrawForExport has returned. An override that does not call this
        // method therefore leaves its whole sub-tree out of the export.
        s_exportWalk->requested = this;
        return;
    }
    S_TSpriteExportWalk walk;
    s_exportWalk = &walk;
    // Sorted just before use, because the keys the children are ordered by may have changed since
    // they were inserted.
    ResortChildren();
    std::vector<C_TItemSprite*>& stack = WalkStack(2);
    stack.clear();
    PushSpriteChildren(stack, m_children);
    while (!stack.empty()) {
        C_TItemSprite* child = stack.back();
        stack.pop_back();
        // Reset for each child, or one that asks for nothing would have the children of an earlier
        // sprite pushed again.
        walk.requested = nullptr;
        child->DrawForExport(painter);
        if (C_TItemSprite* asked = walk.requested) {
            asked->ResortChildren();
            PushSpriteChildren(stack, asked->m_children);
        }
    }
    s_exportWalk = nullptr;
}

// ---- geometry

float C_TItemSprite::DrawListZoom() const
{
    return m_drawList ? float(SpriteListZoom(m_drawList)) : 1.0f;
}

bool C_TItemSprite::HasFiniteGeometry() const
{
    for (double v : {m_x, m_y, m_angle, m_anchorX, m_anchorY, m_width, m_height})
        if (!std::isfinite(v)) return false;
    return true;
}

QTransform C_TItemSprite::InvalidTransform()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return QTransform(nan, nan, nan, nan, nan, nan, nan, nan, nan);
}

void C_TItemSprite::UpdateTransform()
{
    m_localTransform.reset();
    double x = m_x;
    double y = m_y;
    // A position fixed to the screen is divided by the zoom: at zoom 2 an x of 100 becomes 50. A
    // zoom of 0 gives an infinity or NaN, which the next check catches.
    if (m_screenFixed && m_drawList) {
        const float zoom = float(SpriteListZoom(m_drawList));
        x /= zoom;
        y /= zoom;
    }
    if (!HasFiniteGeometry() || !std::isfinite(x) || !std::isfinite(y)) {
        // Covers no pixel and hits nothing; Qt would ignore the NaN and draw at the origin.
        m_localTransform = InvalidTransform();
        m_sceneRect = QRectF();
        m_outline = QPolygonF();
        return;
    }
    // Qt applies the last call first: the anchor moves to the origin, then comes the rotation,
    // then the shift to the position. With anchor (10, 0), position (100, 100) and 90 degrees, the
    // point (20, 0) goes to (10, 0), then (0, 10), then (100, 110).
    m_localTransform.translate(x, y);
    m_localTransform.rotate(m_angle);
    m_localTransform.translate(-m_anchorX, -m_anchorY);
    // The parent's transform already contains those of its ancestors, so one product leads to
    // scene coordinates. It also means that the parent has to be updated first.
    if (m_parent) m_localTransform = m_localTransform * m_parent->m_localTransform;
    const QRectF local = LocalRect();
    m_sceneRect = m_localTransform.mapRect(local);
    m_outline = m_localTransform.map(QPolygonF(local));
}

void C_TItemSprite::ComputeGlobalTransform()
{
    m_globalTransform = m_localTransform;
    if (!m_drawList) return;
    // The sprite's own transform acts first, then the scene's view.
    m_globalTransform = m_localTransform * SpriteListTransform(m_drawList);
    if (m_screenFixed) {
        // Scales about the sprite's own origin, so its position is unaffected: at zoom 2 the
        // factor is 0.5.
        const float quotient = 1.0f / float(SpriteListZoom(m_drawList));
        m_globalTransform.scale(quotient, quotient);
    }
    m_inverseGlobalTransform = m_globalTransform.inverted();
}

QPointF C_TItemSprite::MapAffine(double x, double y) const
{
    // The affine formula is written out so that a NaN in the transform reaches the result, where
    // UpdateRect can detect it.
    const QTransform& t = m_globalTransform;
    return QPointF(t.m11() * x + t.m21() * y + t.dx(), t.m12() * x + t.m22() * y + t.dy());
}

void C_TItemSprite::UpdatePoints()
{
    ComputeGlobalTransform();
    if (m_pointCount < 4) return;
    const double w = m_width / 2;
    const double h = m_height / 2;
    // The corners run top-left, top-right, bottom-right, bottom-left around the sprite's centre.
    // The point tests rely on this order for their signs.
    m_points[0] = MapAffine(-w, -h);
    m_points[1] = MapAffine(w, -h);
    m_points[2] = MapAffine(w, h);
    m_points[3] = MapAffine(-w, h);
}

void C_TItemSprite::UpdateRect()
{
    if (m_pointCount < 4) {
        m_screenRect = EmptyRect();
        return;
    }
    double minX = m_points[0].x();
    double maxX = minX;
    double minY = m_points[0].y();
    double maxY = minY;
    for (int i = 0; i < 4; ++i) {
        const QPointF& p = m_points[i];
        if (!SpritePointIsFinite(p)) {
            // Nothing to repaint for geometry that is not a number.
            m_screenRect = EmptyRect();
            return;
        }
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // One pixel is added on each side: corners from 10 to 20 give 9 to 21 before ClampToPixel.
    m_screenRect = QRect(QPoint(ClampToPixel(minX - 1), ClampToPixel(minY - 1)),
                         QPoint(ClampToPixel(maxX + 1), ClampToPixel(maxY + 1)));
}

QPointF C_TItemSprite::MapFromLocal(double x, double y) const
{
    return m_localTransform.map(QPointF(x, y));
}

QPointF C_TItemSprite::MapToScreen(double x, double y) const
{
    return m_globalTransform.map(QPointF(x, y));
}

// ---- point tests

bool C_TItemSprite::HitTest(int x, int y, int tolerance)
{
    TASSERT_GUI_THREAD();
    return HitTestShape(x, y, tolerance);
}

bool C_TItemSprite::HitTestShape(int x, int y, int tolerance)
{
    TASSERT_GUI_THREAD();
    if (m_pointCount < 4) return false;
    static constexpr int kEdges[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    const double t2 = double(tolerance) * double(tolerance);
    for (const auto& edge : kEdges) {
        const QPointF& a = m_points[edge[0]];
        const QPointF& b = m_points[edge[1]];
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double e = (x - a.x()) * dy - (y - a.y()) * dx;
        // Written so that a NaN (or a degenerate edge) fails.
        if (tolerance == 0) {
            if (!(e < 0)) return false;
        } else if (!(e * e / (dx * dx + dy * dy) < t2)) {
            return false;
        }
    }
    return true;
}

bool C_TItemSprite::ContainsPoint(int x, int y, int margin)
{
    TASSERT_GUI_THREAD();
    if (m_pointCount < 4) return false;
    static constexpr int kEdges[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    const double m2 = double(margin) * double(margin);
    for (const auto& edge : kEdges) {
        const QPointF& a = m_points[edge[0]];
        const QPointF& b = m_points[edge[1]];
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double e = (x - a.x()) * dy - (y - a.y()) * dx;
        // The point has to be on the inner side of all four edges; a point on an edge, or a NaN,
        // fails.
        if (!(e < 0)) return false;
        // The squared distance to the edge must exceed the squared margin. For a point 10 pixels
        // inside, margin 5 passes with 25 < 100, while margin 10 fails because 100 < 100 is false.
        if (!(m2 < e * e / (dx * dx + dy * dy))) return false;
    }
    return true;
}

namespace {
bool SpriteEdgeSide(const QPointF& a, const QPointF& b, const QPointF& q)
{
    return (q.y() - a.y()) * (b.x() - a.x()) - (q.x() - a.x()) * (b.y() - a.y()) >= 0;
}

// Whether one of four edges of `self` keeps every corner of `other` off its reference side.
bool SpriteEdgeSeparates(const QPointF* self, const QPointF* other)
{
    // Two corners make the edge; the third is a corner of the same sprite off that edge and marks
    // its inner side.
    static constexpr int kEdges[4][3] = {{0, 1, 2}, {0, 3, 2}, {3, 2, 0}, {2, 1, 0}};
    for (const auto& edge : kEdges) {
        const QPointF& a = self[edge[0]];
        const QPointF& b = self[edge[1]];
        const bool reference = SpriteEdgeSide(a, b, self[edge[2]]);
        bool any = false;
        for (int i = 0; i < 4 && !any; ++i) any = SpriteEdgeSide(a, b, other[i]) == reference;
        // All corners of the other sprite lie beyond this edge, so the two cannot overlap.
        if (!any) return true;
    }
    return false;
}
}  // namespace

bool C_TItemSprite::Overlaps(C_TItemSprite* other)
{
    TASSERT_GUI_THREAD();
    if (!other || !IsShown() || !other->IsShown()) return false;
    if (m_pointCount < 4 || other->m_pointCount < 4) return false;
    // Both directions are needed: the separating line between two convex shapes may run along an
    // edge of either one.
    return !SpriteEdgeSeparates(m_points, other->m_points) && !SpriteEdgeSeparates(other->m_points, m_points);
}

bool C_TItemSprite::IsFarFrom(int x, int y, double factor)
{
    TASSERT_GUI_THREAD();
    if (m_pointCount < 4) return true;
    int minX = ClampToInt(m_points[0].x());
    int maxX = minX;
    int minY = ClampToInt(m_points[0].y());
    int maxY = minY;
    int sumX = 0;
    int sumY = 0;
    for (int i = 0; i < 4; ++i) {
        const int px = ClampToInt(m_points[i].x());
        const int py = ClampToInt(m_points[i].y());
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        sumX = ClampToInt(double(sumX) + m_points[i].x());
        sumY = ClampToInt(double(sumY) + m_points[i].y());
    }
    // The centre is the mean of the four corners, the shift by 2 dividing the sum by 4.
    const double cx = double(sumX >> 2);
    const double cy = double(sumY >> 2);
    const double w = double(maxX) - double(minX);
    const double h = double(maxY) - double(minY);
    const double distance = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    // Both sides are squared, so the factor applies to the squared diagonal: 0.25 stands for half
    // the diagonal. A 100 x 50 box with factor 1 has the limit 12500, and a point exactly that far
    // away does not count as far.
    const double limit = std::trunc((w * w + h * h) * factor);
    return distance > limit;
}

bool C_TItemSprite::IsOffScreen(int count) const
{
    // Without a draw list there is no clip rectangle to be outside of.
    if (!m_drawList) return false;
    const QRect clip = SpriteListClip(m_drawList);
    const int n = std::min(count, m_pointCount);
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF& p = m_points[i];
        if (p.x() < clip.left()) ++left;
        // QRect's right() is the last pixel inside, so 1 is added to get the edge: a clip from 0
        // with width 100 has right() 99 and ends at 100.
        if (p.x() > double(clip.right()) + 1) ++right;
        if (p.y() < clip.top()) ++top;
        if (p.y() > double(clip.bottom()) + 1) ++bottom;
    }
    // Off screen means that all corners lie beyond the same side. A large sprite with corners
    // beyond different sides may still cover the clip and is kept. With no points at all the
    // counts match at 0, and the sprite counts as off screen.
    return left == n || right == n || top == n || bottom == n;
}

// ---- colour and visibility

void C_TItemSprite::SetColor(const QColor& color, bool multiplyParentAlpha)
{
    TASSERT_GUI_THREAD();
    if (color == m_color) return;
    m_color = color;
    // Alpha is multiplied in whole numbers: 128 for the parent and 200 here give 25600 / 255 =
    // 100. The product is taken once, so a later change of the parent's alpha does not reach this
    // colour.
    if (multiplyParentAlpha && m_parent) m_color.setAlpha(m_parent->m_color.alpha() * color.alpha() / 255);
    if (m_color.alpha() == 0 && color.alpha() != 0) m_geometryDirty = true;
    m_appearanceDirty = true;
}

void C_TItemSprite::SetVisible(bool visible)
{
    TASSERT_GUI_THREAD();
    // A fully transparent sprite stays hidden even when asked to show, so the colour has to be set
    // before the visibility.
    const bool shown = visible && m_color.alpha() != 0;
    if (shown == m_shown) return;
    m_shown = shown;
    m_geometryDirty = true;
    m_appearanceDirty = true;
    if (m_shown) m_changing = true;
}

void C_TItemSprite::SetSecondColor(const QColor& color)
{
    TASSERT_GUI_THREAD();
    // An invalid colour is ignored, so a second colour can be replaced but not taken away again.
    if (!color.isValid() || color == m_secondColor) return;
    m_secondColor = color;
    m_appearanceDirty = true;
}

// ---- setters

void C_TItemSprite::SetPosition(double x, double y)
{
    TASSERT_GUI_THREAD();
    if (x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    m_geometryDirty = true;
}

void C_TItemSprite::SetPositionAndAngle(double x, double y, double angle)
{
    TASSERT_GUI_THREAD();
    if (x == m_x && y == m_y && angle == m_angle) return;
    m_x = x;
    m_y = y;
    m_angle = angle;
    m_geometryDirty = true;
}

void C_TItemSprite::ChangeLayer(int layer)
{
    TASSERT_GUI_THREAD();
    if (layer == m_layer) return;
    m_layer = layer;
    m_appearanceDirty = true;
    // The layer plays a part in the drawing order, so the list is asked to sort again.
    if (m_drawList) SpriteListNeedsResort(m_drawList);
}

void C_TItemSprite::SetOrderByPosition(bool on)
{
    TASSERT_GUI_THREAD();
    if (on == m_orderByX) return;
    m_orderByX = on;
    if (m_drawList) SpriteListNeedsResort(m_drawList);
}

void C_TItemSprite::SetOrderByScreenY(bool on)
{
    TASSERT_GUI_THREAD();
    if (on == m_orderByScreenY) return;
    m_orderByScreenY = on;
    if (m_drawList) SpriteListNeedsResort(m_drawList);
}

void C_TItemSprite::SetScreenFixed(bool on)
{
    TASSERT_GUI_THREAD();
    if (on == m_screenFixed) return;
    m_screenFixed = on;
    m_geometryDirty = true;
}

void C_TItemSprite::MarkMoved()
{
    TASSERT_GUI_THREAD();
    // Raises the flags although no value changed, for movement that the setters do not see.
    m_geometryDirty = true;
    m_changing = true;
}

void C_TItemSprite::SetSize(double width, double height)
{
    TASSERT_GUI_THREAD();
    if (width == m_width && height == m_height) return;
    m_width = width;
    m_height = height;
    m_geometryDirty = true;
    m_appearanceDirty = true;
}

void C_TItemSprite::SetAnchor(double x, double y)
{
    TASSERT_GUI_THREAD();
    if (x == m_anchorX && y == m_anchorY) return;
    m_anchorX = x;
    m_anchorY = y;
    m_geometryDirty = true;
}

void C_TItemSprite::SetTypeCode(quint32 type)
{
    TASSERT_GUI_THREAD();
    if (type == m_type) return;
    m_type = type;
    m_geometryDirty = true;
}

void C_TItemSprite::SetOrderId(int id)
{
    TASSERT_GUI_THREAD();
    if (id == m_orderId) return;
    m_orderId = id;
    m_geometryDirty = true;
}

void C_TItemSprite::SetDrawList(C_TSceneDrawList* drawList)
{
    TASSERT_GUI_THREAD();
    if (drawList == m_drawList) return;
    m_drawList = drawList;
    // The global transform depends on the list's zoom and view, so it has to be computed again.
    m_geometryDirty = true;
}

void C_TItemSprite::SetTileMode(bool on)
{
    TASSERT_GUI_THREAD();
    if (on == m_tileMode) return;
    m_tileMode = on;
    m_geometryDirty = true;
}

void C_TItemSprite::SetOrderCompare(OrderCompare compare)
{
    TASSERT_GUI_THREAD();
    m_orderCompare = compare ? compare : SpriteDefaultCompare;
}

// ---- children

void C_TItemSprite::SetParentSprite(C_TItemSprite* parent)
{
    TASSERT_GUI_THREAD();
    // A sprite cannot be its own parent; the walks over the children would not end.
    if (parent == m_parent || parent == this) return;
    m_geometryDirty = true;
    m_appearanceDirty = true;
    m_changing = true;
    if (m_parent) {
        // The old parent's list is left before m_parent changes, so the sprite is not kept in two
        // lists.
        m_parent->RemoveChild(this);
        if (m_container == m_parent) m_container = nullptr;
    }
    m_parent = parent;
    if (m_parent) m_parent->AddChild(this);
}

void C_TItemSprite::AddChild(C_TItemSprite* child)
{
    TASSERT_GUI_THREAD();
    if (!child) return;
    // Inserted at its sorted place. m_parent is left alone: setting it is up to SetParentSprite,
    // while this method records the container.
    m_children.insert(SpriteInsertPosition(m_children, child, m_orderCompare), child);
    if (child->m_container != this) {
        child->m_container = this;
        child->m_geometryDirty = true;
    }
}

void C_TItemSprite::RemoveChild(C_TItemSprite* child)
{
    TASSERT_GUI_THREAD();
    m_children.removeOne(child);
}

void C_TItemSprite::ResortChildren()
{
    // Rebuilds the list by inserting the children one at a time from a copy, since the bisection
    // needs a list that is in order at every step.
    const QList<C_TItemSprite*> all = m_children;
    m_children.clear();
    for (C_TItemSprite* child : all) m_children.insert(SpriteInsertPosition(m_children, child, m_orderCompare), child);
}
