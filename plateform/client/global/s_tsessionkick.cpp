#include "s_tsessionkick.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(82, S_TSessionKick);

S_TSessionKick::S_TSessionKick() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSessionKick::ToString() const
{
    return QStringLiteral("SESSION_KICK_BY_MASTER ")
           + MessageField("m_uidToKick", MessageHexId(m_uidToKick));
}

int S_TSessionKick::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_uidToKick);
    return r.Result();
}

int S_TSessionKick::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(m_uidToKick);
    return w.Result();
}

void S_TSessionKick::CopyTo(S_TMessage* other) const
{
    S_TSessionKick* copy = dynamic_cast<S_TSessionKick*>(other);
    if (!copy) return;
    copy->m_uidToKick = m_uidToKick;
}
