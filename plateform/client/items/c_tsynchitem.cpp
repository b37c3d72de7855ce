/*
 * Holds an item's identity, owner, lockers, zone, flags, data blocks and tree of members, and
 * converts them to and from a record. Acquire or ForceOwner gives the item an owner, which the
 * setters for zone, parent, flags, data and container require; type, id, class and name can
 * instead be set once without one. Serialize collects the fields through Record, including the
 * serialized members, and Deserialize applies a record and passes nested ones to
 * DeserializeMember. Loading the program also registers this class as the maker of items for
 * S_TItemMessage.
 */
#include "c_tsynchitem.h"

#include "s_titemmessage.h"
#include "titemrecord.h"
#include "tlog.h"

namespace {
// The item-carrying messages read their records into plain items.
const bool g_itemMakerSet = S_TItemMessage::SetItemMaker([]() -> I_TSerialize* { return new C_TSynchItem(QString()); });
}  // namespace

C_TSynchItem::C_TSynchItem(const QString& className) : m_class(className) {}

C_TSynchItem::~C_TSynchItem()
{
    // Each member deletes its own members in turn. The container is not told, so an item deleted
    // on its own must have left its container first.
    qDeleteAll(m_members);
}

QString C_TSynchItem::ToString() const
{
    return QStringLiteral("Item ") + m_name + QStringLiteral(" ID ") + QString::number(m_id) + QStringLiteral(" type ")
           + QString::number(m_type) + QStringLiteral(" class ") + m_class;
}

// ---- ownership and locks

bool C_TSynchItem::CanTake(quint64 user, quint8 zone) const
{
    // The owner passes whatever the zone and the lockers are.
    if (m_owner == user) return true;
    if (m_owner != 0 || m_lockers.size() > 1) return false;
    // Zone 255 on either side matches any zone: an item in zone 1 refuses zone 2 but accepts 255.
    if (m_zone != 255 && zone != 255 && m_zone != zone) return false;
    return m_lockers.isEmpty() || m_lockers.first() == user;
}

// Applies the tests of CanTake except the zone. False can also mean that this item was taken and a
// member refused; what was acquired by then is kept.
bool C_TSynchItem::Acquire(quint64 user)
{
    if (m_owner == user) return true;
    if (m_owner != 0 || m_lockers.size() > 1) return false;
    if (m_lockers.size() == 1 && m_lockers.first() != user) return false;
    m_owner = user;
    bool all = true;
    // Does not stop at a refusal, so the remaining members are still tried.
    for (I_TSynchItem* member : qAsConst(m_members))
        if (!member->Acquire(user)) all = false;
    return all;
}

bool C_TSynchItem::TryAcquire(quint64 user)
{
    return Acquire(user);
}

// Does not ask who the owner is, and leaves the lockers in place. Setters that need an owner
// refuse from here on.
void C_TSynchItem::Release()
{
    m_owner = 0;
    for (I_TSynchItem* member : qAsConst(m_members)) member->Release();
}

bool C_TSynchItem::CanLock(quint64 user) const
{
    // Locks of other users do not count. When users 7 and 9 both lock a free item, neither can
    // acquire it until the other unlocks.
    return m_owner == 0 || m_owner == user;
}

bool C_TSynchItem::Lock(quint64 user)
{
    if (!CanLock(user)) return false;
    // One entry per user: a second one would make the list longer than 1, and Acquire would then
    // refuse the sole locker as well.
    if (!m_lockers.contains(user)) m_lockers.append(user);
    return true;
}

void C_TSynchItem::Unlock(quint64 user)
{
    m_lockers.removeAll(user);
}

void C_TSynchItem::UnlockAll()
{
    m_lockers.clear();
}

// Skips the tests of Acquire and drops the locks, for the whole member tree.
void C_TSynchItem::ForceOwner(quint64 user)
{
    m_lockers.clear();
    m_owner = user;
    for (I_TSynchItem* member : qAsConst(m_members)) member->ForceOwner(user);
}

