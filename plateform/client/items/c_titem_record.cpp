// The item's records: the full record, the change record, their readers, and the moves of
// properties and members in and out of records.
#include "c_titem.h"

#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_tsynchitem.h"
#include "tguithread.h"
#include "titemrecord.h"
#include "tlog.h"

namespace {
// Ceiling in bytes for one property entry and for one nested member record. The size getters and
// the writers test against this same value, so both leave out the same oversized pieces.
constexpr quint32 kMaxEntry = quint32(TItemRecord::kMaxEntrySize);
}

// Fills the identity fields that full and change records share. Lockers, flag words, properties
// and members stay at their defaults, so the caller decides what the record says about them.
S_TItemRecord C_TItem::RecordHeader() const
{
    S_TItemRecord r;
    r.m_id = m_id;
    r.m_type = m_type;
    r.m_className = m_className;
    r.m_name = m_name;
    r.m_owner = m_owner;
    r.m_zone = m_zone;
    r.m_parentID = m_parentID;
    return r;
}

// With log false an entry still carries its id but empty bytes: that form tells which properties
// fit, and its entries hold no data to write.
QList<QPair<quint16, QByteArray>> C_TItem::FullEntries(bool log) const
{
    QList<QPair<quint16, QByteArray>> entries;
    for (C_TProperty* p : m_globalProperties) {
        const quint32 size = p->GetSerializedSize();
        if (size > kMaxEntry) {
            if (log)
                TLOG_ERROR(QStringLiteral("C_TItem::Serialize() > ") + GetDescription() + QStringLiteral(" property ")
                           + p->GetName() + QStringLiteral(" is ") + QString::number(size)
                           + QStringLiteral(" bytes, too long for its record: left out"));
            continue;
        }
        entries.append({p->GetID(), log ? p->Serialize() : QByteArray()});
    }
    return entries;
}

QList<QByteArray> C_TItem::FullMembers(bool log) const
{
    QList<QByteArray> members;
    for (C_TItem* member : m_members) {
        // Members without a global id stay out of the full record. GetFullRecordSize makes the
        // same test, and the two must be changed together.
        if (!IsGlobalID(member->GetID())) continue;
        // The member writes its own members into these bytes, so the limit bears on its whole
        // subtree: many small members below it can make it too long as one piece.
        const QByteArray bytes = member->SerializeFullRecord();
        if (quint32(bytes.size()) > kMaxEntry) {
            if (log)
                TLOG_ERROR(QStringLiteral("C_TItem::Serialize() > ") + GetDescription() + QStringLiteral(" member ")
                           + member->GetDescription() + QStringLiteral(" is ") + QString::number(bytes.size())
                           + QStringLiteral(" bytes, too long for its record: left out"));
            continue;
        }
        members.append(bytes);
    }
    return members;
}

// ---- full record

quint32 C_TItem::GetFullRecordSize() const
{
    // Sums are kept in 64 bits so that adding many 32-bit sizes does not wrap before SizeOf gets
    // them.
    quint64 entries = 0, members = 0;
    for (C_TProperty* p : m_globalProperties) {
        const quint32 size = p->GetSerializedSize();
        // An entry costs 4 bytes beside its data and a member record 2: a 10-byte property adds
        // 14, a 10-byte member adds 12.
        if (size <= kMaxEntry) entries += 4 + quint64(size);
    }
    for (C_TItem* member : m_members) {
        if (!IsGlobalID(member->GetID())) continue;
        const quint32 size = member->GetFullRecordSize();
        if (size <= kMaxEntry) members += 2 + quint64(size);
    }
    return TItemRecord::SizeOf(TItemRecord::TextSize(m_className), TItemRecord::TextSize(m_name), m_lockers.size(),
                               m_flagWords.size(), entries, members);
}

// Unlike SerializeChangeRecord, this leaves the list of changed ids and the members' modified
// marks alone, so taking a full copy does not use up pending changes.
QByteArray C_TItem::SerializeFullRecord() const
{
    S_TItemRecord r = RecordHeader();
    r.m_lockers = m_lockers;
    r.m_flagWords = m_flagWords;
    r.m_entries = FullEntries(true);
    r.m_members = FullMembers(true);
    return TItemRecord::Write(r);
}

// ---- change record

bool C_TItem::ChangeMemberWritten(const C_TItem* member) const
{
    return m_allMembersChanged || member->IsModified();
}

