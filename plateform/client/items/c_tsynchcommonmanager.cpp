/*
 * Keeps items by id in a live map the manager owns and a detached map it merely knows, hands out
 * new ids, and writes or merges the live items as one list. AddItem enters an item and moves the
 * counters past its id; RemoveItem puts it on the pending list, ProcessPendingItems on the removed
 * list, and DeletePendingItems frees both. Deserialize ends on the same path: it builds an item
 * from its record and passes it to AddItem.
 */
#include "c_tsynchcommonmanager.h"

#include "i_tserversmanager.h"
#include "i_tsynchitem.h"
#include "titemrecord.h"
#include "tlog.h"
#include "tprotocolfields.h"

namespace {

// The highest local counter an existing id may set.
constexpr qint64 kLocalReserveLimit = qint64(1) << 30;

// Low byte first: 0x2C 0x01 reads as 300. The quint8 casts keep a byte of 0x80 or more from being
// sign-extended. The caller makes sure that two bytes remain at the position.
quint16 ReadU16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint16(quint8(bytes[at + 1])) << 8));
}

void AppendU16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

// The local user's slot as a block number: 0 to 119, or -1 without a slot.
int LocalSlot()
{
    I_TServersManager* servers = I_TServersManager::Get();
    if (!servers) return -1;
    const quint8 slot = servers->GetUserSlot();
    return slot < C_TSynchCommonManager::kMaxClient ? int(slot) : -1;
}

}  // namespace

C_TSynchCommonManager::C_TSynchCommonManager() = default;

C_TSynchCommonManager::~C_TSynchCommonManager()
{
    if (!m_items.isEmpty()) TLOG_ERROR(QStringLiteral("C_TSynchCommonManager() Destructor call with items !"));
}

// ---- ids --------------------------------------------------------------------------------

bool C_TSynchCommonManager::IsUserDefinedID(quint32 id)
{
    return id == kItemReferencer || (id >= kItemUserDefined && id < kFirstLocalID);
}

quint64 C_TSynchCommonManager::GetLocalUserID()
{
    I_TServersManager* servers = I_TServersManager::Get();
    return servers ? servers->GetUserID() : 0;
}

// Slot 0 gives 3355443 and slot 119 gives 402653160, whose block ends at 406008602, just below the
// first local id. The slot is read on each call, so the base moves when the slot changes.
quint32 C_TSynchCommonManager::LocalBlockBase()
{
    const int slot = LocalSlot();
    return kItemUserDefined * (slot < 0 ? kNoSlotBlock : quint32(slot) + 1);
}

quint32 C_TSynchCommonManager::NewItemID()
{
    // The counter is an offset into the current block; the room left in it is checked through
    // GetFreeItemIDs, not here.
    const quint32 id = LocalBlockBase() + quint32(m_userCounter);
    ++m_userCounter;
    return id;
}

quint32 C_TSynchCommonManager::NewLocalID()
{
    const quint32 id = kFirstLocalID + quint32(m_localCounter);
    ++m_localCounter;
    return id;
}

void C_TSynchCommonManager::ReserveID(quint32 id)
{
    const quint32 base = LocalBlockBase();
    if (id >= base && id < base + kItemUserDefined) {
        // Raises the counter but does not lower it: with slot 0 and a counter of 0, id 3355453
        // sets it to 11, so the next new id is 3355454.
        if (qint64(id) >= qint64(base) + m_userCounter) m_userCounter = qint32(id - base + 1);
    }
    // The no-slot block lies in the local range; its ids belong to the other counter, or
    // local ids would walk into the ids NewItemID hands out.
    const quint32 noSlotBase = kItemUserDefined * kNoSlotBlock;
    if (id >= noSlotBase && id < noSlotBase + kItemUserDefined) return;
    if (id < kFirstLocalID) return;
    // A record can carry any id: one from the top of the range would take the 32-bit counter
    // past its end, and the next local ids would wrap to 0 and the system ids. Only ids that
    // leave the counter room to go on move it.
    const qint64 next = qint64(id) - qint64(kFirstLocalID) + 1;
    // Id 406008613 gives 11, so the next local id is 406008614. An id below one already reserved
    // changes nothing.
    if (next > m_localCounter && next <= kLocalReserveLimit) m_localCounter = qint32(next);
}

// ---- items ------------------------------------------------------------------------------

I_TSerialize* C_TSynchCommonManager::Record(I_TSynchItem* item)
{
    // The item and record interfaces are separate bases, so this is a cross cast. It gives null
    // for an item without the record interface, which callers have to test.
    return dynamic_cast<I_TSerialize*>(item);
}

