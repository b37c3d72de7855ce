/*
 * Turns free-hand points into cubic curves and paints them together as one path, using a box per
 * stroke to limit what is repainted. Input comes through AddPoint or MoveLastPoint, which solve
 * the curve, sample it into a polyline and recompute the stroke's box and the union box. A frame
 * needs the order UpdateRect, InvalidateRect, Draw: the first refreshes the boxes, the second
 * reports the new and the former box of each changed stroke, and the third then makes the new box
 * the former one. m_smoothInUse, set along with each box, tells Draw which of the two polylines to
 * read.
 */
#include "c_titemannotationsprite.h"

#include "c_texportpainter.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "tlinegeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Nearest integer, halves up, clamped to the int range.
int AnnotationRound(double v)
{
    // Adding 0.5 before the floor sends 2.5 to 3 and -2.5 to -2, so halves move the same way on
    // both sides of zero, unlike with std::round.
    return TLineGeometry::ClampTrunc(std::floor(v + 0.5));
}

// While the item manager exports a table, strokes are built smooth.
bool AnnotationExportRunning()
{
    // Without a main object or an item manager the answer is that no export runs.
    C_TMain* main = C_TMain::Get();
    const auto* items = main ? main->GetItemManager() : nullptr;
    return items && items->IsExporting();
}

// Solves one coordinate for the slope d at each point: gamma and delta run forward, d runs
// backward, then each pair of neighbours gives one cubic. Entries with their flag set are skipped,
// so slopes before the cleared tail stay as they were when a point is added. For the coordinates
// 0, 4, 0 gamma is 1/2, 2/7, 7/12, delta is 6, -12/7, -6 and d comes out as 6, 0, -6. At least two
// points are needed, since c(1) is read.
void AnnotationSolveAxis(std::vector<SplineData::S_TSolverEntry>& s, std::vector<SplineData::S_TSegment>& seg,
               const std::vector<SplineData::S_TPoint>& points, float SplineData::S_TPoint::*axis)
{
    const int n = int(points.size()) - 1;
    const auto c = [&](int i) { return double(points[size_t(i)].*axis); };
    for (int i = 0; i <= n; ++i) {
        SplineData::S_TSolverEntry& e = s[size_t(i)];
        if (e.gammaCached) continue;
        // The end rows have 2 on the diagonal and the inner rows 4, so a point that stops being
        // the last one needs its gamma computed again.
        if (i == 0)
            e.gamma = 0.5;
        else if (i < n)
            e.gamma = 1.0 / (4.0 - s[size_t(i - 1)].gamma);
        else
            e.gamma = 1.0 / (2.0 - s[size_t(i - 1)].gamma);
        e.gammaCached = true;
    }
    for (int i = 0; i <= n; ++i) {
        SplineData::S_TSolverEntry& e = s[size_t(i)];
        if (e.deltaCached) continue;
        if (i == 0)
            e.delta = 3.0 * (c(1) - c(0)) * e.gamma;
        else if (i < n)
            e.delta = (3.0 * (c(i + 1) - c(i - 1)) - s[size_t(i - 1)].delta) * e.gamma;
        else
            e.delta = (3.0 * (c(n) - c(n - 1)) - s[size_t(i - 1)].delta) * e.gamma;
        e.deltaCached = true;
    }
    // Runs from the last point down, because each slope needs the one after it.
    for (int i = n; i >= 0; --i) {
        SplineData::S_TSolverEntry& e = s[size_t(i)];
        if (e.dCached) continue;
        e.d = i == n ? e.delta : e.delta - e.gamma * s[size_t(i + 1)].d;
        e.dCached = true;
    }
    for (int i = 0; i < n; ++i) {
        SplineData::S_TSegment& g = seg[size_t(i)];
        if (g.cached) continue;
        const double ci = c(i);
        const double cj = c(i + 1);
        const double di = s[size_t(i)].d;
        const double dj = s[size_t(i + 1)].d;
        // The four coefficients add up to cj, so a piece runs from ci at u = 0 to cj at u = 1
        // whatever the slopes are, and neighbouring pieces meet. From 0 to 4 with slopes 6 and 0
        // they are 0, 6, 0, -2.
        g.a = ci;
        g.b = di;
        g.c = 3.0 * (cj - ci) - 2.0 * di - dj;
        g.d = 2.0 * (ci - cj) + di + dj;
        g.cached = true;
    }
}

