/*
 * Marks mouse moves as ignored before the watched object handles them; other events pass through
 * unchanged.
 */
#include "t_transparentmousehandler.h"

#include <QEvent>

T_TransparentMouseHandler::T_TransparentMouseHandler(QObject* parent) : QObject(parent) {}

T_TransparentMouseHandler::~T_TransparentMouseHandler() = default;

bool T_TransparentMouseHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) event->ignore();
    return QObject::eventFilter(watched, event);
}
