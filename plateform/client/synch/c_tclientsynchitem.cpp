/*
 * Links this client's table to the room server: requests go out as messages on the sequencer
 * channels, and ReceiveMessage turns the answers into changes of items, resources and chat. While
 * connected, acquiring, releasing and locking take effect on the table item when the answer
 * arrives, so true from an Ask method means sent, not granted. In unplugged mode ownership changes
 * are made on the spot. Script handlers can run in the middle of a method and delete items, which
 * is why items are looked up again by id after an event.
 */
#include "c_tclientsynchitem.h"

#include "c_tcalltrace.h"
#include "c_tchatmanager.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_tresourcemanager.h"
#include "i_tmessageemitter.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_tasklock.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_talltable.h"
#include "s_tallzone.h"
#include "s_tallchat.h"
#include "s_tendinittable.h"
#include "s_tforceacquire.h"
#include "s_tretacquire.h"
#include "s_tretadditem.h"
#include "s_tretlock.h"
#include "s_tretrelease.h"
#include "s_tretremoveitem.h"
#include "s_trettrychangeitem.h"
#include "s_tretupdateitem.h"
#include "tchannels.h"
#include "tendreasons.h"
#include "tguithread.h"
#include "titemrecord.h"
#include "tlog.h"
#include "tprotocolfields.h"
#include "tscripteventtypes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// The types received, in the order they are registered.
constexpr quint16 kClientSynchReceivedTypes[] = {
    S_TAllTable::kType,     S_TAllZone::kType,         S_TAllChat::kType,          S_TRetAddItem::kType,
    S_TRetAddItem::kResourceType, S_TRetRemoveItem::kType, S_TRetRemoveItem::kResourceType, S_TRetUpdateItem::kType,
    S_TRetTryChangeItem::kType, S_TRetAcquire::kType,  S_TRetRelease::kType,       S_TRetLock::kType,
};

// A release brings an item in a hand (C_TItem::ItemHandZ) back down by this.
constexpr float kClientSynchTopZDivisor = 5.0f;
// Index of z within the position property's value.
constexpr int kClientSynchZElement = 2;

// The item's record face: a table item's full record, a plain item's own.
I_TSerialize* ClientSynchRecordOf(I_TSynchItem* item)
{
    // Null for a null item, and for one that does not implement I_TSerialize.
    return dynamic_cast<I_TSerialize*>(item);
}

// A received state is read only by the item it is the record of: a foreign record would
// still hand the item its owner before being refused.
bool ClientSynchReadState(C_TItem* item, const QByteArray& state)
{
    // An empty state or one with another id returns false before the item is touched. Callers
    // mostly ignore that result and go on with the release or the event.
    if (state.isEmpty() || TItemRecord::ReadRecordID(state, 0) != item->GetID()) return false;
    return item->Deserialize(state);
}

QString ClientSynchHex(quint64 value)
{
    return QString::number(value, 16);
}

}  // namespace

void C_TClientSynchItem::Create()
{
    C_TSingleton<C_TClientSynchItem>::Create();
}

C_TClientSynchItem* C_TClientSynchItem::GetInstance()
{
    return C_TSingleton<C_TClientSynchItem>::Get();
}

void C_TClientSynchItem::Delete()
{
    C_TSingleton<C_TClientSynchItem>::Destroy();
}

C_TClientSynchItem::C_TClientSynchItem()
{
    // Without an emitter nothing is subscribed and no answer will reach this object.
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get())
        for (quint16 type : kClientSynchReceivedTypes) emitter->Subscribe(this, type);
}

C_TClientSynchItem::~C_TClientSynchItem()
{
    TTRACE(QStringLiteral("C_TClientSynchItem::~C_TClientSynchItem"));
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
}

// ---- helpers -----------------------------------------------------------------------------