// Solver entries and segments for every raw point (a stroke handed over may carry none).
void AnnotationFitEntries(SplineData& stroke)
{
    // Resizing keeps the entries already solved. There is one segment more than there are gaps
    // between points; the solver leaves that last one unfilled.
    const size_t count = stroke.m_points.size();
    stroke.m_xSolver.resize(count);
    stroke.m_ySolver.resize(count);
    stroke.m_xSegments.resize(count);
    stroke.m_ySegments.resize(count);
}

// A box widened by the tolerance holds the point.
bool AnnotationBoxHolds(const SplineData::S_TBox& b, int x, int y, int tolerance)
{
    // The edges count as inside: a box from 10 to 20 with tolerance 3 holds 7 and 23 but not 24.
    const float fx = float(x);
    const float fy = float(y);
    const float t = float(tolerance);
    return b.minX - t <= fx && fx <= b.maxX + t && b.minY - t <= fy && fy <= b.maxY + t;
}
}  // namespace

C_TItemAnnotationSprite::C_TItemAnnotationSprite()
{
    InitPoints(4);
    SetTypeCode(kTypeAnnotation);
    SetSize(100, 100);
    SetPosition(0, 0);
    m_changing = false;
    // Starts with one empty stroke, so AddPoint has a current stroke from the beginning.
    NewStroke();
}

C_TItemAnnotationSprite::~C_TItemAnnotationSprite()
{
    for (SplineData* stroke : m_strokes) delete stroke;
    m_strokes.clear();
    m_current = nullptr;
}

// ---- the stroke algorithms

void C_TItemAnnotationSprite::ClearTailFlags(SplineData& stroke)
{
    // With ten entries these are 7, 8 and 9; with three or fewer, all of them. A point added or
    // moved at the end changes its own row and the row before it, and both lie in this tail.
    const auto clearSolver = [](std::vector<SplineData::S_TSolverEntry>& v) {
        for (size_t i = v.size() > 3 ? v.size() - 3 : 0; i < v.size(); ++i)
            v[i].gammaCached = v[i].deltaCached = v[i].dCached = false;
    };
    const auto clearSegments = [](std::vector<SplineData::S_TSegment>& v) {
        for (size_t i = v.size() > 3 ? v.size() - 3 : 0; i < v.size(); ++i) v[i].cached = false;
    };
    clearSolver(stroke.m_xSolver);
    clearSolver(stroke.m_ySolver);
    clearSegments(stroke.m_xSegments);
    clearSegments(stroke.m_ySegments);
}

void C_TItemAnnotationSprite::Solve(SplineData& stroke)
{
    if (stroke.m_points.size() < 2) return;
    // Fitting comes before clearing, because the tail is counted from the end of the vectors and
    // must take in the entry of a new point.
    AnnotationFitEntries(stroke);
    ClearTailFlags(stroke);
    AnnotationSolveAxis(stroke.m_xSolver, stroke.m_xSegments, stroke.m_points, &SplineData::S_TPoint::x);
    AnnotationSolveAxis(stroke.m_ySolver, stroke.m_ySegments, stroke.m_points, &SplineData::S_TPoint::y);
}

void C_TItemAnnotationSprite::AppendToPath(QPainterPath& path, const SplineData& stroke, bool smooth)
{
    const std::vector<double>& xs = smooth ? stroke.m_smoothX : stroke.m_plainX;
    const std::vector<double>& ys = smooth ? stroke.m_smoothY : stroke.m_plainY;
    const size_t count = std::min(xs.size(), ys.size());
    if (count == 0) return;
    // Each stroke begins with its own moveTo, so strokes collected in one path are not joined to
    // each other.
    path.moveTo(xs[0], ys[0]);
    for (size_t i = 1; i < count; ++i) {
        double x = xs[i];
        double y = ys[i];
        // The test is on the raw points, as a smooth polyline of two raw points has five entries.
        // At scale 1 a click at (10, 10) ends at (10.01, 10.01).
        if (i == count - 1 && stroke.m_points.size() == 2) {
            // A single click gives two equal points: the dot must have a length.
            x += double(0.01f);
            y += double(0.01f);
        }
        path.lineTo(x, y);
    }
}

int C_TItemAnnotationSprite::PenPixels() const
{
    // The int result drops the fraction: width 5 at factor 1.5 is 7.5, which ComputeBox can keep
    // for its margin but the pen cannot.
    return TLineGeometry::ClampTrunc(double(m_penWidth) * m_widthFactor);
}

