#include "s_taskacquire.h"

#include "tidlistfields.h"
#include "tlog.h"
#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(103, S_TAskAcquire);

namespace {
constexpr quint32 kFixedBodySize = 10;  // frame id, time, count
}

S_TAskAcquire::S_TAskAcquire() : S_TAskAcquire(kType) {}

S_TAskAcquire::S_TAskAcquire(quint16 code) : S_TMessage(code)
{
    m_size = kHeaderSize + kFixedBodySize;
}

quint32 S_TAskAcquire::GetSize() const
{
    return kHeaderSize + kFixedBodySize + 4u * quint32(m_itemsID.size());
}

QString S_TAskAcquire::ToString() const
{
    QString text = QStringLiteral("ASK_ACQUIRE ") + MessageField("m_frameID", uint(m_frameID)) + MessageField("m_time", uint(m_time));
    if (m_itemsID.isEmpty()) return text + QStringLiteral("m_itemsID empty ");
    for (int i = 0; i < m_itemsID.size(); ++i)
        text += QStringLiteral("m_itemsID[") + QString::number(i) + QStringLiteral("]=") + QString::number(m_itemsID[i])
                + QLatin1Char(' ');
    return text;
}

int S_TAskAcquire::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_frameID);
    r.U32(m_time);
    ReadCountedIds(r, m_itemsID);
    return r.Result();
}

int S_TAskAcquire::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_frameID);
    w.U32(m_time);
    if (!WriteCountedIds(w, m_itemsID))
        TLOG_ERROR(QStringLiteral("S_TAskAcquire::ChildToByte() too many item ids: ") + QString::number(m_itemsID.size()));
    return w.Result();
}

void S_TAskAcquire::CopyTo(S_TMessage* other) const
{
    S_TAskAcquire* target = dynamic_cast<S_TAskAcquire*>(other);
    if (!target || target == this) return;
    target->m_frameID = m_frameID;
    target->m_time = m_time;
    target->m_itemsID = m_itemsID;
}