I_TSequencerClient* C_TClientSynchItem::Channel(int channel)
{
    // Null while there is no servers manager; the request methods take a null client as a failure
    // and return false.
    I_TServersManager* servers = I_TServersManager::Get();
    return servers ? servers->GetSequencerClient(channel) : nullptr;
}

C_TItemManager* C_TClientSynchItem::Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

C_TItem* C_TClientSynchItem::TableItem(quint32 id)
{
    C_TItemManager* items = Items();
    if (!items || !items->ItemExists(id)) return nullptr;
    // The qualified call goes straight to the base manager's lookup, whatever C_TItemManager
    // declares under the same name. An entry that is not a C_TItem comes back as null.
    return dynamic_cast<C_TItem*>(items->C_TSynchCommonManager::GetItem(id));
}

C_TItem* C_TClientSynchItem::PeerItem(quint32 id)
{
    // Local ids are this client's own numbering: a peer naming one means another object.
    return C_TItem::IsLocalID(id) ? nullptr : TableItem(id);
}

bool C_TClientSynchItem::IsUnplugged()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsUnpluggedMode();
}

void C_TClientSynchItem::Post(int type, quint32 itemId, quint64 value)
{
    // Queues the event and returns nothing, so a caller cannot learn what a handler decided.
    // Dispatch is the variant for events whose handlers must run, and may answer, before the
    // caller goes on. Without an event manager the event is dropped.
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(type);
    event.m_itemId = itemId;
    event.m_userId = value;
    events->PostEvent(event);
}

bool C_TClientSynchItem::Dispatch(int type, quint32 itemId)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return false;
    TEvent event(type);
    event.m_itemId = itemId;
    return events->DispatchEvent(event);
}

// Asks the item's script whether a release may go on; true means the handler stopped it. When the
// handler lets it pass, the started mark stays set, so further calls for the same release do not
// ask again. When it stops the release, the mark is cleared and the next attempt asks afresh.
bool C_TClientSynchItem::BeforeReleaseStops(C_TItem* item)
{
    if (!item || item->IsReleaseStarted() || !item->GetSynchObject(true)) return false;
    // The mark goes on before the handler runs: a handler that releases the same item gets false
    // from the nested call instead of a second event. An item without an owner is not marked.
    if (item->GetOwner() != 0) item->SetReleaseStarted(true);
    const quint32 id = item->GetID();
    if (!Dispatch(TScriptEvent::BeforeRelease, id)) return false;
    // The handler may have deleted the item.
    if (C_TItem* still = TableItem(id); still == item) item->SetReleaseStarted(false);
    return true;
}

// ---- requests ----------------------------------------------------------------------------

bool C_TClientSynchItem::SendEndInitTable(int channel)
{
    TASSERT_GUI_THREAD();
    // Other channels have no such message to send, which counts as success.
    if (channel != TChannel::kLogical && channel != TChannel::kFile) return true;
    I_TSequencerClient* client = Channel(channel);
    if (!client) return false;
    S_TEndInitTable end;
    return client->TSendMessage(&end);
}

bool C_TClientSynchItem::AskAcquire(quint32 id)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TClientSynchItem::AskAcquire(%1)").arg(id));
    return AskAcquireList(QList<quint32>{id});
}

bool C_TClientSynchItem::AskAcquireList(const QList<quint32>& ids)
{
    // Sends one message for the whole list; AskAcquire passes a list of one. The answer comes back
    // to OnRetAcquire, again for the list as a whole.
    TASSERT_GUI_THREAD();
    if (C_TCallTrace::Get()) {
        QStringList texts;
        for (quint32 id : ids) texts << QString::number(id);
        TTRACE(QStringLiteral("C_TClientSynchItem::AskAcquireList(%1)").arg(texts.join(QLatin1Char(','))));
    }
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client) return false;

    S_TAskAcquire ask;
    qint64 ms = 0;
    ask.m_frameID = client->GetFrame(ms);
    // GetFrame also fills ms. It is held at zero because a negative value would wrap in the
    // unsigned field: -5 would become 4294967291.
    ask.m_time = quint32(qMax<qint64>(0, ms));
    ask.m_itemsID = QVector<quint32>(ids.begin(), ids.end());

    // Unplugged, the local user takes the items at once, without waiting for an answer. Ids that
    // are not on the table are passed over here but stay in the message.
    if (IsUnplugged()) {
        const quint64 user = C_TSynchCommonManager::GetLocalUserID();
        for (quint32 id : ids)
            if (C_TItem* item = TableItem(id)) item->Acquire(user);
    }
    return client->TSendMessage(&ask);
}

