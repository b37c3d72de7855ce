#pragma once
#include "s_tgesturestate.h"

#include <QEvent>
#include <QList>

class QGestureEvent;

// The copy of a gesture event that the event manager queues: an event of type
// QEvent::Gesture holding the state of each of its gestures, in the event's order.
class C_TGestureSnapshot : public QEvent
{
public:
    explicit C_TGestureSnapshot(const QList<S_TGestureState>& gestures = {});
    // The gestures of a delivered event; an empty snapshot for null.
    static C_TGestureSnapshot* FromEvent(const QGestureEvent* event);

    const QList<S_TGestureState>& GetGestures() const { return m_gestures; }

private:
    QList<S_TGestureState> m_gestures;
};
