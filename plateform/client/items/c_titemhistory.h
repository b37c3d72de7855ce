#pragma once
#include <QtGlobal>

class C_TItem;
class C_TItemManager;
class C_TSynchItem;

// Undo and redo of item changes. Each recorded action keeps plain copies of the item
// before and after it; undo and redo hand one of them to the exchange as a try-change, so
// the restored state reaches every client once the room server agrees. A deleted item is
// moved under the hidden parent 99 instead of being removed, so that undo can bring it back.
//
// A ring of two entries: one step of undo and one of redo. Owned by the item manager (not
// owned back); owns every copy it holds. GUI thread only.
class C_TItemHistory
{
public:
    Q_DISABLE_COPY(C_TItemHistory)
    explicit C_TItemHistory(C_TItemManager* manager);
    ~C_TItemHistory();

    // Takes both copies; nothing is recorded (the given copy is deleted) when either is null.
    void AddAction(C_TSynchItem* before, C_TSynchItem* after);
    // Records a creation: undoing it moves the item under the hidden parent.
    void NewItem(C_TItem* item);
    // Records a deletion and performs it: the item goes under the hidden parent.
    void DeleteItem(C_TItem* item);
    // Opens a change on the item's current state (null: no open change).
    void BeginChangeItem(C_TItem* item);
    // Closes the open change with the item's current state and records it.
    void EndChangeItem(C_TItem* item);

    quint8 Undo();
    quint8 Redo();
    quint8 CanUndo() const;
    quint8 CanRedo() const;

    // Sends the before (undo) or after copy of the current entry; the copy's id, 0 when
    // nothing was sent.
    quint32 RestoreItem(bool undo);
    // Frees one entry; with removeLive, its item is deleted for good when it is out of the
    // scene.
    void ClearEntry(int index, bool removeLive);
    // Frees the newest entry that involves the item and every older one (the item has left
    // the manager).
    void ForgetItem(quint32 itemId);
    // Frees every entry (deleting the items they left out of the scene) and empties the ring;
    // an open change stays open.
    void Clear();
    // Drops what could be redone.
    void DiscardRedo();
    // OnHistoryChanged to the scripts, core message 81 to the GUI.
    void SendUndoRedoState();

    static constexpr int kCapacity = 2;

private:
    struct S_TEntry
    {
        bool m_inUse = false;
        C_TSynchItem* m_before = nullptr;  // owned
        C_TSynchItem* m_after = nullptr;   // owned
    };

    int Next(int index) const { return (index + 1) % kCapacity; }
    int Previous(int index) const { return index - 1 < 0 ? kCapacity - 1 : index - 1; }
    // An index outside the ring (−1 included) is an entry not in use.
    bool InUse(int index) const;
    // A plain copy of the item, owned by the caller; null for null.
    static C_TSynchItem* CopyOf(const C_TItem* item);

    C_TItemManager* m_manager;  // not owned
    S_TEntry m_entries[kCapacity];
    int m_current = -1;
    int m_end = -1;
    C_TSynchItem* m_openChange = nullptr;  // owned
    bool m_recordingChange = false;        // EndChangeItem is recording the open change
};