bool C_TClientSynchItem::ForceAcquire(quint32 id)
{
    TASSERT_GUI_THREAD();
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client) return false;
    C_TItem* item = TableItem(id);
    // The item is marked before the request leaves, so the mark is already there when the answer
    // is handled. An id with no item is still sent.
    if (item) item->MarkPendingAcquire();

    S_TForceAcquire ask;
    qint64 ms = 0;
    ask.m_frameID = client->GetFrame(ms);
    ask.m_time = quint32(qMax<qint64>(0, ms));
    ask.m_itemsID = QVector<quint32>{id};
    if (item && IsUnplugged()) item->Acquire(C_TSynchCommonManager::GetLocalUserID());
    return client->TSendMessage(&ask);
}

// Releases one item, unless it keeps its ownership. True covers three outcomes: the request was
// sent, the item was released locally, or a BeforeRelease handler stopped the release and the item
// stays held.
bool C_TClientSynchItem::Release(I_TSynchItem* synchItem)
{
    TASSERT_GUI_THREAD();
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client || !synchItem || synchItem->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP)) return false;
    C_TItem* item = dynamic_cast<C_TItem*>(synchItem);
    const quint32 id = synchItem->GetID();
    // Remembers whether this very object is the one on the table. Only then can a failed lookup
    // after the handler mean that it was deleted; an object that was never on the table would fail
    // the lookup anyway.
    const bool held = item && TableItem(id) == item;
    if (BeforeReleaseStops(item)) return true;
    // A BeforeRelease handler may have deleted the item.
    if (held && TableItem(id) != item) return false;

    // A local id means nothing to other clients, and unplugged mode expects no answer. The release
    // and its OnReleased event, which OnRetRelease would otherwise provide, are therefore done
    // here.
    if (IsUnplugged() || C_TItem::IsLocalID(id)) {
        synchItem->Release();
        Post(TScriptEvent::OnReleased, id);
        return true;
    }

    if (item) {
        // The height must be lowered before SendAskRelease, since the record sent there carries
        // the position to the other users. A z of exactly ItemHandZ goes out as a fifth of it;
        // anything below stays as it is.
        if (C_TProperty* position = item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)) {
            float z = 0;
            if (position->GetDouble(kClientSynchZElement, z) && z >= C_TItem::ItemHandZ)
                position->SetDouble(kClientSynchZElement, z / kClientSynchTopZDivisor, true);
        }
    }

    TLOG1(QStringLiteral("C_TClientSynchItem::Release() sending release for item ") + QString::number(id)
          + QStringLiteral(" own by user ") + ClientSynchHex(synchItem->GetOwner()));
    return SendAskRelease(synchItem, client);
}

bool C_TClientSynchItem::SendAskRelease(I_TSynchItem* item, I_TSequencerClient* client)
{
    S_TAskRelease ask;
    ask.m_item = ClientSynchRecordOf(item);
    const bool sent = client->TSendMessage(&ask);
    // The record carries the item's changes: a change record sent after it (the next check
    // pass) would hand the released item back to this user at the server.
    if (sent)
        if (auto* tableItem = dynamic_cast<C_TItem*>(item)) tableItem->SetModified(false);
    return sent;
}

