// Temporary until merged: the pointer input and drags are built beside this file; these
// keep the queue's callers working meanwhile.
#include "c_teventmanager.h"

void C_TEventManager::ManageSystemEvents()
{
}

void C_TEventManager::ContinuePendingDrag(quint32)
{
}

void C_TEventManager::ResetInput()
{
    ClearDragContainers();
}

void C_TEventManager::StartDrag(C_TItem*, double, double, int)
{
}

void C_TEventManager::PostHeldPressEvents()
{
}

void C_TEventManager::SetDragContainer(int index, quint32 itemId)
{
    if (index < 0 || index >= kDragContainerCount) return;
    m_dragContainers[index] = itemId;
}

quint32 C_TEventManager::GetDragContainer(int index) const
{
    return index >= 0 && index < kDragContainerCount ? m_dragContainers[index] : 0;
}

void C_TEventManager::ClearDragContainers()
{
    for (quint32& id : m_dragContainers) id = 0;
}
