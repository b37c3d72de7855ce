#include "tmagnetgrid.h"

#include <cmath>

namespace {
double Snap(double v, int step)
{
    if (step == 0) return v;
    return std::floor(v / step) * step + step / 2.0;
}
}  // namespace

QPointF SnapToMagnetGrid(const QPointF& point, int stepX, int stepY)
{
    return QPointF(Snap(point.x(), stepX), Snap(point.y(), stepY));
}
