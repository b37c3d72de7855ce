/*
 * Turns a delivered gesture event into a queueable event that holds plain values. FromEvent walks
 * the gestures in order, copies the common fields, adds those of the concrete gesture kind and
 * gives the list to the constructor.
 */
#include "c_tgesturesnapshot.h"

#include <QGesture>
#include <QGestureEvent>

C_TGestureSnapshot::C_TGestureSnapshot(const QList<S_TGestureState>& gestures)
    : QEvent(QEvent::Gesture), m_gestures(gestures)
{
}

C_TGestureSnapshot* C_TGestureSnapshot::FromEvent(const QGestureEvent* event)
{
    QList<S_TGestureState> states;
    if (event) {
        // The gesture objects belong to Qt and may change or go after delivery, so values are
        // copied and no pointer is kept.
        for (const QGesture* gesture : event->gestures()) {
            if (!gesture) continue;
            S_TGestureState state;
            state.m_type = gesture->gestureType();
            state.m_hasHotSpot = gesture->hasHotSpot();
            state.m_hotSpot = gesture->hotSpot();
            // A tap, for example, matches none of the three casts and keeps only its type and hot
            // spot, with the other fields at their defaults.
            if (const auto* pan = qobject_cast<const QPanGesture*>(gesture)) {
                state.m_panDelta = pan->delta();
                state.m_acceleration = pan->acceleration();
            } else if (const auto* pinch = qobject_cast<const QPinchGesture*>(gesture)) {
                state.m_scaleFactor = pinch->scaleFactor();
                state.m_rotationAngle = pinch->rotationAngle();
            } else if (const auto* swipe = qobject_cast<const QSwipeGesture*>(gesture)) {
                state.m_swipeAngle = swipe->swipeAngle();
                state.m_horizontalDirection = int(swipe->horizontalDirection());
                state.m_verticalDirection = int(swipe->verticalDirection());
            }
            states.append(state);
        }
    }
    return new C_TGestureSnapshot(states);
}