void C_TItemAnnotationSprite::ComputeBox(SplineData& stroke, bool smooth)
{
    // One flag serves the whole sprite, so the stroke built last decides which polyline Draw reads
    // for all of them. UpdateRect gives every stroke the same choice.
    m_smoothInUse = smooth;
    const std::vector<double>& xs = smooth ? stroke.m_smoothX : stroke.m_plainX;
    const std::vector<double>& ys = smooth ? stroke.m_smoothY : stroke.m_plainY;
    const size_t count = std::min(xs.size(), ys.size());
    const float h = TLineGeometry::ToFloat(double(m_penWidth) * m_widthFactor);
    SplineData::S_TBox box;
    for (size_t i = 0; i < count; ++i) {
        // The polyline is in the sprite's own coordinates and the global transform takes it to the
        // screen, so a move of the sprite outdates the box even when the polyline stays the same.
        const QPointF mapped =
            m_globalTransform.map(QPointF(TLineGeometry::ClampTrunc(xs[i]), TLineGeometry::ClampTrunc(ys[i])));
        const float x = float(AnnotationRound(mapped.x()));
        const float y = float(AnnotationRound(mapped.y()));
        if (i == 0) {
            box.minX = box.maxX = x;
            box.minY = box.maxY = y;
        } else {
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
        }
    }
    // The margin is the whole pen width on each side, twice what a centred line covers. A vertical
    // line at x = 100 with width 5 and factor 1 gets 95 to 105.
    box.minX -= h;
    box.maxX += h;
    box.minY -= h;
    box.maxY += h;
    stroke.m_box = box;
    stroke.m_dirty = true;
}

void C_TItemAnnotationSprite::BuildPolyline(SplineData& stroke, bool smooth)
{
    std::vector<double>& xs = smooth ? stroke.m_smoothX : stroke.m_plainX;
    std::vector<double>& ys = smooth ? stroke.m_smoothY : stroke.m_plainY;
    // A stroke that is not live keeps the polyline it has and only gets a new box. The scale is
    // worked into the points, so a new scale reaches such a stroke only after its polylines have
    // been cleared.
    if (!m_live && !xs.empty()) {
        ComputeBox(stroke, smooth);
        return;
    }
    xs.clear();
    ys.clear();
    // Callers check for two points first; with none, the unsigned size() - 1 would wrap to a huge
    // number.
    const size_t segments = stroke.m_points.size() - 1;
    if (stroke.m_xSegments.size() < segments || stroke.m_ySegments.size() < segments) return;
    xs.push_back(stroke.m_xSegments[0].a * m_scaleX);
    ys.push_back(stroke.m_ySegments[0].a * m_scaleY);
    // Three raw points make two segments: nine smooth entries (the first point, then u = 0.25,
    // 0.5, 0.75 and 1 in each segment) or three plain ones.
    const int steps = smooth ? 4 : 1;
    for (size_t i = 0; i < segments; ++i) {
        for (int k = 1; k <= steps; ++k) {
            const double u = double(k) / steps;
            xs.push_back(stroke.m_xSegments[i].At(u) * m_scaleX);
            ys.push_back(stroke.m_ySegments[i].At(u) * m_scaleY);
        }
    }
    ComputeBox(stroke, smooth);
}

QRect C_TItemAnnotationSprite::BoxRect(const SplineData::S_TBox& box)
{
    // QRect counts both corners as inside, so corners 95 and 105 span 11 pixels.
    return QRect(QPoint(TLineGeometry::ClampScreen(box.minX), TLineGeometry::ClampScreen(box.minY)),
                 QPoint(TLineGeometry::ClampScreen(box.maxX), TLineGeometry::ClampScreen(box.maxY)));
}

