// temporary until merged: the event manager's receiver and shortcut lists, as small as the
// receivers and the shortcut test class need them.
#include "c_teventmanager.h"

void C_TEventManager::AddReceiver(C_OLKEventReceiver* receiver)
{
    if (receiver) m_receivers.append(receiver);
}

void C_TEventManager::RemoveReceiver(C_OLKEventReceiver* receiver)
{
    m_receivers.removeAll(receiver);
}

void C_TEventManager::AddShortcut(C_OLKShortcut* shortcut)
{
    if (shortcut && !m_shortcuts.contains(shortcut)) m_shortcuts.append(shortcut);
}

void C_TEventManager::RemoveShortcut(C_OLKShortcut* shortcut)
{
    m_shortcuts.removeAll(shortcut);
}