// On success the manager owns the item. An id held in either map is refused, and the item then
// goes to DeleteRefused unless it is the very object already held, so a caller must not rely on
// its pointer after false.
bool C_TSynchCommonManager::AddItem(I_TSynchItem* item)
{
    if (!item) return false;
    const quint32 id = item->GetID();
    const auto live = m_items.constFind(id);
    const auto detached = m_detached.constFind(id);
    const bool liveHeld = live != m_items.constEnd();
    const bool detachedHeld = detached != m_detached.constEnd();
    if (liveHeld || detachedHeld) {
        TLOG_ERROR(QStringLiteral("C_TSynchCommonManager::AddItem() Item ") + QString::number(id)
                   + QStringLiteral(" already exists"));
        // The item held under that id is never the one deleted.
        if (!(liveHeld && live.value() == item) && !(detachedHeld && detached.value() == item)) DeleteRefused(item);
        return false;
    }
    m_items.insert(id, item);
    // The counters move before the hook runs, so an OnNewItem override can create further ids and
    // already finds this item in the live map.
    ReserveID(id);
    OnNewItem(item);
    return true;
}

void C_TSynchCommonManager::DeleteRefused(I_TSynchItem* item)
{
    delete item;
}

I_TSynchItem* C_TSynchCommonManager::GetItem(quint32 id)
{
    // The live map comes first because AddDetachedItem does not look there, so one id can be in
    // both maps.
    if (I_TSynchItem* item = m_items.value(id, nullptr)) return item;
    return m_detached.value(id, nullptr);
}

bool C_TSynchCommonManager::ItemExists(quint32 id) const
{
    return m_items.contains(id) || m_detached.contains(id);
}

// A live item is not deleted here but waits in the pending list, so pointers to it stay good until
// DeletePendingItems runs. An unknown id also gives true.
bool C_TSynchCommonManager::RemoveItem(quint32 id)
{
    m_detached.remove(id);
    if (I_TSynchItem* item = m_items.value(id, nullptr)) {
        // Runs while the item is still in the live map; ProcessPendingItems calls the hook again
        // once it is out.
        OnRemoveItem(item);
        m_pending.append(item);
        m_items.remove(id);
    }
    return true;
}

// The item stays findable through the detached map, but the manager no longer deletes it. If
// another object is already detached under the id, that one stays and the live one is deleted.
void C_TSynchCommonManager::RemoveItemOwnership(quint32 id)
{
    I_TSynchItem* item = m_items.take(id);
    if (!item) return;
    I_TSynchItem* detached = m_detached.value(id, nullptr);
    if (!detached) {
        m_detached.insert(id, item);
        return;
    }
    TLOG_WARNING(QStringLiteral("C_TSynchCommonManager::RemoveItemOwnership() Duplicate item ") + QString::number(id)
                 + QStringLiteral(" delete one"));
    // One object held in both maps stays, detached.
    if (detached != item) delete item;
}

// Unlike AddItem, a refusal deletes nothing: the item remains the caller's responsibility either
// way.
bool C_TSynchCommonManager::AddDetachedItem(I_TSynchItem* item)
{
    if (!item || m_detached.contains(item->GetID())) return false;
    m_detached.insert(item->GetID(), item);
    ReserveID(item->GetID());
    return true;
}

void C_TSynchCommonManager::RemoveDetachedItem(quint32 id)
{
    m_detached.remove(id);
}

void C_TSynchCommonManager::ProcessPendingItems(bool)
{
    // Works from the end of the list. The item is taken off before the hook runs and the list is
    // tested again each turn, so an item the hook itself removes is handled in the same call.
    while (!m_pending.isEmpty()) {
        I_TSynchItem* item = m_pending.takeLast();
        OnRemoveItem(item);
        m_removed.append(item);
    }
}

void C_TSynchCommonManager::DeletePendingItems()
{
    // Taken out of the lists first: an item's destructor may call back into the manager.
    while (!m_pending.isEmpty()) delete m_pending.takeLast();
    while (!m_removed.isEmpty()) delete m_removed.takeLast();
}

// Live items are deleted without OnRemoveItem, and detached ones are left to their owners. Both
// counters keep their values, so numbering goes on where it stood.
void C_TSynchCommonManager::Clear()
{
    DeletePendingItems();
    while (!m_items.isEmpty()) {
        // Fetched anew each round, because a destructor that calls back may change the map and
        // invalidate a kept iterator.
        auto first = m_items.begin();
        I_TSynchItem* item = first.value();
        m_items.erase(first);
        delete item;
    }
    m_detached.clear();
}

bool C_TSynchCommonManager::Reset()
{
    Clear();
    return true;
}

QList<quint32> C_TSynchCommonManager::GetItemIDs() const
{
    return m_items.keys();
}

