/*
 * Reports each ApplyTo call with the widget's object name, or "null" without a widget.
 */
#include "flickcharm.h"

#include "c_tcalltrace.h"

#include <QWidget>

FlickCharm::FlickCharm() = default;

FlickCharm::~FlickCharm() = default;

void FlickCharm::ApplyTo(QWidget* widget)
{
    TSTANDIN(QStringLiteral("FlickCharm::ApplyTo(%1)").arg(widget ? widget->objectName() : QStringLiteral("null")));
}
