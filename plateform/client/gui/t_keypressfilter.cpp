/*
 * Turns key presses on a watched object into the deletePressed and enterPressed signals.
 */
#include "t_keypressfilter.h"

#include <QKeyEvent>

T_KeyPressFilter::T_KeyPressFilter(QObject* parent) : QObject(parent) {}

T_KeyPressFilter::~T_KeyPressFilter() = default;

bool T_KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            emit deletePressed();
            return false;
        }
        // The keypad's Enter carries KeypadModifier, so that bit is masked out; Shift+Return still
        // fails the test and goes on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            emit enterPressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
