#pragma once
#include "c_titembitmapsprite.h"

// A nine-part image: the corners keep their size while the edges and the centre stretch. The
// centre rectangle is in source pixels relative to the source's origin: x and y are the left
// and top borders, width and height the stretched centre. Never smooth-scaled.
class C_TItemBitmapSprite9 : public C_TItemBitmapSprite
{
public:
    C_TItemBitmapSprite9() = default;

    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;

    void SetCenterRect(double x, double y, double width, double height);
    // The centre from four borders and the main source: (left, top, w - left - right,
    // h - top - bottom).
    void SetBorders(double left, double top, double right, double bottom);
    QRectF GetCenterRect() const { return m_center; }

private:
    QRectF m_center;  // all 0 at construction
};
