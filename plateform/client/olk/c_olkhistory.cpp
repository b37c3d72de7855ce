/*
 * Forwards script calls for undo, redo and change recording to the one history kept by the item
 * manager. The history is looked up afresh on every call, so a handle keeps no pointer that could
 * go stale. Calls that name an object first turn it into its item through ItemOf, which accepts
 * the item only while the manager still lists it. A change is bracketed by two calls,
 * StartChangeObject before the object is modified and EndChangeObject after it, while new and
 * deleted objects are reported with one call each.
 */
#include "c_olkhistory.h"

#include "c_olksynchobject.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "slb.h"
#include "tguithread.h"
#include "tinstancecounters.h"

namespace {
const QString kHistoryCounter = QStringLiteral("C_OLKHistory");

// The object's item while it is one of the table: an item another user deleted waits for
// its end outside the manager, and counts as none.
C_TItem* ItemOf(C_OLKSynchObject* object)
{
    C_TItem* item = object ? object->GetItem() : nullptr;
    if (!item) return nullptr;
    const C_TMain* main = C_TMain::Get();
    C_TItemManager* items = main ? main->GetItemManager() : nullptr;
    const quint32 id = item->GetID();
    // The id alone does not settle it: the item found under that id must be the very one the
    // object points to. ItemExists is asked first, so GetItem is called only for an id the manager
    // knows.
    return items && items->ItemExists(id) && dynamic_cast<C_TItem*>(items->GetItem(id)) == item ? item : nullptr;
}
}  // namespace

C_OLKHistory::C_OLKHistory()
{
    CountInstanceCreated(kHistoryCounter);
}

C_OLKHistory::~C_OLKHistory()
{
    CountInstanceDeleted(kHistoryCounter);
}

C_TItemHistory* C_OLKHistory::History()
{
    // Each scripted call comes through here before it touches an item, so this one check covers
    // them all.
    TASSERT_GUI_THREAD();
    const C_TMain* main = C_TMain::Get();
    const C_TItemManager* items = main ? main->GetItemManager() : nullptr;
    return items ? items->GetHistory() : nullptr;
}

bool C_OLKHistory::Undo()
{
    C_TItemHistory* history = History();
    return history && history->Undo() != 0;
}

bool C_OLKHistory::Redo()
{
    C_TItemHistory* history = History();
    return history && history->Redo() != 0;
}

bool C_OLKHistory::CanUndo()
{
    const C_TItemHistory* history = History();
    return history && history->CanUndo() != 0;
}

bool C_OLKHistory::CanRedo()
{
    const C_TItemHistory* history = History();
    return history && history->CanRedo() != 0;
}

void C_OLKHistory::StartChangeObject(C_OLKSynchObject* object)
{
    // A missing item is passed on as null instead of being skipped as in NewObject and
    // DeleteObject, because the history has to hear of the call to drop the change.
    if (C_TItemHistory* history = History()) history->BeginChangeItem(ItemOf(object));
}

void C_OLKHistory::EndChangeObject(C_OLKSynchObject* object)
{
    // Without an item the history drops the started change unrecorded and announces nothing.
    if (C_TItemHistory* history = History()) history->EndChangeItem(ItemOf(object));
}

void C_OLKHistory::NewObject(C_OLKSynchObject* object)
{
    C_TItemHistory* history = History();
    if (C_TItem* item = ItemOf(object); history && item) history->NewItem(item);
}

void C_OLKHistory::DeleteObject(C_OLKSynchObject* object)
{
    C_TItemHistory* history = History();
    if (C_TItem* item = ItemOf(object); history && item) history->DeleteItem(item);
}

void C_OLKHistory::Clear()
{
    if (C_TItemHistory* history = History()) history->Clear();
}

void C_OLKHistory::RegisterScriptClass()
{
    OLK::Class<C_OLKHistory, OLK::Instance::NoCopy>("History")
        .constructor()
        .set("Undo", &C_OLKHistory::Undo)
        .set("Redo", &C_OLKHistory::Redo)
        .set("CanUndo", &C_OLKHistory::CanUndo)
        .set("CanRedo", &C_OLKHistory::CanRedo)
        .set("StartChangeObject", &C_OLKHistory::StartChangeObject)
        .set("EndChangeObject", &C_OLKHistory::EndChangeObject)
        .set("NewObject", &C_OLKHistory::NewObject)
        .set("DeleteObject", &C_OLKHistory::DeleteObject)
        .set("Clear", &C_OLKHistory::Clear);
}
