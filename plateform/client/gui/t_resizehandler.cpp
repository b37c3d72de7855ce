/*
 * Turns the resize events of a watched object into OnResize signals.
 */
#include "t_resizehandler.h"

#include <QResizeEvent>

T_ResizeHandler::T_ResizeHandler(QObject* parent) : QObject(parent) {}

T_ResizeHandler::~T_ResizeHandler() = default;

bool T_ResizeHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // Emitted before the widget handles the event: directly connected slots run ahead of its
        // resizeEvent.
        emit OnResize(size.width(), size.height());
    }
    return QObject::eventFilter(watched, event);
}