// Call this before SerializeChangeRecord, which empties the list of ids summed here; afterwards no
// property would be counted.
quint32 C_TItem::GetChangeRecordSize() const
{
    quint64 entries = 0, members = 0;
    for (quint16 id : qAsConst(m_changedPropertyIDs)) {
        const C_TProperty* p = m_globalProperties.value(id);
        // A changed id whose property is gone counts as 4 bytes with no data, matching the writer,
        // which still emits the id with empty bytes.
        const quint32 size = p ? p->GetSerializedSize() : 0;
        if (size <= kMaxEntry) entries += 4 + quint64(size);
    }
    for (C_TItem* member : m_members) {
        if (!ChangeMemberWritten(member)) continue;
        const quint32 size = member->GetChangeRecordSize();
        if (size <= kMaxEntry) members += 2 + quint64(size);
    }
    return TItemRecord::SizeOf(TItemRecord::TextSize(m_className), TItemRecord::TextSize(m_name), 0,
                               m_flagsChanged ? m_flagWords.size() : 0, entries, members);
}

// Writing uses up the changes even though the method is const: the list of changed ids is emptied
// and the members' marks are cleared. A second call in a row therefore writes a record without
// those properties.
QByteArray C_TItem::SerializeChangeRecord() const
{
    S_TItemRecord r = RecordHeader();
    if (m_flagsChanged) r.m_flagWords = m_flagWords;
    // From the last change to the first; the list is empty afterwards.
    while (!m_changedPropertyIDs.isEmpty()) {
        const quint16 id = m_changedPropertyIDs.takeLast();
        const C_TProperty* p = m_globalProperties.value(id);
        const QByteArray bytes = p ? p->Serialize() : QByteArray();
        // Inside this branch p cannot be null: a missing property gives empty bytes, and a size of
        // 0 does not exceed the limit.
        if (quint32(bytes.size()) > kMaxEntry) {
            TLOG_ERROR(QStringLiteral("C_TItem::Serialize() > ") + GetDescription() + QStringLiteral(" property ")
                       + p->GetName() + QStringLiteral(" is ") + QString::number(bytes.size())
                       + QStringLiteral(" bytes, too long for its record: left out"));
            continue;
        }
        r.m_entries.append({id, bytes});
    }
    for (C_TItem* member : m_members) {
        if (ChangeMemberWritten(member)) {
            // The bytes must be kept from this one call. The member empties its own change list
            // while writing, so serialising again to learn the length would give a different
            // record.
            const QByteArray bytes = member->SerializeChangeRecord();
            if (quint32(bytes.size()) > kMaxEntry)
                TLOG_ERROR(QStringLiteral("C_TItem::Serialize() > ") + GetDescription() + QStringLiteral(" member ")
                           + member->GetDescription() + QStringLiteral(" is ") + QString::number(bytes.size())
                           + QStringLiteral(" bytes, too long for its record: left out"));
            else
                r.m_members.append(bytes);
        }
        // Cleared after the member's bytes are taken, because ChangeMemberWritten reads this mark.
        member->SetModified(false);
    }
    return TItemRecord::Write(r);
}

// ---- readers

bool C_TItem::Deserialize(const QByteArray& bytes)
{
    if (bytes.size() < TItemRecord::kMinReadSize) return false;
    // The first byte is the version: 0 and 1 go to the legacy reader, 2 and above are read here.
    if (quint8(bytes.at(0)) < 2) return DeserializeLegacy(bytes);
    S_TItemRecord r;
    if (!TItemRecord::Read(bytes, r)) return false;
    m_owner = r.m_owner;
    // An item with id 0 takes its identity from the record. One that has an id accepts a record of
    // that same id, and its setters may still refuse the type, class or name; flags, properties
    // and members are then left as they were.
    if (m_id == 0) {
        m_id = r.m_id;
        m_type = r.m_type;
        m_className = r.m_className;
        m_name = r.m_name;
    } else if (r.m_id != m_id || !SetType(r.m_type) || !SetClass(r.m_className) || !SetName(r.m_name)) {
        return false;
    }
    // An empty list means that the record says nothing about lockers, as in a change record, so
    // the current ones stay. Flag words follow the same rule.
    if (!r.m_lockers.isEmpty()) m_lockers = r.m_lockers;
    const bool flags = !r.m_flagWords.isEmpty();
    if (flags) m_flagWords = r.m_flagWords;
    m_zone = r.m_hasZone ? r.m_zone : zoneDefault;
    // Kept because OnParentChanged runs after the properties and members have been read, when
    // m_parentID already holds the new value.
    const quint32 oldParent = m_parentID;
    m_parentID = r.m_parentID;
    for (const auto& entry : qAsConst(r.m_entries)) SetData(entry.first, entry.second);
    for (const QByteArray& member : qAsConst(r.m_members))
        if (!DeserializeMember(member)) return false;
    if (m_parentID != oldParent) OnParentChanged(oldParent, true);
    if (flags) ApplyFlagsToSceneObject();
    SetModified(false);
    return true;
}