bool C_TSynchCommonManager::Save(const QString&)
{
    return false;
}

bool C_TSynchCommonManager::Load(const QString&)
{
    return false;
}

void C_TSynchCommonManager::Update() {}

void C_TSynchCommonManager::OnNewItem(I_TSynchItem*) {}

void C_TSynchCommonManager::OnRemoveItem(I_TSynchItem*) {}

// ---- item list --------------------------------------------------------------------------

QList<QByteArray> C_TSynchCommonManager::ListRecords(bool logLeftOut) const
{
    QList<QByteArray> records;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        if (!IsUserDefinedID(it.key())) continue;
        I_TSerialize* record = Record(it.value());
        if (!record) continue;
        QByteArray bytes = record->Serialize();
        // The length field has 16 bits: a longer record would get a truncated length, and a reader
        // would lose its place for the entries after it.
        if (bytes.size() > kMaxShortField) {
            if (logLeftOut)
                TLOG_ERROR(QStringLiteral("C_TSynchCommonManager::Serialize() > item ") + QString::number(it.key())
                           + QStringLiteral(" left out of the item list: its record of ") + QString::number(bytes.size())
                           + QStringLiteral(" bytes does not fit"));
            continue;
        }
        if (records.size() == kMaxShortField) {
            if (logLeftOut)
                TLOG_ERROR(QStringLiteral("C_TSynchCommonManager::Serialize() > item ") + QString::number(it.key())
                           + QStringLiteral(" left out of the item list: the list holds 65535 items"));
            // Goes on instead of stopping, so that each further item left out gets its own log
            // line.
            continue;
        }
        records.append(bytes);
    }
    return records;
}

// The count and the entries come from the same list, so the header matches what follows. Records
// of 40 and 60 bytes give 3 + 42 + 62 = 107 bytes.
QByteArray C_TSynchCommonManager::Serialize() const
{
    const QList<QByteArray> records = ListRecords(true);
    int size = 3;
    for (const QByteArray& record : records) size += 2 + record.size();
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(char(3));
    AppendU16(bytes, quint16(records.size()));
    for (const QByteArray& record : records) {
        AppendU16(bytes, quint16(record.size()));
        bytes.append(record);
    }
    return bytes;
}

// Repeats the filters of ListRecords without building records, so the two must change together. It
// matches the length of Serialize() as long as each item reports the size of the record it writes.
quint32 C_TSynchCommonManager::GetSerializedSize() const
{
    quint32 size = 3;
    int count = 0;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        if (!IsUserDefinedID(it.key())) continue;
        I_TSerialize* record = Record(it.value());
        if (!record) continue;
        const quint32 length = record->GetSerializedSize();
        if (length > quint32(kMaxShortField) || count == kMaxShortField) continue;
        size += 2 + length;
        ++count;
    }
    return size;
}

bool C_TSynchCommonManager::Deserialize(const QByteArray& bytes)
{
    if (bytes.size() < 3) return false;
    const int count = ReadU16(bytes, 1);
    int at = 3;
    const quint64 localUser = GetLocalUserID();
    for (int i = 0; i < count; ++i) {
        if (bytes.size() - at < 2) return false;
        const int length = ReadU16(bytes, at);
        // A list cut inside an entry stops here; what was merged stays.
        if (bytes.size() - at - 2 < length) return false;
        const QByteArray entry = bytes.mid(at + 2, length);
        // Moves on before the entry is examined, so that skipping it leaves the next one aligned.
        at += 2 + length;

        const quint32 id = TItemRecord::ReadRecordID(entry, 0);
        if (id == 0) {
            // 0 names no item: nothing is built for such an entry.
            TLOG_WARNING(QStringLiteral("C_TSynchCommonManager::Deserialize() > entry ") + QString::number(i)
                         + QStringLiteral(" of the item list has no item id"));
            continue;
        }
        // Looks in the live map alone. For an id that is just detached, a fresh item is built
        // below and then refused by AddItem; the detached object is not changed.
        if (I_TSynchItem* item = m_items.value(id, nullptr)) {
            // An item the local user owns keeps its local state.
            if (item->GetOwner() != 0 && item->GetOwner() == localUser) continue;
            // The result is not used: an item that refuses its record stays as it is and the merge
            // goes on.
            if (I_TSerialize* record = Record(item)) record->Deserialize(entry);
            continue;
        }
        I_TSynchItem* item = NewItem();
        if (!item) continue;
        I_TSerialize* record = Record(item);
        // The record has to be read before AddItem, which takes the map key from GetID.
        if (!record || !record->Deserialize(entry)) {
            delete item;
            continue;
        }
        AddItem(item);
    }
    return true;
}
