#pragma once
#include <QPointF>

// The point moved to the centre of its magnet-grid cell, axis by axis: a coordinate on a grid
// line (0 included) goes to the cell below it; a step of 0 leaves that axis unchanged.
QPointF SnapToMagnetGrid(const QPointF& point, int stepX, int stepY);