// Releases a single item of the AskRelease walk. Unlike Release, it does not let a handler stop
// it, leaves z alone and posts no OnReleased when unplugged. A null item gives false, as does one
// that keeps its ownership or has an id below ItemUserDefined.
bool C_TClientSynchItem::AskReleaseOne(I_TSynchItem* item, I_TSequencerClient* client)
{
    if (!item || item->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP) || item->GetID() < C_TItem::ItemUserDefined) return false;
    C_TItem* tableItem = dynamic_cast<C_TItem*>(item);
    const quint32 id = item->GetID();
    const bool held = tableItem && TableItem(id) == tableItem;
    // A handler's true answer only clears the mark here: the release goes on.
    BeforeReleaseStops(tableItem);
    // Unless the handler deleted the item.
    if (held && TableItem(id) != tableItem) return false;
    if (IsUnplugged()) {
        item->Release();
        return true;
    }
    return SendAskRelease(item, client);
}

// Releases an item with everything below it. False tells that at least one release failed, not
// that nothing was sent: the walk goes on past failures. If the root itself is refused here, its
// children are not visited.
bool C_TClientSynchItem::AskRelease(I_TSynchItem* item)
{
    TASSERT_GUI_THREAD();
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client || !item) return false;
    if (item->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP) || item->GetID() < C_TItem::ItemUserDefined) return false;

    // Depth first, children in order; a loop rather than a recursion, and each id once, so
    // that a peer's cycle or a very long chain of children ends.
    bool all = true;
    QSet<quint32> met;
    QList<quint32> stack;
    // Children are pushed last to first because the stack is emptied from its end. With children
    // 5, 6, 7 the stack holds 7, 6, 5, so 5 comes out first, and its own children are handled
    // before 6.
    auto pushChildren = [&](C_TItem* of) {
        if (!of) return;
        const QList<quint32> children = of->GetChildren();
        for (auto it = children.crbegin(); it != children.crend(); ++it) stack.append(*it);
    };
    const quint32 rootId = item->GetID();
    C_TItem* root = dynamic_cast<C_TItem*>(item);
    const bool held = root && TableItem(rootId) == root;
    met.insert(rootId);
    // The call stands left of && so that it runs even when all is already false; the other way
    // round, one failure would skip every later release.
    all = AskReleaseOne(item, client) && all;
    // The children of an item a script handler deleted are looked up no more.
    if (!held || TableItem(rootId) == root) pushChildren(root);
    while (!stack.isEmpty()) {
        // An id can be on the stack twice when two parents list it; the second one is dropped
        // here.
        const quint32 id = stack.takeLast();
        if (met.contains(id)) continue;
        met.insert(id);
        all = AskReleaseOne(TableItem(id), client) && all;
        // Looked up anew, because the BeforeRelease handler run by the line above may have deleted
        // the item. A null result adds no children.
        pushChildren(TableItem(id));
    }
    return all;
}

bool C_TClientSynchItem::AskLock(quint32 id)
{
    TASSERT_GUI_THREAD();
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client) return false;
    S_TAskLock ask;
    ask.m_itemID = id;
    return client->TSendMessage(&ask);
}

bool C_TClientSynchItem::AskUnlock(quint32 id)
{
    TASSERT_GUI_THREAD();
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client) return false;
    S_TAskUnlock ask;
    ask.m_itemID = id;
    return client->TSendMessage(&ask);
}

bool C_TClientSynchItem::AskAddItem(I_TSynchItem* item, bool isResource)
{
    TASSERT_GUI_THREAD();
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client || !item) return false;
    // Items and resources share one message class; the type number tells the server, and the
    // receiving clients' ReceiveMessage, which of the two it is.
    S_TAskAddItem ask(isResource ? S_TAskAddItem::kResourceType : S_TAskAddItem::kType);
    ask.m_item = ClientSynchRecordOf(item);
    return client->TSendMessage(&ask);
}