void C_TItemAnnotationSprite::ComputeUnionBox()
{
    // Every stroke counts, a short one with its zero box too.
    bool first = true;
    for (const SplineData* stroke : m_strokes) {
        const SplineData::S_TBox& b = stroke->m_box;
        if (first) {
            m_unionBox = b;
            first = false;
            continue;
        }
        m_unionBox.minX = std::min(m_unionBox.minX, b.minX);
        m_unionBox.maxX = std::max(m_unionBox.maxX, b.maxX);
        m_unionBox.minY = std::min(m_unionBox.minY, b.minY);
        m_unionBox.maxY = std::max(m_unionBox.maxY, b.maxY);
    }
    m_previousScreenRect = m_screenRect;
    // One is taken off because QRect counts its corner as inside: 95 to 105 becomes 95 to 104, ten
    // pixels wide.
    const double right = double(TLineGeometry::ClampScreen(m_unionBox.maxX)) - 1.0;
    const double bottom = double(TLineGeometry::ClampScreen(m_unionBox.maxY)) - 1.0;
    m_screenRect =
        QRect(QPoint(TLineGeometry::ClampScreen(m_unionBox.minX), TLineGeometry::ClampScreen(m_unionBox.minY)),
              QPoint(TLineGeometry::ClampScreen(right), TLineGeometry::ClampScreen(bottom)));
}

// ---- stroke operations

void C_TItemAnnotationSprite::NewStroke()
{
    // The former current stroke stays in the list and is still drawn; only new points go
    // elsewhere.
    m_current = new SplineData();
    m_strokes.push_back(m_current);
}

void C_TItemAnnotationSprite::AddStroke(SplineData* stroke)
{
    if (!stroke) return;
    // The destructor deletes each entry, so the stroke must come from new and must not be in the
    // list already.
    m_strokes.push_back(stroke);
    stroke->m_box = SplineData::S_TBox();
    stroke->m_previousBox = SplineData::S_TBox();
    stroke->m_dirty = true;
    stroke->ClearPolylines();
    if (stroke->m_points.size() >= 2) {
        Solve(*stroke);
        BuildPolyline(*stroke, true);
        ComputeUnionBox();
    }
    m_current = stroke;
}

void C_TItemAnnotationSprite::AddPoint(float x, float y)
{
    if (!m_current) return;
    SplineData& stroke = *m_current;
    stroke.m_points.push_back({x, y});
    AnnotationFitEntries(stroke);
    // Without this, a stroke that is not live would keep its old polyline, as BuildPolyline reuses
    // one that is there.
    stroke.ClearPolylines();
    if (stroke.m_points.size() >= 2) {
        Solve(stroke);
        BuildPolyline(stroke, true);
        ComputeUnionBox();
    }
    stroke.m_dirty = true;
}

void C_TItemAnnotationSprite::MoveLastPoint(float x, float y)
{
    if (!m_current) return;
    SplineData& stroke = *m_current;
    // A single point has no end to drag yet, so the first move adds the second point and leaves
    // the start in place; later moves replace that second point.
    if (stroke.m_points.size() < 2) {
        AddPoint(x, y);
        return;
    }
    stroke.m_points.back() = {x, y};
    // The polylines are rebuilt from the new tail.
    stroke.ClearPolylines();
    Solve(stroke);
    BuildPolyline(stroke, true);
    ComputeUnionBox();
    stroke.m_dirty = true;
}

void C_TItemAnnotationSprite::RemoveLastPoint()
{
    if (!m_current || m_current->m_points.size() < 2) return;
    SplineData& stroke = *m_current;
    // Only the raw points and solver entries shrink here; polylines and boxes still show the
    // removed point until they are next built. The guard above keeps the first point from being
    // removed.
    stroke.m_points.pop_back();
    AnnotationFitEntries(stroke);
}

float C_TItemAnnotationSprite::GetEndPointX() const
{
    // The value is the raw coordinate without m_scaleX. A 0 can also mean that there is no point.
    return m_current && !m_current->m_points.empty() ? m_current->m_points.back().x : 0.0f;
}

float C_TItemAnnotationSprite::GetEndPointY() const
{
    return m_current && !m_current->m_points.empty() ? m_current->m_points.back().y : 0.0f;
}

void C_TItemAnnotationSprite::ClearPolylines()
{
    // Raw points and solver entries stay, so UpdateRect can sample the strokes again without
    // solving.
    for (SplineData* stroke : m_strokes) {
        stroke->ClearPolylines();
        stroke->m_dirty = true;
    }
    m_appearanceDirty = true;
    m_changing = true;
}

double C_TItemAnnotationSprite::SetScale(double x, double y)
{
    m_appearanceDirty = true;
    m_widthFactor = TLineGeometry::ApplyScale(m_scaleX, m_scaleY, x, y);
    return m_widthFactor;
}

// ---- overrides

