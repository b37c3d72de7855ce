#include "s_tsessiondescription.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

#include <QStringList>

TREGISTER_MESSAGE(60, S_TSessionDescription);

namespace {
// u16 count, then one byte per slot. The list is replaced only when all of it was there.
void ReadSlots(S_TFieldReader& r, QVector<quint8>& list)
{
    quint16 count = 0;
    r.U16(count);
    QByteArray raw;
    r.Bytes(raw, count);
    if (r.Failed()) return;
    list.clear();
    list.reserve(raw.size());
    for (char c : raw) list.append(quint8(c));
}

void WriteSlots(S_TFieldWriter& w, const QVector<quint8>& list)
{
    if (list.size() > kMaxShortField) {
        w.Fail();
        return;
    }
    w.U16(quint16(list.size()));
    w.Bytes(QByteArray(reinterpret_cast<const char*>(list.constData()), list.size()));
}

QString SlotsText(const QVector<quint8>& list)
{
    QStringList parts;
    for (quint8 slot : list) parts.append(QString::number(slot));
    return parts.join(QLatin1Char(','));
}
}  // namespace

S_TSessionDescription::S_TSessionDescription() : S_TMessage(kType)
{
}

quint32 S_TSessionDescription::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(name.toUtf8().size()) + quint32(m_reservedSlots.size())
           + quint32(m_occupiedSlots.size());
}

QString S_TSessionDescription::ToString() const
{
    return QStringLiteral("SESSION_DESCRIPTION ") + MessageField("session_id", MessageHexId(session_id))
           + MessageField("m_roomId", MessageHexId(m_roomId)) + MessageField("owner_id", MessageHexId(owner_id))
           + MessageField("name", name) + MessageField("max_user", int(max_user))
           + MessageField("nb_user", int(nb_user)) + MessageField("m_viewFollowId", MessageHexId(m_viewFollowId))
           + MessageField("m_mediaFollowId", MessageHexId(m_mediaFollowId))
           + MessageField("m_mediaGivenId", MessageHexId(m_mediaGivenId))
           + MessageField("created_time", quint64(created_time)) + MessageField("duration", uint(duration))
           + MessageField("open", open) + MessageField("m_passwordProtected", m_passwordProtected)
           + MessageField("m_confidential", m_confidential) + MessageField("m_secrecy", int(m_secrecy))
           + MessageField("m_reserved", int(m_reserved)) + MessageField("m_permanent", m_permanent)
           + MessageField("m_reservedSlots", SlotsText(m_reservedSlots))
           + MessageField("m_occupiedSlots", SlotsText(m_occupiedSlots));
}

int S_TSessionDescription::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    r.U64(m_roomId);
    r.U64(owner_id);
    r.String(name);
    r.U16(max_user);
    r.U16(nb_user);
    r.U64(m_viewFollowId);
    r.U64(m_mediaFollowId);
    r.U64(m_mediaGivenId);
    r.U64(created_time);
    r.U32(duration);
    r.Bool(open);
    r.Bool(m_passwordProtected);
    r.Bool(m_confidential);
    r.U8(m_secrecy);
    r.U8(m_reserved);
    r.Bool(m_permanent);
    ReadSlots(r, m_reservedSlots);
    ReadSlots(r, m_occupiedSlots);
    return r.Result();
}

int S_TSessionDescription::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    w.U64(m_roomId);
    w.U64(owner_id);
    w.String(name);
    w.U16(max_user);
    w.U16(nb_user);
    w.U64(m_viewFollowId);
    w.U64(m_mediaFollowId);
    w.U64(m_mediaGivenId);
    w.U64(created_time);
    w.U32(duration);
    w.Bool(open);
    w.Bool(m_passwordProtected);
    w.Bool(m_confidential);
    w.U8(m_secrecy);
    w.U8(m_reserved);
    w.Bool(m_permanent);
    WriteSlots(w, m_reservedSlots);
    WriteSlots(w, m_occupiedSlots);
    return w.Result();
}

void S_TSessionDescription::CopyTo(S_TMessage* other) const
{
    S_TSessionDescription* copy = dynamic_cast<S_TSessionDescription*>(other);
    if (!copy) return;
    copy->session_id = session_id;
    copy->m_roomId = m_roomId;
    copy->owner_id = owner_id;
    copy->name = name;
    copy->max_user = max_user;
    copy->nb_user = nb_user;
    copy->m_viewFollowId = m_viewFollowId;
    copy->m_mediaFollowId = m_mediaFollowId;
    copy->m_mediaGivenId = m_mediaGivenId;
    copy->created_time = created_time;
    copy->duration = duration;
    copy->open = open;
    copy->m_passwordProtected = m_passwordProtected;
    copy->m_confidential = m_confidential;
    copy->m_secrecy = m_secrecy;
    copy->m_reserved = m_reserved;
    copy->m_permanent = m_permanent;
    copy->m_reservedSlots = m_reservedSlots;
    copy->m_occupiedSlots = m_occupiedSlots;
}