bool C_TClientSynchItem::AskRemoveItem(quint32 id, bool isResource)
{
    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client) return false;
    S_TAskRemoveItem ask(isResource ? S_TAskRemoveItem::kResourceType : S_TAskRemoveItem::kType);
    ask.m_itemID = id;
    const bool sent = client->TSendMessage(&ask);
    if (!isResource) return sent;
    // A resource is also removed on the file channel. That message is tried even if the first one
    // failed, and the result is true only when both were sent.
    I_TSequencerClient* files = Channel(TChannel::kFile);
    const bool filed = files && files->TSendMessage(&ask);
    return sent && filed;
}

// Proposes the state held in a snapshot without a separate acquire first. Connected, it goes out
// either as a plain update, for an item that keeps its owner, or as a try-change that ends with
// the item released. False when the snapshot cannot be taken by the local user.
bool C_TClientSynchItem::AskTryChange(I_TSynchItem* snapshot)
{
    TASSERT_GUI_THREAD();
    if (!snapshot) return false;
    const quint64 user = C_TSynchCommonManager::GetLocalUserID();
    const quint32 id = snapshot->GetID();
    I_TSerialize* record = ClientSynchRecordOf(snapshot);
    if (!record) return false;

    // No server will answer, so the answer handler is called directly with the snapshot's own
    // record. TableItem rather than PeerItem is used, which lets local ids through. An id missing
    // from the table makes Release return false.
    if (IsUnplugged()) {
        snapshot->Acquire(user);
        OnRetTryChange(TableItem(id), record->Serialize());
        return Release(TableItem(id));
    }

    I_TSequencerClient* client = Channel(TChannel::kLogical);
    if (!client) return false;
    if (!snapshot->TryAcquire(user)) return false;

    C_TItem* live = TableItem(id);
    const bool keeps = snapshot->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP);
    // Both the snapshot and the table item keep their owner, so an update is sent: the answer to a
    // try-change would release the item in OnRetTryChange. The live item takes the state now, as
    // our own update is ignored when it comes back.
    if (keeps && live && live->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP)) {
        const QByteArray state = record->Serialize();
        // When the caller passed the table item itself, it already has this state.
        if (live != snapshot) ClientSynchReadState(live, state);
        S_TAskUpdateItem ask;
        ask.m_itemID = id;
        ask.m_buff = state;
        return client->TSendMessage(&ask);
    }
    // Here the table item is absent or does not keep its owner, so the snapshot gives up the flag
    // before its state is taken for the message.
    if (keeps) snapshot->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, false);
    S_TAskTryChangeItem ask;
    ask.m_itemID = id;
    ask.m_buff = record->Serialize();
    return client->TSendMessage(&ask);
}

// ---- answers -----------------------------------------------------------------------------

void C_TClientSynchItem::ReceiveMessage(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    const quint16 type = message->GetType();
    // Acquire, release, lock and try-change answers are not filtered by sender: the requesting
    // client changes its own table item only when these arrive, so dropping them would leave it
    // waiting.
    switch (type) {
    case S_TRetAddItem::kType:
    case S_TRetAddItem::kResourceType:
    case S_TRetUpdateItem::kType:
    case S_TRetRemoveItem::kType:
    case S_TRetRemoveItem::kResourceType:
        // The room server sends every client's own changes back to it: already applied.
        if (message->m_senderId == C_TSynchCommonManager::GetLocalUserID()) return;
        break;
    default:
        break;
    }
    switch (type) {
    case S_TAllTable::kType: AllTable(message); break;
    case S_TAllZone::kType: AllZone(message); break;
    case S_TAllChat::kType: AllChat(message); break;
    case S_TRetAddItem::kType: OnRetAddItem(message); break;
    case S_TRetAddItem::kResourceType: OnRetAddResource(message); break;
    case S_TRetRemoveItem::kType: OnRetRemoveItem(message); break;
    case S_TRetRemoveItem::kResourceType: OnRetRemoveResource(message); break;
    case S_TRetUpdateItem::kType: OnRetUpdate(message); break;
    case S_TRetTryChangeItem::kType:
        // The id and the state are read through S_TRetUpdateItem; a message that fails the cast is
        // ignored. PeerItem gives null for a local or unknown id, which OnRetTryChange accepts.
        if (auto* answer = dynamic_cast<S_TRetUpdateItem*>(message)) OnRetTryChange(PeerItem(answer->m_itemID), answer->m_buff);
        break;
    case S_TRetAcquire::kType: OnRetAcquire(message); break;
    case S_TRetRelease::kType: OnRetRelease(message); break;
    case S_TRetLock::kType: OnRetLock(message); break;
    default: break;
    }
}

