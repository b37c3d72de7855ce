#pragma once
#include <QPointF>
#include <QRect>

// Geometry shared by the line sprites and the annotation strokes: the segment and box hit
// tests, and the conversions, used by every sprite and scene object, that keep peer-written
// values (NaN, infinities, 1e30) from turning into undefined conversions.
namespace TLineGeometry {
// Truncation toward zero into the int range; NaN gives 0.
int ClampTrunc(double value);
// Screen coordinates are kept within ±2^29, so that widths and unions of rectangles never
// leave the int range.
constexpr int kScreenLimit = 1 << 29;
// Truncation toward zero into ±kScreenLimit; NaN gives 0.
int ClampScreen(double value);
// The value in single precision, out-of-range values saturating to ±infinity (NaN stays).
float ToFloat(double value);
// Whether (x, y) hits the segment S-E with tolerance t, in single precision: within the square
// of half-size t around S when the segment is shorter than t (or has no length at all), else
// closer than t to the line and projecting inside the segment (square ends).
bool HitSegment(const QPointF& start, const QPointF& end, float x, float y, float tolerance);
// The box test on an integer (left, top, right, bottom) box widened by the tolerance.
bool HitBox(const QRect& box, int x, int y, int tolerance);
// The screen rectangle around two mapped points P and Q widened by m on every side, in single
// precision; empty (0, 0, -1, -1) when a value is not finite.
QRect LineRect(const QPointF& p, const QPointF& q, double m);
// New per-axis scales of a line or of strokes drawn on a scaled parent, a 0 keeping its axis;
// answers the pen's width factor for them.
double ApplyScale(double& scaleX, double& scaleY, double x, double y);
// The scale of a parent along one axis: its size over the size of its source picture; 1 when
// the source size is 0 or the quotient is not a finite number (a peer's size).
double ParentScale(double size, double sourceSize);
// The pick distance of a line's segment: trunc(zoom x width + tolerance) in single
// precision, so a line is the easier to hit the thicker it is on screen.
int SegmentTolerance(float zoom, float width, int tolerance);
}  // namespace TLineGeometry
