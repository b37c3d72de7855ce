/*
 * Lets a test look straight into the event manager's state, holding none of its own. The slot
 * readers and the click radius are plain reads without a lock, while the functions on the input
 * queue hold m_inputMutex for their whole run. The queue is read in place, as a count, as text or
 * as touch ids, and its events stay queued. Only ClearQueued changes the manager.
 */
#pragma once
#include "c_teventmanager.h"

#include <QMouseEvent>
#include <QPointF>
#include <QStringList>
#include <QTouchEvent>

#include <vector>

// What tests read of the event manager's pointer slots and input queue.
class C_TEventManagerInputProbe
{
public:
    // The slot index goes to m_slots as given, here and in the readers below, so the caller must
    // keep it in range.
    static quint32 Hover(const C_TEventManager& events, int slot) { return events.m_slots[slot].m_hoverItem; }
    static quint32 Pressed(const C_TEventManager& events, int slot) { return events.m_slots[slot].m_pressedItem; }
    static bool PressHeld(const C_TEventManager& events, int slot) { return events.m_slots[slot].m_pressHeld; }
    static quint32 Pending(const C_TEventManager& events, int slot)
    {
        return events.m_slots[slot].m_pendingDragItem;
    }
    static quint32 Dragged(const C_TEventManager& events, int slot) { return events.m_slots[slot].m_draggedItem; }
    static QPointF GrabPoint(const C_TEventManager& events, int slot) { return events.m_slots[slot].m_grabPoint; }
    static int ClickRadius(const C_TEventManager& events) { return events.m_clickRadius; }
    static size_t QueuedInput(C_TEventManager& events)
    {
        C_TMutexLocker lock(&events.m_inputMutex);
        // The count holds only while the lock does; another thread that queues input may change it
        // right after the return.
        return events.m_inputEvents.size();
    }
    // Each queued input as "<kind> <x>,<y>" (mouse: press, release, double, move, with the
    // button and the buttons held), "touch<Qt type> <id>@<x>,<y> ..." or "gesture", in order.
    static QStringList QueuedDescriptions(C_TEventManager& events)
    {
        C_TMutexLocker lock(&events.m_inputMutex);
        QStringList out;
        for (const auto& event : events.m_inputEvents) {
            if (const auto* touch = dynamic_cast<const QTouchEvent*>(event.get())) {
                // The type is Qt's number for it: a TouchBegin with point 3 at 10,20 gives
                // "touch194 3@10,20".
                QString text = QStringLiteral("touch%1").arg(int(touch->type()));
                for (const QTouchEvent::TouchPoint& point : touch->touchPoints())
                    text += QStringLiteral(" %1@%2,%3").arg(point.id()).arg(point.pos().x()).arg(point.pos().y());
                out << text;
            } else if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event.get())) {
                // A mouse event of a type not tested here is described as "move".
                const char* kind = mouse->type() == QEvent::MouseButtonPress     ? "press"
                                   : mouse->type() == QEvent::MouseButtonRelease ? "release"
                                   : mouse->type() == QEvent::MouseButtonDblClick ? "double"
                                                                                   : "move";
                // Left button at 10,20: the press reads "press 10,20 b1/1", the release "release
                // 10,20 b1/0", since the buttons held no longer include it.
                out << QStringLiteral("%1 %2,%3 b%4/%5")
                           .arg(QLatin1String(kind))
                           .arg(mouse->localPos().x())
                           .arg(mouse->localPos().y())
                           .arg(int(mouse->button()))
                           .arg(int(mouse->buttons()));
            } else {
                // A null entry fails both casts and arrives here, hence the test before type().
                out << (event && event->type() == QEvent::Gesture ? QStringLiteral("gesture") : QStringLiteral("other"));
            }
        }
        return out;
    }
    // The touch ids of the queued touch copies, in order.
    static QList<int> QueuedTouchIds(C_TEventManager& events)
    {
        C_TMutexLocker lock(&events.m_inputMutex);
        // An id appears once for each queued event that carries it: points 1 and 2, then 1 alone,
        // give 1, 2, 1.
        QList<int> ids;
        for (const auto& event : events.m_inputEvents)
            if (const auto* touch = dynamic_cast<const QTouchEvent*>(event.get()))
                for (const QTouchEvent::TouchPoint& point : touch->touchPoints()) ids << point.id();
        return ids;
    }
    static void ClearQueued(C_TEventManager& events)
    {
        C_TMutexLocker lock(&events.m_inputMutex);
        // The slots keep their state, so a press already taken in stays held after this.
        events.m_inputEvents.clear();
    }
    // No press, tap, hover, pending or carried item in any slot.
    static bool AllIdle(const C_TEventManager& events)
    {
        for (const auto& slot : events.m_slots)
            if (slot.m_pressHeld || slot.m_pressedItem || slot.m_pendingDragItem || slot.m_draggedItem) return false;
        return true;
    }
};