// Applies an acquire answer to a list of items in stages: check that every item is known, sort the
// states by id, work out how deeply each item is nested, then hand the items over from the deepest
// level up.
void C_TClientSynchItem::OnRetAcquire(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetAcquire*>(message);
    if (!answer) return;
    QString text = QStringLiteral("Receive Acquire ") + (answer->m_OK ? QStringLiteral("ok") : QStringLiteral("refuse"))
                   + QStringLiteral(" for item ");
    for (quint32 id : qAsConst(answer->m_itemsID)) text += QString::number(id) + QStringLiteral(", ");
    TLOG1(text);

    const int count = answer->m_itemsID.size();
    QList<C_TItem*> items;
    items.reserve(count);
    for (quint32 id : qAsConst(answer->m_itemsID)) {
        C_TItem* item = PeerItem(id);
        // One unknown item drops the whole answer.
        if (!item) return;
        items << item;
    }

    // A refusal changes no owner; only items with a script object hear of it.
    if (!answer->m_OK) {
        for (C_TItem* item : qAsConst(items))
            if (item->GetSynchObject(true)) Post(TScriptEvent::OnAcquireRefused, item->GetID());
        return;
    }

    // The states by the id of their record: the server writes them in list order while the
    // items are taken deepest first, so a position would hand one item another's state.
    QHash<quint32, QByteArray> states;
    S_TFieldReader reader(answer->m_buff, 0);
    // Fewer than two bytes left, or a failed read, ends the list, and the states read so far are
    // still used. When an id occurs twice, its first state counts.
    while (reader.Remaining() >= 2) {
        QByteArray state;
        reader.Buffer(state);
        if (reader.Failed()) break;
        if (state.isEmpty()) continue;
        const quint32 id = TItemRecord::ReadRecordID(state, 0);
        if (!states.contains(id)) states.insert(id, state);
    }

    // Depth: the containers above the item.
    QList<int> depths;
    depths.reserve(count);
    int deepest = 0;
    for (C_TItem* item : qAsConst(items)) {
        int depth = 0;
        // The set stops the climb if containers form a cycle, which would otherwise never end.
        QSet<const I_TSynchItem*> seen;
        for (const I_TSynchItem* up = item->GetMemberOf(); up && !seen.contains(up); up = up->GetMemberOf()) {
            seen.insert(up);
            // A card in a deck in a bag gets depth 2, the deck 1 and the bag 0, so the passes
            // below take the card, then the deck, then the bag.
            ++depth;
        }
        depths << depth;
        deepest = qMax(deepest, depth);
    }

    const quint64 sender = answer->m_senderId;
    for (int depth = deepest; depth >= 0; --depth) {
        // Within one depth the list is walked backwards: ids 4, 5, 6 at the same level are taken
        // as 6, 5, 4.
        for (int i = count - 1; i >= 0; --i) {
            if (depths[i] != depth) continue;
            const quint32 id = answer->m_itemsID[i];
            // Taking an item takes its members, and an event handler could act between two
            // items: look each one up again.
            C_TItem* item = PeerItem(id);
            if (!item) continue;
            // The sender becomes the owner by default. If someone else, or nobody, holds the item,
            // its state is read first and the owner recorded there takes precedence; with no
            // usable state the sender stands. An item the sender already holds keeps its present
            // state.
            quint64 owner = sender;
            if (item->GetOwner() != sender) {
                const auto state = states.constFind(id);
                if (state != states.constEnd() && ClientSynchReadState(item, state.value())) owner = item->GetOwner();
            }
            item->Acquire(owner);
        }
    }
}

