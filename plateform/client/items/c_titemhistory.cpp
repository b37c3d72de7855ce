/*
 * Keeps before and after copies of items in a small ring, where m_current is the entry undo would
 * restore and m_end is one past the newest entry. Recording goes through AddAction, which drops
 * what could be redone, steps m_current forward and fills that entry. Undo restores an entry and
 * then steps back; redo steps forward and then restores. Freeing an entry can delete a live item
 * through the item manager, and the manager calls ForgetItem when an item leaves, so the two can
 * re-enter each other. Changes of position are announced to the scripts and the GUI.
 */
#include "c_titemhistory.h"

#include "c_tclientsynchitem.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tsynchitem.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

namespace {

// Null gives 0, the id the item manager treats as no item, so a missing copy matches no real item
// in ForgetItem.
quint32 HistoryCopyID(const C_TSynchItem* copy)
{
    return copy ? copy->GetID() : 0;
}

void HistoryPost(const TEvent& event)
{
    // Without a main object or an event manager the event is dropped silently.
    C_TMain* main = C_TMain::Get();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->PostEvent(event);
}

bool HistoryAskTryChange(I_TSynchItem* item)
{
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    return item && synch && synch->AskTryChange(item);
}

// Makes the user the owner of a copy, whoever held it.
void HistoryTakeCopy(C_TSynchItem* copy, quint64 user)
{
    if (copy->GetOwner() == user) return;
    // The previous holder lets go first; ForceOwner is the fallback when the ordinary Acquire is
    // refused.
    copy->Release();
    if (!copy->Acquire(user)) copy->ForceOwner(user);
}

}  // namespace

C_TItemHistory::C_TItemHistory(C_TItemManager* manager) : m_manager(manager) {}

C_TItemHistory::~C_TItemHistory()
{
    // Only the copies are freed. Items still under the hidden parent stay with the manager, unlike
    // in Clear.
    for (S_TEntry& entry : m_entries) {
        delete entry.m_before;
        delete entry.m_after;
    }
    delete m_openChange;
}

bool C_TItemHistory::InUse(int index) const
{
    return index >= 0 && index < kCapacity && m_entries[index].m_inUse;
}

C_TSynchItem* C_TItemHistory::CopyOf(const C_TItem* item)
{
    return item ? item->CloneSynchItem() : nullptr;
}

// ---- recording ---------------------------------------------------------------------------

void C_TItemHistory::AddAction(C_TSynchItem* before, C_TSynchItem* after)
{
    if (!before || !after) {
        delete before;
        delete after;
        return;
    }
    // Must run before m_current moves, since it frees from the entry after m_current on. With
    // m_current 0 and m_end 2 it frees entry 1, and the new action then takes that same entry.
    DiscardRedo();
    m_current = Next(m_current);
    // The ring is full: the oldest action goes.
    if (InUse(m_current)) ClearEntry(m_current, true);
    S_TEntry& entry = m_entries[m_current];
    entry.m_inUse = true;
    entry.m_before = before;
    entry.m_after = after;
    TLOG3(QStringLiteral(" C_TItemHistory::AddAction () parent before : ") + QString::number(before->GetParentID())
          + QStringLiteral(" parent after ") + QString::number(after->GetParentID()));
    m_end = m_current + 1;
    SendUndoRedoState();
}

void C_TItemHistory::NewItem(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    if (!item) return;
    // Undoing a creation moves the item under the hidden parent.
    C_TSynchItem* before = CopyOf(item);
    HistoryTakeCopy(before, C_TSynchCommonManager::GetLocalUserID());
    before->SetParentID(C_TItem::ItemHiddenParent);
    before->Release();
    AddAction(before, CopyOf(item));
}

void C_TItemHistory::DeleteItem(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    if (!item) return;
    C_TSynchItem* before = CopyOf(item);
    // The entry about to be reused is freed while the item is still in the scene. If that entry
    // concerns this same item, clearing it after the move would find the item out of the scene and
    // delete it for good.
    const int next = Next(m_current);
    if (InUse(next)) ClearEntry(next, true);
    if (!item->CanWrite()) item->TryAcquire(C_TSynchCommonManager::GetLocalUserID());
    item->SetParentID(C_TItem::ItemHiddenParent);
    item->Release();
    TLOG1(QStringLiteral("C_TItemHistory::DeleteItem id ") + QString::number(item->GetID()));
    HistoryAskTryChange(item);
    AddAction(before, CopyOf(item));
}

