/*
 * Hit tests, bounding rectangles and scale factors for lines, resting on a few clamping
 * conversions. The functions keep no state; ApplyScale alone changes its arguments. Values are
 * brought into range before a cast to int, because C++ leaves an out-of-range conversion
 * undefined.
 */
#include "tlinegeometry.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace TLineGeometry {

int ClampTrunc(double value)
{
    // NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(value);
}

int ClampScreen(double value)
{
    if (std::isnan(value)) return 0;
    return int(std::clamp(std::trunc(value), -double(kScreenLimit), double(kScreenLimit)));
}

float ToFloat(double value)
{
    if (std::isnan(value)) return float(value);
    if (value > double(FLT_MAX)) return INFINITY;
    if (value < -double(FLT_MAX)) return -INFINITY;
    return float(value);
}

bool HitSegment(const QPointF& start, const QPointF& end, float x, float y, float tolerance)
{
    const float sx = ToFloat(start.x());
    const float sy = ToFloat(start.y());
    const float dx = x - sx;
    const float dy = y - sy;
    const float ex = ToFloat(end.x()) - sx;
    const float ey = ToFloat(end.y()) - sy;
    const float length2 = ex * ex + ey * ey;
    const float t2 = tolerance * tolerance;
    // A segment without length would divide by zero below: it keeps the square rule.
    if (t2 > length2 || length2 == 0.0f) return std::fabs(dx) <= tolerance && std::fabs(dy) <= tolerance;
    const float cross = dy * ex - dx * ey;
    // Compares squared distances, which saves a root. For (0, 0) to (10, 0), point (5, 3) and
    // tolerance 4, cross is 30 and 900 / 100 = 9 is under 16; u is 0.5, a hit. With tolerance 0 a
    // segment that has length is not hit.
    if (cross * cross / length2 >= t2) return false;
    const float u = (dy * ey + dx * ex) / length2;
    return u >= 0.0f && u <= 1.0f;
}

bool HitBox(const QRect& box, int x, int y, int tolerance)
{
    // In 64 bits: a box or tolerance at the int limits must not wrap.
    const qint64 t = tolerance;
    // QRect's right() is left + width - 1, so the extra 1 reaches the far edge: a box from 0 with
    // width 10 accepts x up to 10 at tolerance 0.
    if (x < qint64(box.left()) - t || x > qint64(box.right()) + t + 1) return false;
    if (y < qint64(box.top()) - t || y > qint64(box.bottom()) + t + 1) return false;
    return true;
}

QRect LineRect(const QPointF& p, const QPointF& q, double m)
{
    const float mf = ToFloat(m);
    const float minX = std::min(ToFloat(p.x()), ToFloat(q.x()));
    const float maxX = std::max(ToFloat(p.x()), ToFloat(q.x()));
    const float minY = std::min(ToFloat(p.y()), ToFloat(q.y()));
    const float maxY = std::max(ToFloat(p.y()), ToFloat(q.y()));
    const float l = minX - mf - 1.0f;
    const float t = minY - mf - 1.0f;
    const float r = maxX + mf + 1.0f;
    const float b = maxY + mf + 1.0f;
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b))
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    const int left = ClampScreen(l);
    const int top = ClampScreen(t);
    // The corners of a QRect are inclusive, hence the -1. Ends at x 10 and 20 with m 2 give l 7
    // and r 23, so right is 7 + 16 - 1 = 22 and the width 16.
    const int right = ClampScreen(double(left) + std::trunc(double(r - l)) - 1.0);
    const int bottom = ClampScreen(double(top) + std::trunc(double(b - t)) - 1.0);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

double ApplyScale(double& scaleX, double& scaleY, double x, double y)
{
    if (x != 0) scaleX = x;
    if (y != 0) scaleY = y;
    // Equal scales give that scale back; unequal ones lean toward the smaller: 2 and 4 give 1 +
    // 1.5 = 2.5.
    return std::min(scaleX, scaleY) * 0.5 + (scaleX + scaleY) * 0.25;
}

double ParentScale(double size, double sourceSize)
{
    // Written as a negation so that NaN is caught along with zero and negative sizes.
    if (!(sourceSize > 0)) return 1.0;
    const double scale = size / sourceSize;
    return std::isfinite(scale) ? scale : 1.0;
}

int SegmentTolerance(float zoom, float width, int tolerance)
{
    // Zoom 1.5, width 3 and tolerance 4 make 8.5, cut to 8.
    return ClampTrunc(double(zoom * width + float(tolerance)));
}

}  // namespace TLineGeometry