// ---- identity, set once

bool C_TSynchItem::SetType(quint8 type)
{
    // Type 0 means not set yet. Once set, the same type passes again, but 0 is refused like any
    // other value; an empty class or name, by contrast, is accepted and ignored.
    if (m_type == 0 || m_type == type) {
        m_type = type;
        return true;
    }
    TLOG_ERROR(ToString() + QStringLiteral(" type already set - cannot set it to ") + QString::number(type));
    return false;
}

// The member map of a container and the manager's maps use the id as key, so changing it later
// would leave the item filed under the old one.
bool C_TSynchItem::SetID(quint32 id)
{
    if (m_id == 0 || m_id == id) {
        m_id = id;
        return true;
    }
    TLOG_ERROR(ToString() + QStringLiteral(" id already set - cannot set it to ") + QString::number(id));
    return false;
}

bool C_TSynchItem::SetClass(const QString& className)
{
    if (className.isEmpty()) return true;
    if (m_class.isEmpty() || m_class == className) {
        m_class = className;
        return true;
    }
    TLOG_ERROR(ToString() + QStringLiteral(" class already set - cannot set it to ") + className);
    return false;
}

bool C_TSynchItem::SetName(const QString& name)
{
    if (name.isEmpty()) return true;
    if (m_name.isEmpty() || m_name == name) {
        m_name = name;
        return true;
    }
    TLOG_ERROR(ToString() + QStringLiteral(" name already set - cannot set it to ") + name);
    return false;
}

// ---- changes that need an owner

bool C_TSynchItem::SetZone(quint8 zone)
{
    if (m_owner == 0) return false;
    m_zone = zone;
    // The members' results are not used: a plain member without an owner keeps its zone and the
    // call still gives true.
    for (I_TSynchItem* member : qAsConst(m_members)) member->SetZone(zone);
    return true;
}

// The parent is just a number, not checked against existing items, and is independent of the
// container set by SetMemberOf.
bool C_TSynchItem::SetParentID(quint32 id)
{
    if (m_owner == 0) return false;
    m_parentID = id;
    return true;
}

bool C_TSynchItem::GetFlag(quint16 bit) const
{
    // Bit 70 is bit 6 of word 1. A word beyond the list reads as off.
    const int word = bit / 64;
    return word < m_flags.size() && (m_flags.at(word) >> (bit % 64)) & 1u;
}

bool C_TSynchItem::SetFlag(quint16 bit, bool on)
{
    if (m_owner == 0) return false;
    // Returning before the list grows keeps the clearing of an absent bit from adding empty words
    // to the record.
    if (GetFlag(bit) == on) return true;
    const int word = bit / 64;
    while (m_flags.size() <= word) m_flags.append(0);
    // The 1 must be 64 bits wide, as the shift goes up to 63. Bit 130 on an empty list first makes
    // three words, then sets mask 4 in word 2.
    const quint64 mask = quint64(1) << (bit % 64);
    m_flags[word] = on ? (m_flags.at(word) | mask) : (m_flags.at(word) & ~mask);
    return true;
}

bool C_TSynchItem::SetFlags(const QList<quint64>& words)
{
    if (m_owner == 0) return false;
    m_flags = words;
    return true;
}

// Replaces a block under the same key. The size is not limited here, but a block above
// kMaxEntrySize is left out of the record.
bool C_TSynchItem::SetData(quint16 key, const QByteArray& bytes)
{
    if (m_owner == 0) return false;
    m_data.insert(key, bytes);
    return true;
}

// ---- members

bool C_TSynchItem::SetMemberOf(I_TSynchItem* container)
{
    // The owner tests come before the old container is left, so a refusal changes nothing. This
    // sets just the item's side; AddMember does the insertion. With a null container the item ends
    // up without one, and the caller must take care of deleting it.
    if (m_owner == 0) return false;
    if (container && container->GetOwner() != m_owner) return false;
    if (m_memberOf) m_memberOf->RemoveMember(this);
    m_memberOf = container;
    return true;
}