void C_TItemHistory::BeginChangeItem(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    // A change still open is replaced, not recorded.
    delete m_openChange;
    m_openChange = CopyOf(item);
}

void C_TItemHistory::EndChangeItem(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    C_TSynchItem* after = nullptr;
    if (item) {
        if (m_openChange && m_openChange->GetID() != item->GetID())
            TLOG_WARNING(QStringLiteral("C_TItemHistory::EndChangeItem() Items ID change between start and end"));
        after = CopyOf(item);
    }
    C_TSynchItem* before = m_openChange;
    m_openChange = nullptr;
    // Until it is recorded the change still counts as started: the recording's first
    // announcement says it can be undone.
    m_recordingChange = before != nullptr;
    // With no open change, or no item, one copy is null: AddAction then records nothing and frees
    // the other.
    AddAction(before, after);
    m_recordingChange = false;
}

// ---- undo and redo -----------------------------------------------------------------------

quint8 C_TItemHistory::CanUndo() const
{
    // An open change counts as undoable because Undo closes and records it first.
    if (m_openChange || m_recordingChange) return 1;
    if (m_current == -1) return 0;
    // Detects that the ring has been walked back as far as it goes. After two actions m_current is
    // 1 and m_end 2; undo makes m_current 0, Previous(0) + 1 is 2 and equals m_end, so entry 0 is
    // not offered although it is still in use.
    if (Previous(m_current) + 1 == m_end) return 0;
    return InUse(m_current) ? 1 : 0;
}

quint8 C_TItemHistory::CanRedo() const
{
    // A lone action that was undone leaves m_current 1 and m_end 1: 1 differs from 2, so it can be
    // redone. Right after a recording the two sides agree.
    return m_end != -1 && m_end != m_current + 1 ? 1 : 0;
}

quint32 C_TItemHistory::RestoreItem(bool undo)
{
    TASSERT_GUI_THREAD();
    if (!InUse(m_current)) return 0;
    C_TSynchItem* copy = undo ? m_entries[m_current].m_before : m_entries[m_current].m_after;
    if (!copy) return 0;
    if (undo) TLOG1(QStringLiteral("C_TItemHistory::RestoreItem > UNDO item id ") + QString::number(copy->GetID()));
    // The answer of the request is not looked at: the id is returned even when the request was
    // refused.
    HistoryAskTryChange(copy);
    return copy->GetID();
}

quint8 C_TItemHistory::Undo()
{
    TASSERT_GUI_THREAD();
    if (m_openChange) {
        // A change still open is recorded first, then undone at once.
        const quint32 id = m_openChange->GetID();
        EndChangeItem(m_manager ? m_manager->GetItem(qint32(id)) : nullptr);
        // Also refuses an empty history (current −1) when the item had gone.
        if (!InUse(m_current)) return 0;
    } else if (m_current == -1 || Previous(m_current) + 1 == m_end || !InUse(m_current)) {
        return 0;
    }
    // Restores before stepping back, since RestoreItem reads the entry at m_current. The entry
    // keeps its copies so that Redo can use them.
    const quint32 id = RestoreItem(true);
    m_current = Previous(m_current);
    SendUndoRedoState();
    TEvent event(TScriptEvent::OnUndo);
    event.m_value = qint32(id);
    HistoryPost(event);
    return 1;
}

quint8 C_TItemHistory::Redo()
{
    TASSERT_GUI_THREAD();
    if (m_end == -1 || m_end == m_current + 1) return 0;
    // Steps first, because after an undo m_current lies one before the entry to redo; with m_end 1
    // it wraps from 1 to 0.
    m_current = Next(m_current);
    quint32 id = 0;
    if (InUse(m_current)) {
        C_TSynchItem* after = m_entries[m_current].m_after;
        HistoryAskTryChange(after);
        id = HistoryCopyID(after);
    }
    SendUndoRedoState();
    TEvent event(TScriptEvent::OnRedo);
    event.m_value = qint32(id);
    HistoryPost(event);
    return 1;
}

