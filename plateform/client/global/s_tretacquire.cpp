#include "s_tretacquire.h"

#include "tidlistfields.h"
#include "tlog.h"
#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(104, S_TRetAcquire);

S_TRetAcquire::S_TRetAcquire() : S_TBuffMessage(kType, true) {}

quint32 S_TRetAcquire::GetSize() const
{
    return S_TBuffMessage::GetSize() + 3 + 4u * quint32(m_itemsID.size());
}

QString S_TRetAcquire::ToString() const
{
    QString text = QStringLiteral("RET_ACQUIRE") + BuffText() + MessageField("m_OK", m_OK);
    if (m_itemsID.isEmpty()) return text + QStringLiteral("m_itemsID empty ");
    for (int i = 0; i < m_itemsID.size(); ++i)
        text += QStringLiteral("m_itemsID[") + QString::number(i) + QStringLiteral("]=") + QString::number(m_itemsID[i])
                + QLatin1Char(' ');
    return text;
}

int S_TRetAcquire::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.Bool(m_OK);
    ReadCountedIds(r, m_itemsID);
    return r.Result();
}

int S_TRetAcquire::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.Bool(m_OK);
    if (!WriteCountedIds(w, m_itemsID))
        TLOG_ERROR(QStringLiteral("S_TRetAcquire::ChildToByte() too many item ids: ") + QString::number(m_itemsID.size()));
    return w.Result();
}

void S_TRetAcquire::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    if (S_TRetAcquire* target = dynamic_cast<S_TRetAcquire*>(other)) {
        target->m_OK = m_OK;
        target->m_itemsID = m_itemsID;
    }
}