bool C_TSynchItem::AddMember(I_TSynchItem* item)
{
    // A taken id is refused because inserting it would overwrite the pointer to the earlier
    // member, which would then not be deleted.
    if (m_owner == 0 || !item || m_members.contains(item->GetID())) return false;
    // An item cannot hold itself or one of its containers: the members would own each other.
    for (const I_TSynchItem* c = this; c; c = c->GetMemberOf())
        if (c == item) return false;
    // Takes the item out of its former container before it is inserted here, so two containers do
    // not both delete it. It also requires both to have the same owner.
    if (!item->SetMemberOf(this)) return false;
    m_members.insert(item->GetID(), item);
    return true;
}

// Removes by id and deletes nothing. The item's own container pointer is left for SetMemberOf to
// update.
bool C_TSynchItem::RemoveMember(I_TSynchItem* item)
{
    return item && m_members.remove(item->GetID()) > 0;
}

// Direct members come first, by ascending id, then the descendants of each. If A holds B and C,
// and B holds D, the result is B, C, D.
QList<I_TSynchItem*> C_TSynchItem::GetAllMembers() const
{
    QList<I_TSynchItem*> all = m_members.values();
    for (I_TSynchItem* member : m_members) all += member->GetAllMembers();
    return all;
}

bool C_TSynchItem::DeserializeMember(const QByteArray& bytes)
{
    const quint32 id = TItemRecord::ReadRecordID(bytes);
    if (id == 0) return false;
    // A member with the id of this item or of one of its containers would hold an item
    // inside itself.
    for (const I_TSynchItem* c = this; c; c = c->GetMemberOf())
        if (c->GetID() == id) return false;
    // A known member is updated in place and applies its own tests of id and owner.
    if (I_TSynchItem* member = m_members.value(id)) {
        I_TSerialize* reader = dynamic_cast<I_TSerialize*>(member);
        return reader && reader->Deserialize(bytes);
    }
    C_TSynchItem* fresh = new C_TSynchItem();
    // The container chain is in place while the member reads, so that its own members meet
    // the test above too.
    fresh->m_memberOf = this;
    const bool read = fresh->Deserialize(bytes);
    fresh->m_memberOf = nullptr;
    if (!read || m_members.contains(fresh->GetID()) || fresh->GetID() == 0) {
        delete fresh;
        return false;
    }
    // Set directly, since SetMemberOf needs an owner and a record may describe an item that has
    // none.
    fresh->m_memberOf = this;
    m_members.insert(fresh->GetID(), fresh);
    return true;
}

// ---- record

S_TItemRecord C_TSynchItem::Record() const
{
    S_TItemRecord r;
    r.m_id = m_id;
    r.m_type = m_type;
    r.m_className = m_class;
    r.m_name = m_name;
    r.m_owner = m_owner;
    r.m_lockers = m_lockers;
    r.m_flagWords = m_flags;
    r.m_zone = m_zone;
    r.m_parentID = m_parentID;
    for (auto it = m_data.cbegin(); it != m_data.cend(); ++it) {
        if (it.value().size() > TItemRecord::kMaxEntrySize) {
            TLOG_ERROR(QStringLiteral("C_TSynchItem::Serialize() > ") + ToString() + QStringLiteral(" data ")
                           + QString::number(it.key()) + QStringLiteral(" of ") + QString::number(it.value().size())
                           + QStringLiteral(" bytes does not fit its record, left out"));
            continue;
        }
        r.m_entries.append({it.key(), it.value()});
    }
    for (I_TSynchItem* member : m_members) {
        // The bytes contain the member's whole subtree, so a branch can be too large although each
        // item in it is small.
        const QByteArray bytes = member->Serialize();
        if (bytes.size() > TItemRecord::kMaxEntrySize) {
            TLOG_ERROR(QStringLiteral("C_TSynchItem::Serialize() > ") + ToString() + QStringLiteral(" member ")
                           + QString::number(member->GetID()) + QStringLiteral(" of ") + QString::number(bytes.size())
                           + QStringLiteral(" bytes does not fit its record, left out"));
            continue;
        }
        r.m_members.append(bytes);
    }
    return r;
}