// ---- clean-up ----------------------------------------------------------------------------

void C_TItemHistory::ClearEntry(int index, bool removeLive)
{
    TASSERT_GUI_THREAD();
    if (!InUse(index)) return;
    S_TEntry& entry = m_entries[index];
    const quint32 id = entry.m_before ? entry.m_before->GetID() : HistoryCopyID(entry.m_after);
    delete entry.m_before;
    delete entry.m_after;
    // Emptied before the manager deletes the item: that deletion can come back through ForgetItem,
    // which must not find the freed copies here.
    entry = S_TEntry();
    if (!removeLive || !m_manager || !m_manager->ItemExists(id)) return;
    // A deletion that falls out of the history becomes final.
    C_TItem* live = dynamic_cast<C_TItem*>(m_manager->C_TSynchCommonManager::GetItem(id));
    if (live && live->IsOutOfScene()) m_manager->DeleteItem(id);
}

void C_TItemHistory::ForgetItem(quint32 itemId)
{
    TASSERT_GUI_THREAD();
    if (m_end == -1) return;
    // From the newest entry back, once around the ring.
    QList<int> order;
    // The slots are listed first, newest to oldest: m_end 2 gives 1, 0 and m_end 1 gives 0, 1.
    int index = Previous(m_end);
    for (int visited = 0; visited < kCapacity; ++visited) {
        order << index;
        index = Previous(index);
        if (index + 1 == m_end) break;
    }
    int newestFreed = -1;
    bool currentFreed = false;
    for (int i : qAsConst(order)) {
        if (newestFreed == -1) {
            if (!InUse(i)) continue;
            const S_TEntry& entry = m_entries[i];
            if (HistoryCopyID(entry.m_before) != itemId && HistoryCopyID(entry.m_after) != itemId) continue;
            newestFreed = i;
        }
        if (i == m_current && InUse(i)) currentFreed = true;
        ClearEntry(i, false);
    }
    // The position moves to an empty entry with nothing to redo. With m_current 1 and m_end 2,
    // forgetting the item of entry 1 frees both entries and gives m_current 0 and m_end 1.
    if (currentFreed) {
        m_current = Next(newestFreed);
        m_end = m_current + 1;
    }
    SendUndoRedoState();
}

void C_TItemHistory::Clear()
{
    TASSERT_GUI_THREAD();
    // The open change stays: a change a script started survives the clearing.
    for (int i = 0; i < kCapacity; ++i) ClearEntry(i, true);
    // Reset after the loop, as the deletions in it can reach ForgetItem, which moves these
    // positions.
    m_current = -1;
    m_end = -1;
    SendUndoRedoState();
}

void C_TItemHistory::DiscardRedo()
{
    TASSERT_GUI_THREAD();
    if (m_end != -1 && m_current + 1 != m_end) {
        // From the entry after the current one up to the newest, with wrap; bounded by the
        // ring, since a current of −1 wraps onto the indices from 0.
        int index = Next(m_current);
        for (int visited = 0; visited < kCapacity; ++visited) {
            ClearEntry(index, true);
            if (index + 1 == m_end) break;
            index = Next(index);
        }
    }
    m_end = m_current + 1;
    SendUndoRedoState();
}

void C_TItemHistory::SendUndoRedoState()
{
    TASSERT_GUI_THREAD();
    const quint8 canUndo = CanUndo();
    const quint8 canRedo = CanRedo();
    TEvent event(TScriptEvent::OnHistoryChanged);
    event.m_flag = canUndo;
    event.m_flag2 = canRedo;
    HistoryPost(event);
    // Packs both answers into one number from 0 to 3: 1 is undo only, 2 redo only, 3 both.
    if (C_TMain* main = C_TMain::Get()) main->SendToGUI(TGuiMessage::CORE_UNDO_REDO_STATE, canUndo + 2 * canRedo, QString());
}
