/*
 * Stops wheel events before the watched object sees them; other events go on.
 */
#include "t_nowheelmousehandler.h"

#include <QEvent>

T_NoWheelMouseHandler::T_NoWheelMouseHandler(QObject* parent) : QObject(parent) {}

T_NoWheelMouseHandler::~T_NoWheelMouseHandler() = default;

bool T_NoWheelMouseHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Left accepted, the event would not reach the parents.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