void C_TClientSynchItem::OnRetRelease(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetRelease*>(message);
    if (!answer) return;
    C_TItem* item = PeerItem(answer->m_itemID);
    if (!item) return;
    // The state goes in before the release, because reading it can give the item an owner again.
    // The release follows even when the state is refused.
    ClientSynchReadState(item, answer->m_buff);
    item->Release();
    Post(TScriptEvent::OnReleased, answer->m_itemID);
}

void C_TClientSynchItem::OnRetLock(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetLock*>(message);
    if (!answer) return;
    C_TItem* item = PeerItem(answer->m_itemID);
    if (!item) return;
    // The answer lists all present lockers, so the old locks are cleared first. A user missing
    // from the list thereby loses the lock.
    item->UnlockAll();
    // Each listed user once, in the order of the list.
    QSet<quint64> locked;
    for (quint64 user : qAsConst(answer->m_lockers)) {
        if (locked.contains(user)) continue;
        locked.insert(user);
        item->Lock(user);
    }
    // OnUnlock is posted only when nobody holds a lock any more, not when one of several users
    // lets go.
    if (answer->m_lockers.isEmpty() && item->GetSynchObject(true)) Post(TScriptEvent::OnUnlock, answer->m_itemID);
}

void C_TClientSynchItem::OnRetAddItem(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetAddItem*>(message);
    C_TItemManager* items = Items();
    if (!answer || !items) return;
    // The item starts blank and gets its id from the record, so the id can be checked only after
    // Deserialize.
    I_TSynchItem* fresh = items->NewItem();
    C_TItem* item = dynamic_cast<C_TItem*>(fresh);
    if (!item) {
        delete fresh;
        return;
    }
    // A refused record never entered the table: its end must not delete the pictures it names.
    if (!item->Deserialize(answer->m_buff)) {
        item->MarkDiscarded();
        delete item;
        return;
    }
    const quint32 id = item->GetID();
    // Only shared ids travel: 0 names nothing, and system or local ids are this client's own.
    if (!C_TSynchCommonManager::IsUserDefinedID(id)) {
        TLOG_ERROR(QStringLiteral("C_TClientSynchItem::OnRetAddItem() > item ") + QString::number(id)
                   + QStringLiteral(" refused: not a shared item id"));
        item->MarkDiscarded();
        delete item;
        return;
    }
    if (!items->AddItem(item)) return;
    // The item manager's new-item hook may have dropped it again.
    if (PeerItem(id) == item && !item->GetClass().isEmpty()) item->GetSynchObject(true);
}

void C_TClientSynchItem::OnRetAddResource(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetAddItem*>(message);
    C_TItemManager* items = Items();
    C_TResourceManager* resources = items ? items->GetResourceManager() : nullptr;
    if (!answer || !resources) return;
    I_TSynchItem* resource = resources->NewItem();
    I_TSerialize* record = ClientSynchRecordOf(resource);
    // A record that cannot be read is deleted before it reaches the manager; deleting a null
    // resource does nothing.
    if (!record || !record->Deserialize(answer->m_buff)) {
        delete resource;
        return;
    }
    resources->AddItem(resource);
}

void C_TClientSynchItem::OnRetUpdate(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetUpdateItem*>(message);
    if (!answer) return;
    C_TItem* item = PeerItem(answer->m_itemID);
    if (!item) return;
    // The owner's new state is taken over and the item is not released, unlike in OnRetTryChange.
    ClientSynchReadState(item, answer->m_buff);
    Post(TScriptEvent::OnUpdate, answer->m_itemID);
}

