/*
 * Registers type 60 and builds one log line from the whole description. Ids are shown in
 * hexadecimal, counts and levels as numbers, and the two slot lists through SlotsText.
 */
#include "s_tsessiondescription.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

#include <QStringList>

TREGISTER_MESSAGE(60, S_TSessionDescription);

namespace {
// Joins the slots as decimal numbers with commas: slots 1, 4 and 12 give "1,4,12", and an empty
// list gives an empty text.
QString SlotsText(const QVector<quint8>& list)
{
    QStringList parts;
    for (quint8 slot : list) parts.append(QString::number(slot));
    return parts.join(QLatin1Char(','));
}
}  // namespace

// No size is set here: the name and both slot lists vary in length, so a size taken now would fit
// only an empty description.
S_TSessionDescription::S_TSessionDescription() : S_TFieldMessage(kType)
{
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