QByteArray C_TSynchItem::Serialize() const
{
    return TItemRecord::Write(Record());
}

// Must skip the same data and members as Record, or the size would differ from what Serialize
// writes. Blocks of 10 and 20 bytes add 14 + 24 = 38, and a member of 50 bytes adds 52.
quint32 C_TSynchItem::GetSerializedSize() const
{
    quint64 entries = 0, members = 0;
    for (const QByteArray& data : m_data)
        if (data.size() <= TItemRecord::kMaxEntrySize) entries += 4 + quint64(data.size());
    for (I_TSynchItem* member : m_members) {
        const quint32 size = member->GetSerializedSize();
        if (size <= quint32(TItemRecord::kMaxEntrySize)) members += 2 + quint64(size);
    }
    return TItemRecord::SizeOf(TItemRecord::TextSize(m_class), TItemRecord::TextSize(m_name), m_lockers.size(),
                               m_flags.size(), entries, members);
}

// An unreadable record changes nothing, but a failure further on, such as a refused member, leaves
// the fields applied before it.
bool C_TSynchItem::Deserialize(const QByteArray& bytes)
{
    S_TItemRecord r;
    if (!TItemRecord::Read(bytes, r)) return false;
    const bool legacy = r.m_version < 2;
    if (m_id == 0) {
        m_id = r.m_id;
        m_owner = r.m_owner;
        if (!legacy) {
            m_type = r.m_type;
            m_class = r.m_className;
            m_name = r.m_name;
        }
    } else {
        if (r.m_id != m_id || m_owner == 0 || r.m_owner != m_owner) return false;
        // An existing item may gain a missing type, class or name, but a differing one ends the
        // read before lockers, flags or data are touched.
        if (!legacy && (!SetType(r.m_type) || !SetClass(r.m_className) || !SetName(r.m_name))) return false;
    }
    if (legacy) {
        // Version 1 always replaces the lockers; flags, zone and members stay.
        if (r.m_version == 1) m_lockers = r.m_lockers;
    } else {
        // Empty lists keep the present lockers and flags, so a record cannot clear them this way.
        if (!r.m_lockers.isEmpty()) m_lockers = r.m_lockers;
        if (!r.m_flagWords.isEmpty()) m_flags = r.m_flagWords;
        m_zone = r.m_hasZone ? r.m_zone : 1;
    }
    m_parentID = r.m_parentID;
    // Merges by key: blocks whose key is not in the record stay.
    for (const auto& entry : qAsConst(r.m_entries)) m_data.insert(entry.first, entry.second);
    for (const QByteArray& member : qAsConst(r.m_members))
        if (!DeserializeMember(member)) return false;
    return true;
}

// The copy has the same id and owner, so a manager that holds the original refuses it in AddItem.
// Fields are written directly because setters would fail on an item without an owner.
C_TSynchItem* C_TSynchItem::Clone() const
{
    C_TSynchItem* copy = new C_TSynchItem(m_class);
    copy->m_id = m_id;
    copy->m_type = m_type;
    copy->m_zone = m_zone;
    copy->m_name = m_name;
    copy->m_owner = m_owner;
    copy->m_parentID = m_parentID;
    copy->m_data = m_data;
    copy->m_lockers = m_lockers;
    copy->m_flags = m_flags;
    for (I_TSynchItem* member : m_members) {
        C_TSynchItem* memberCopy = member->CloneSynchItem();
        if (!memberCopy) continue;
        // Points to the copy, not to the original container, so the two trees stay separate.
        memberCopy->m_memberOf = copy;
        copy->m_members.insert(memberCopy->GetID(), memberCopy);
    }
    return copy;
}
