// temporary until merged: the registration list of the event queue and the script object's
// Acquire(tag) come with their own branches; these stand in for them meanwhile.
#include "c_teventmanager.h"

#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tsynchcommonmanager.h"
#include "tlog.h"

#include <QHash>
#include <algorithm>
#include <QMultiMap>

namespace EventManagerInputPending {
// (code, item id) pairs per manager.
QHash<const C_TEventManager*, QMultiMap<int, quint32>>& Registered()
{
    static QHash<const C_TEventManager*, QMultiMap<int, quint32>> registered;
    return registered;
}
}  // namespace EventManagerInputPending

// temporary until merged
void C_TEventManager::RegisterItemEvent(int code, quint32 itemId)
{
    QMultiMap<int, quint32>& pairs = EventManagerInputPending::Registered()[this];
    if (!pairs.contains(code, itemId)) pairs.insert(code, itemId);
}

// temporary until merged
void C_TEventManager::UnregisterItemEvent(int code, quint32 itemId)
{
    EventManagerInputPending::Registered()[this].remove(code, itemId);
}

// temporary until merged: ids that name no item lose their pair.
QList<quint32> C_TEventManager::RegisteredItemsFor(int code)
{
    QMultiMap<int, quint32>& pairs = EventManagerInputPending::Registered()[this];
    C_TMain* main = C_TMain::Get();
    auto* items = main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;
    QList<quint32> ids = pairs.values(code);
    std::reverse(ids.begin(), ids.end());  // QMultiMap gives the newest first
    QList<quint32> live;
    for (quint32 id : ids) {
        if (items && items->GetItem(id))
            live << id;
        else
            pairs.remove(code, id);
    }
    return live;
}

// temporary until merged: becomes item->GetSynchObject(true)->Acquire(101), the tag the
// object hands to OnAcquire.
void C_TEventManager::AskDragAcquire(C_TItem* item)
{
    if (!item) return;
    TLOG1(QStringLiteral("Ask Acquire 101 on item %1").arg(item->GetID()));
    if (C_TItem::IsGlobalID(item->GetID())) {
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAcquire(item->GetID());
        return;
    }
    item->Acquire(C_TSynchCommonManager::GetLocalUserID());
}