bool C_TItem::DeserializeLegacy(const QByteArray& bytes)
{
    S_TItemRecord r;
    if (bytes.isEmpty() || quint8(bytes.at(0)) >= 2 || !TItemRecord::Read(bytes, r)) return false;
    if (m_id == 0) {
        m_id = r.m_id;
        m_owner = r.m_owner;
    } else if (r.m_id != m_id) {
        return false;
    }
    if (r.m_version == 1) m_lockers = r.m_lockers;
    const quint32 oldParent = m_parentID;
    m_parentID = r.m_parentID;
    for (const auto& entry : qAsConst(r.m_entries)) SetData(entry.first, entry.second);
    if (r.m_hasLegacyFlags) {
        // Legacy flags come as pairs of index and word. With one word held and a pair for index 2,
        // two zero words are appended first, then word 2 is set.
        for (const auto& word : qAsConst(r.m_legacyFlagWords)) {
            while (m_flagWords.size() <= word.first) m_flagWords.append(0);
            m_flagWords[word.first] = word.second;
        }
        ApplyFlagsToSceneObject();
    }
    if (m_parentID != oldParent) OnParentChanged(oldParent, true);
    return true;
}

// ---- data: the shared properties by id

quint16 C_TItem::GetDataCount() const
{
    // Ids have 16 bits, so there can be 65536 of them; without the cap that count would become 0
    // in the cast.
    return quint16(qMin(m_globalProperties.size(), 0xFFFF));
}

QByteArray C_TItem::GetData(quint16 id) const
{
    const C_TProperty* p = m_globalProperties.value(id);
    return p ? p->Serialize() : QByteArray();
}

// The new property is read before the old one is touched, so bad bytes leave the old value in
// place. On success the old object is deleted even if the values are equal, so a pointer to it
// must not be kept across this call.
bool C_TItem::SetData(quint16 id, const QByteArray& bytes)
{
    TASSERT_GUI_THREAD();
    C_TProperty* fresh = new C_TProperty(id, this, I_TProperty::TUnset, 0, false);
    if (!fresh->Deserialize(bytes)) {
        delete fresh;
        return false;
    }
    bool changed = true;
    if (C_TProperty* existing = m_globalProperties.value(id)) {
        changed = !existing->IsEqual(fresh);
        delete existing;
    }
    m_globalProperties.insert(id, fresh);
    if (changed) OnPropertyChanged(id);
    return true;
}

// ---- members from records

bool C_TItem::DeserializeMember(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return false;
    const quint32 id = TItemRecord::ReadRecordID(bytes);
    if (id == 0) return false;
    // A member with the id of this item or of one of its containers would make the manager
    // delete an item that is being read.
    for (const C_TItem* c = this; c; c = c->m_memberOf)
        if (c->m_id == id) return false;
    // A member already held is updated in place and keeps its object.
    if (C_TItem* member = m_members.value(id)) return member->Deserialize(bytes);

    C_TItem* fresh = m_manager ? dynamic_cast<C_TItem*>(m_manager->NewItem()) : new C_TItem(nullptr, 0);
    if (!fresh) return false;
    // The container chain is in place while the member reads, so that its own members meet
    // the test above too.
    fresh->m_memberOf = this;
    const bool read = fresh->Deserialize(bytes);
    fresh->m_memberOf = nullptr;
    if (!read) {
        delete fresh;
        return false;
    }
    const quint32 freshId = fresh->GetID();
    if (!m_manager || m_manager->AddDetachedItem(fresh)) {
        // The id is taken back from the manager before the delete, so the manager is not left with
        // an entry for a deleted item.
        if (m_members.contains(freshId) || freshId == 0) {
            if (m_manager) m_manager->RemoveDetachedItem(freshId);
            delete fresh;
            return false;
        }
        fresh->m_memberOf = this;
        // From here the item belongs to this container through m_members, so the manager gives up
        // its ownership.
        if (m_manager) m_manager->RemoveItemOwnership(freshId);
        m_members.insert(freshId, fresh);
        if (!fresh->GetName().isEmpty()) m_memberNames.insert(fresh->GetName(), freshId);
        return true;
    }
    delete fresh;
    // The manager refused the new item, so the record updates the table item that has this id; if
    // there is none, the read fails.
    I_TSerialize* known = dynamic_cast<I_TSerialize*>(m_manager->GetTableItem(freshId));
    return known && known->Deserialize(bytes);
}

// ---- copies as plain synchronised items

C_TSynchItem* C_TItem::CloneSynchItem() const
{
    C_TSynchItem* copy = new C_TSynchItem();
    copy->Acquire(m_owner);
    // The copy goes through a full record, so it lacks what such a record leaves out: members
    // without a global id and pieces over the size limit.
    copy->Deserialize(SerializeFullRecord());
    return copy;
}

I_TSerialize* C_TItem::Clone() const
{
    return CloneSynchItem();
}
