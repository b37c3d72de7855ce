#pragma once
#include "c_tsingleton.h"
#include "i_tmessagereceiver.h"
#include <QByteArray>
#include <QList>
#include <QtGlobal>

class C_TItem;
class C_TItemManager;
class I_TSequencerClient;
class I_TSynchItem;
class S_TMessage;
struct TEvent;

// The client's side of item ownership between the users of a table: it sends the acquire,
// release, lock, unlock, add, remove and try-change requests on the logical channel, and
// applies the room server's answers and broadcasts to the item and resource managers,
// raising the item's script events on the way. It also receives the table, its zones and
// its chat when the user joins.
//
// Ownership changes only through the server's answers, except in unplugged mode and for
// local items. Every request answers whether the message was handed to the channel; none
// is sent without a logical channel. GUI thread only.
class C_TClientSynchItem : public I_TMessageReceiver
{
public:
    Q_DISABLE_COPY(C_TClientSynchItem)
    static void Create();
    static C_TClientSynchItem* GetInstance();
    static void Delete();

    // END_INIT_TABLE (119) on channel 0 or 4: the result of the channel client's send, false
    // when the channel has none. Any other channel: nothing sent, true.
    bool SendEndInitTable(int channel);

    // AskAcquireList of the one id. Traces "C_TClientSynchItem::AskAcquire(<id>)".
    bool AskAcquire(quint32 id);
    // ASK_ACQUIRE (103) with the ids in order and the logical frame stamp. In unplugged mode
    // each listed item the item manager holds is first taken for the local user. Traces
    // "C_TClientSynchItem::AskAcquireList(<id>,<id>…)".
    bool AskAcquireList(const QList<quint32>& ids);
    // The forced ASK_ACQUIRE (102) of one item, marked as pending on the item; unplugged,
    // the item is taken at once.
    bool ForceAcquire(quint32 id);
    // ASK_RELEASE (105) with the item's record; the item stays owned until RET_RELEASE. An
    // item that keeps its ownership (flag 11) is refused; a script's BeforeRelease answering
    // true stops the release (true, nothing sent); a local item, or any item unplugged, is
    // released at once with OnReleased.
    bool Release(I_TSynchItem* item);
    // The item and, once each, every item below it through the children: false for a
    // system item (below 3355443) or one that keeps its ownership, and when any of the
    // releases fails.
    bool AskRelease(I_TSynchItem* item);
    // ASK_LOCK (107) and ASK_UNLOCK (108); nothing changes locally until RET_LOCK.
    bool AskLock(quint32 id);
    bool AskUnlock(quint32 id);
    // ASK_ADD_ITEM (110, or 140 for a resource) carrying the item, which is written at once
    // and stays the caller's.
    bool AskAddItem(I_TSynchItem* item, bool isResource);
    // REMOVE_ITEM (114) on the logical channel; a resource's REMOVE_RES (142) also goes on
    // the file channel, and both sends must succeed.
    bool AskRemoveItem(quint32 id, bool isResource);
    // An item state from the undo history (or the live item, for the history's deletion),
    // sent with its full record: as the try-change (122), or, when both the state and the
    // live item keep their ownership, applied at once and sent as ASK_UPDATE_ITEM (112).
    // Unplugged, it is applied as the server's answer would be and the item released.
    bool AskTryChange(I_TSynchItem* snapshot);

    // The twelve registered types; anything else, and null, is ignored. The item answers
    // (111, 141, 113, 115, 143) from the local user are its own coming back and change
    // nothing.
    void ReceiveMessage(S_TMessage* message) override;

private:
    friend class C_TSingleton<C_TClientSynchItem>;

    C_TClientSynchItem();
    ~C_TClientSynchItem() override;

    static I_TSequencerClient* Channel(int channel);
    static C_TItemManager* Items();
    // The item manager's live or detached item, silently; null when it holds none.
    static C_TItem* TableItem(quint32 id);
    // The item an answer of the room server names: TableItem, never a local item.
    static C_TItem* PeerItem(quint32 id);
    static bool IsUnplugged();
    static void Post(int type, quint32 itemId, quint64 value = 0);
    static bool Dispatch(int type, quint32 itemId);
    // BeforeRelease for an item with a script object whose release has not started yet;
    // true when a script handler answered true (the mark is then cleared).
    static bool BeforeReleaseStops(C_TItem* item);
    // One item's part of AskRelease.
    bool AskReleaseOne(I_TSynchItem* item, I_TSequencerClient* client);
    // ASK_RELEASE with the item's record; a sent record leaves the item unmodified.
    bool SendAskRelease(I_TSynchItem* item, I_TSequencerClient* client);

    void OnRetAcquire(S_TMessage* message);
    void OnRetRelease(S_TMessage* message);
    void OnRetLock(S_TMessage* message);
    void OnRetAddItem(S_TMessage* message);
    void OnRetAddResource(S_TMessage* message);
    void OnRetUpdate(S_TMessage* message);
    void OnRetTryChange(C_TItem* item, const QByteArray& state);
    void OnRetRemoveItem(S_TMessage* message);
    void OnRetRemoveResource(S_TMessage* message);
    void AllTable(S_TMessage* message);
    void AllZone(S_TMessage* message);
    void AllChat(S_TMessage* message);
};