// Ends a try-change: takes the final state, then frees the item, in that order for the same reason
// as in OnRetRelease. Both the server's answer and the unplugged branch of AskTryChange come
// through here, and a null item is ignored.
void C_TClientSynchItem::OnRetTryChange(C_TItem* item, const QByteArray& state)
{
    if (!item) return;
    const quint32 id = item->GetID();
    ClientSynchReadState(item, state);
    item->Release();
    Post(TScriptEvent::OnReleased, id);
}

void C_TClientSynchItem::OnRetRemoveItem(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetRemoveItem*>(message);
    C_TItemManager* items = Items();
    if (!answer || !items || !PeerItem(answer->m_itemID)) return;
    // The event is dispatched, not queued, so the handler runs while the item still exists and can
    // be read.
    Dispatch(TScriptEvent::OnDelete, answer->m_itemID);
    // The handler may have removed the item itself.
    if (items == Items() && items->ItemExists(answer->m_itemID)) items->RemoveItem(answer->m_itemID);
}

void C_TClientSynchItem::OnRetRemoveResource(S_TMessage* message)
{
    auto* answer = dynamic_cast<S_TRetRemoveItem*>(message);
    C_TItemManager* items = Items();
    C_TResourceManager* resources = items ? items->GetResourceManager() : nullptr;
    // An id that is already gone is ignored, so a repeated removal does no harm.
    if (!answer || !resources || !resources->ItemExists(answer->m_itemID)) return;
    resources->RemoveItem(answer->m_itemID);
}

void C_TClientSynchItem::AllTable(S_TMessage* message)
{
    TLOG1(QStringLiteral("C_TClientSynchItem::AllTable()"));
    auto* table = dynamic_cast<S_TBuffMessage*>(message);
    C_TItemManager* items = Items();
    if (!table) return;
    QByteArray itemList;
    QByteArray resourceList;
    // The buffer holds two lists, items first and resources second, and they must be read in that
    // order.
    S_TFieldReader reader(table->m_buff, 0);
    reader.BigBuffer(itemList);
    reader.BigBuffer(resourceList);

    if (items) {
        // Resources are loaded before the items, the reverse of their order in the buffer, so that
        // they are present when the items that use them are read.
        if (C_TResourceManager* resources = items->GetResourceManager()) resources->Deserialize(resourceList);
        items->Deserialize(itemList);
    }
    C_TMain* main = C_TMain::Get();
    // The referencer item is the test of a usable table: only with it is the session declared
    // ready. Without it, or without an item manager, the table is ended as a disconnect.
    if (items && items->ItemExists(C_TItem::ItemReferencer)) {
        if (main) main->SetSessionReady();
        return;
    }
    TLOG_ERROR(QStringLiteral("C_TClientSynchItem::AllTable() No Item Referencer, bad table"));
    if (main) main->RequestEndTable(TEndReason::kDisconnect, false);
}

void C_TClientSynchItem::AllZone(S_TMessage* message)
{
    TLOG1(QStringLiteral("C_TClientSynchItem::AllZone()"));
    auto* zones = dynamic_cast<S_TBuffMessage*>(message);
    if (!zones) return;
    QByteArray itemList;
    S_TFieldReader reader(zones->m_buff, 0);
    // A zone change carries items only, with no resource list behind them.
    reader.BigBuffer(itemList);
    if (C_TItemManager* items = Items()) items->Deserialize(itemList);
    // Item id 0, as the event concerns the zone and not one item. It is queued after the items
    // have been read, so its handler finds the new ones.
    Post(TScriptEvent::AckZoneChanged, 0);
}

void C_TClientSynchItem::AllChat(S_TMessage* message)
{
    TLOG1(QStringLiteral("C_TClientSynchItem::AllChat()"));
    C_TMain* main = C_TMain::Get();
    // The chat manager reads the message itself; without one the message is dropped.
    if (C_TChatManager* chat = main ? main->GetChatManager() : nullptr) chat->LoadRoomChatFromServer(message);
}
