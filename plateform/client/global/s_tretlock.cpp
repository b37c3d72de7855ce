#include "s_tretlock.h"

#include "tidlistfields.h"
#include "tlog.h"
#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(109, S_TRetLock);

namespace {
constexpr quint32 kFixedBodySize = 6;  // item id, count
}

S_TRetLock::S_TRetLock() : S_TMessage(kType)
{
    m_size = kHeaderSize + kFixedBodySize;
}

quint32 S_TRetLock::GetSize() const
{
    return kHeaderSize + kFixedBodySize + 8u * quint32(m_lockers.size());
}

QString S_TRetLock::ToString() const
{
    QString text = QStringLiteral("S_TRetLock ") + MessageField("m_itemID", uint(m_itemID));
    for (int i = 0; i < m_lockers.size(); ++i)
        text += QStringLiteral("m_lockers[") + QString::number(i) + QStringLiteral("]=") + MessageHexId(m_lockers[i])
                + QLatin1Char(' ');
    return text;
}

int S_TRetLock::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_itemID);
    ReadCountedIds(r, m_lockers);
    return r.Result();
}

int S_TRetLock::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_itemID);
    if (!WriteCountedIds(w, m_lockers))
        TLOG_ERROR(QStringLiteral("S_TRetLock::ChildToByte() too many lockers: ") + QString::number(m_lockers.size()));
    return w.Result();
}

void S_TRetLock::CopyTo(S_TMessage* other) const
{
    S_TRetLock* target = dynamic_cast<S_TRetLock*>(other);
    if (!target || target == this) return;
    target->m_itemID = m_itemID;
    target->m_lockers = m_lockers;
}
