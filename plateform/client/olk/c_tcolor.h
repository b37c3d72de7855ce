#pragma once
#include "slb_typeid.h"

#include <QColor>
#include <QString>

// The script class "Color": a QColor, copied whole; QColor's own accessors are bound on it.
class C_TColor : public QColor
{
public:
    C_TColor() = default;
    C_TColor(const QColor& color) : QColor(color) {}
    // Out-of-range components get QColor's own handling.
    C_TColor(int red, int green, int blue, int alpha) : QColor(red, green, blue, alpha) {}

    // A colour name or "#" and hexadecimal digits; an unreadable text leaves an invalid colour.
    void SetNamedColor(const QString& name);
};
OLK_TYPE_NAME(C_TColor, "class C_TColor")
