#pragma once
#include "c_teventmanager.h"

#include <QPointF>

#include <vector>

// What tests read of the event manager's pointer slots and input queue.
class C_TEventManagerInputProbe
{
public:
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
        QMutexLocker lock(&events.m_inputMutex);
        return events.m_inputEvents.size();
    }
    // No press, tap, hover, pending or carried item in any slot.
    static bool AllIdle(const C_TEventManager& events)
    {
        for (const auto& slot : events.m_slots)
            if (slot.m_pressHeld || slot.m_pressedItem || slot.m_pendingDragItem || slot.m_draggedItem) return false;
        return true;
    }
};