void C_TItemAnnotationSprite::UpdateRect()
{
    if (!m_parent) return;
    // Draw resets m_settled, so unless it is set again the next pass returns to the plain polyline
    // outside an export.
    const bool smooth = m_settled || AnnotationExportRunning();
    for (SplineData* stroke : m_strokes)
        if (stroke->m_points.size() >= 2) BuildPolyline(*stroke, smooth);
    ComputeUnionBox();
}

void C_TItemAnnotationSprite::InvalidateRect()
{
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    for (SplineData* stroke : m_strokes) {
        if (!stroke->m_dirty) continue;
        if (widget && !widget->IsFullRepaint()) {
            // The current box covers where the stroke will appear, the previous one where it must
            // be wiped. The full-repaint state is asked again because adding the first rectangle
            // may have changed it.
            widget->AddDirtyRect(BoxRect(stroke->m_box));
            if (!widget->IsFullRepaint()) widget->AddDirtyRect(BoxRect(stroke->m_previousBox));
        }
        stroke->m_dirty = false;
    }
}

bool C_TItemAnnotationSprite::HitTest(int x, int y, int tolerance)
{
    return AnnotationBoxHolds(m_unionBox, x, y, tolerance);
}

bool C_TItemAnnotationSprite::HitStrokes(int x, int y, int tolerance, float px, float py, float ptolerance)
{
    for (const SplineData* stroke : m_strokes) {
        // The box test is in screen pixels, while the segment test needs px and py in the
        // polyline's coordinates, before the global transform.
        if (!AnnotationBoxHolds(stroke->m_box, x, y, tolerance)) continue;
        const bool plain = !stroke->m_plainX.empty();
        const std::vector<double>& xs = plain ? stroke->m_plainX : stroke->m_smoothX;
        const std::vector<double>& ys = plain ? stroke->m_plainY : stroke->m_smoothY;
        const size_t count = std::min(xs.size(), ys.size());
        for (size_t i = 0; i + 1 < count; ++i)
            if (TLineGeometry::HitSegment(QPointF(xs[i], ys[i]), QPointF(xs[i + 1], ys[i + 1]), px, py, ptolerance))
                return true;
    }
    return false;
}

void C_TItemAnnotationSprite::Draw()
{
    m_geometryDirty = false;
    m_appearanceDirty = false;
    m_settled = false;
    if (!m_shown) return;
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    QPainterPath path;
    bool any = false;
    for (SplineData* stroke : m_strokes) {
        const std::vector<double>& xs = m_smoothInUse ? stroke->m_smoothX : stroke->m_plainX;
        if (xs.size() < 2) {
            stroke->m_dirty = false;
            continue;
        }
        // An unchanged stroke is painted too when either of its boxes touches the dirty area,
        // since its pixels there are being redrawn.
        const bool paint = widget
                           && (widget->IsFullRepaint() || widget->IsDirty(BoxRect(stroke->m_box))
                               || widget->IsDirty(BoxRect(stroke->m_previousBox)));
        // Stored after the test, which still needs the old box, and also for strokes not painted,
        // so the next InvalidateRect knows the last place.
        stroke->m_previousBox = stroke->m_box;
        if (!paint) continue;
        AppendToPath(path, *stroke, m_smoothInUse);
        any = true;
    }
    // any is set only when paint held, which requires a widget, so the pointer is not null here.
    if (any) widget->DrawPath(m_globalTransform, m_color, path, PenPixels(), m_smoothInUse && !m_live);
    m_rectUpdated = false;
}

void C_TItemAnnotationSprite::DrawTo(C_TExportPainter& painter)
{
    if (!m_shown) return;
    QPainterPath path;
    // Only smooth polylines are exported, so UpdateRect must have built them while the export was
    // running; a stroke with just a plain one is left out.
    for (const SplineData* stroke : m_strokes)
        if (stroke->m_points.size() >= 2 && stroke->m_smoothX.size() >= 2) AppendToPath(path, *stroke, true);
    if (painter.GetPainter()) painter.DrawPath(m_globalTransform, m_color, path, PenPixels());
}

void C_TItemAnnotationSprite::SetVisible(bool visible)
{
    if (visible == m_shown) return;
    m_shown = visible;
    m_appearanceDirty = true;
    // Hiding needs this as much as showing: InvalidateRect skips strokes that are not dirty, and
    // their old pixels would remain.
    for (SplineData* stroke : m_strokes) stroke->m_dirty = true;
}
