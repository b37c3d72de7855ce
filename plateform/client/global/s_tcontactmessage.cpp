/*
 * Handles a body with a counted list in the middle: three u64 values, a u16 count, the member ids,
 * the text and the action byte. ChildFromByte and ChildToByte must keep this same order, and
 * GetSize must add up the same fields.
 */
#include "s_tcontactmessage.h"

#include "tlog.h"
#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(14, S_TContactMessage);

S_TContactMessage::S_TContactMessage() : S_TMessage(kType) {}

quint32 S_TContactMessage::GetSize() const
{
    // 24 is the owner, chat and time, 2 the count and the last 1 the action; two members give 20 +
    // 24 + 2 + 16 + 1 = 63 plus the text field.
    return kHeaderSize + 24 + 2 + 8 * quint32(m_members.size()) + quint32(StringFieldSize(m_text)) + 1;
}

QString S_TContactMessage::ToString() const
{
    return QStringLiteral("CHAT_MESSAGE , action ") + QString::number(m_action) + QStringLiteral(", owner ")
           + MessageHexId(m_owner) + QStringLiteral(", chat ") + MessageHexId(m_chat)
           + QStringLiteral(", contact list : ") + MessageIdList(m_members);
}

int S_TContactMessage::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    quint16 count = 0;
    r.U64(m_owner);
    r.U64(m_chat);
    r.U64(m_time);
    r.U16(count);
    // Checked before reserving, so a count larger than the bytes left allocates nothing. The
    // owner, chat and time have been read by then, while the old members, text and action remain.
    if (!r.Has(qint64(count) * 8)) {
        r.Fail();
        return r.Result();
    }
    m_members.clear();
    m_members.reserve(count);
    for (int i = 0; i < count; ++i) {
        quint64 member = 0;
        r.U64(member);
        // Every id is still read, which keeps the reader in step for the text that follows. Ids 5,
        // 0, 7 leave two members, so GetSize then gives 8 bytes less than the body that was read.
        if (member != 0) m_members.append(member);
    }
    r.String(m_text);
    r.U8(m_action);
    return r.Result();
}

int S_TContactMessage::ChildToByte(QByteArray& buffer) const
{
    // The count is a u16; a longer list is refused before any field is written, because the cast
    // would cut its length.
    if (m_members.size() > 0xFFFF) {
        TLOG_ERROR(QStringLiteral("S_TContactMessage::ChildToByte() too many members : ")
                   + QString::number(m_members.size()));
        return kFieldFailed;
    }
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U64(m_owner);
    w.U64(m_chat);
    w.U64(m_time);
    w.U16(quint16(m_members.size()));
    for (quint64 member : m_members) w.U64(member);
    w.String(m_text);
    w.U8(m_action);
    return w.Result();
}

void S_TContactMessage::CopyTo(S_TMessage* other) const
{
    // Null for a null target or another class, in which case nothing is copied.
    S_TContactMessage* copy = dynamic_cast<S_TContactMessage*>(other);
    if (!copy) return;
    copy->m_owner = m_owner;
    copy->m_chat = m_chat;
    copy->m_time = m_time;
    copy->m_members = m_members;
    copy->m_text = m_text;
    copy->m_action = m_action;
}
