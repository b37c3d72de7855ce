#pragma once
#include <QPointF>

// The point moved to the centre of its grid cell; a step of 0 leaves that axis unchanged.
QPointF SnapToMagnetGrid(const QPointF& point, int stepX, int stepY);
