#include "tmagnetgrid.h"

#include <climits>
#include <cmath>

namespace {
// The coordinate truncated to an int, clamped to the int range: item values come from peers.
qint64 TruncToInt(double v)
{
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return qint64(v);
}

double Snap(double v, int step)
{
    // A non-finite coordinate has no cell; it is left for the geometry to refuse.
    if (step == 0 || !std::isfinite(v)) return v;
    // 64-bit, so that INT_MIN % -1 and the half steps of INT_MIN cannot overflow.
    const qint64 s = step;
    const qint64 t = TruncToInt(v);
    const qint64 d = t - t % s;  // the remainder takes the sign of t
    const qint64 half = s / 2;
    return double(v - double(d) > 0 ? d + half : d - half);
}
}  // namespace

QPointF SnapToMagnetGrid(const QPointF& point, int stepX, int stepY)
{
    return QPointF(Snap(point.x(), stepX), Snap(point.y(), stepY));
}
