/*
 * Reads, writes, sizes and copies a body of one u16 count followed by three whole lists: all ids,
 * then all first flags, then all second flags. ListsMatch guards both GetSize and ChildToByte, so
 * the announced size and the bytes written agree even when the lists differ in length. The three
 * lists must therefore be changed together.
 */
#include "s_tcontactlist.h"

#include "tlog.h"
#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(10, S_TContactList);

namespace {
// Wire bytes of one contact over the three lists: a u64 id and two one-byte flags.
constexpr int kContactSize = 8 + 1 + 1;
}  // namespace

S_TContactList::S_TContactList() : S_TMessage(kType) {}

bool S_TContactList::ListsMatch() const
{
    return m_firstFlags.size() == m_contactIds.size() && m_secondFlags.size() == m_contactIds.size();
}

quint32 S_TContactList::GetSize() const
{
    if (!ListsMatch()) return kHeaderSize + 2;
    // Three contacts give 20 + 2 + 30 = 52.
    return kHeaderSize + 2 + quint32(m_contactIds.size()) * kContactSize;
}

QString S_TContactList::ToString() const
{
    return QStringLiteral("CONTACT_LIST") + MessageIdList(m_contactIds);
}

int S_TContactList::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    quint16 count = 0;
    r.U16(count);
    // The count comes from the message, so it is checked against the bytes left before any list is
    // resized; a count of 3 needs 30 bytes. On failure the lists keep their old contents.
    if (!r.Has(qint64(count) * kContactSize)) {
        r.Fail();
        return r.Result();
    }
    m_contactIds.resize(count);
    m_firstFlags.resize(count);
    m_secondFlags.resize(count);
    // The lists are not interleaved: with 3 contacts the ids take bytes 0 to 23 after the count,
    // the first flags 24 to 26, the second 27 to 29.
    for (int i = 0; i < count; ++i) r.U64(m_contactIds[i]);
    for (int i = 0; i < count; ++i) {
        bool flag = false;
        r.Bool(flag);
        m_firstFlags[i] = flag;
    }
    for (int i = 0; i < count; ++i) {
        bool flag = false;
        r.Bool(flag);
        m_secondFlags[i] = flag;
    }
    return r.Result();
}

int S_TContactList::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    if (!ListsMatch()) {
        TLOG_ERROR(QStringLiteral("S_TContactList::ChildToByte() bad param - different list size"));
        // A count of 0 and nothing more, matching the 22 bytes GetSize gives in this case.
        w.U16(0);
        return w.Result();
    }
    // 65536 contacts would wrap to a count of 0 in the cast below, so the body is refused before
    // any field is written.
    if (m_contactIds.size() > 0xFFFF) {
        TLOG_ERROR(QStringLiteral("S_TContactList::ChildToByte() too many contacts : ")
                   + QString::number(m_contactIds.size()));
        return kFieldFailed;
    }
    w.U16(quint16(m_contactIds.size()));
    for (quint64 id : m_contactIds) w.U64(id);
    for (bool flag : m_firstFlags) w.Bool(flag);
    for (bool flag : m_secondFlags) w.Bool(flag);
    return w.Result();
}

void S_TContactList::CopyTo(S_TMessage* other) const
{
    // A null target or one of another class gives null here and is left untouched.
    S_TContactList* copy = dynamic_cast<S_TContactList*>(other);
    if (!copy) return;
    copy->m_contactIds = m_contactIds;
    copy->m_firstFlags = m_firstFlags;
    copy->m_secondFlags = m_secondFlags;
}
