/*
 * Registers type 103 and supplies its constructors, log text and checked writer, while reading,
 * sizing and copying come from the field list.
 */
#include "s_taskacquire.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(103, S_TAskAcquire);

S_TAskAcquire::S_TAskAcquire() : S_TAskAcquire(kType) {}

S_TAskAcquire::S_TAskAcquire(quint16 code) : S_TFieldMessage(code)
{
    // Size with an empty list: 20 + 4 + 4 + 2 for the count = 30.
    m_size = GetSize();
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

int S_TAskAcquire::ChildToByte(QByteArray& buffer) const
{
    // The body is written through the field list first; the text is used only if the ids exceed
    // what the u16 count can hold.
    return ChildToByteCounted(buffer, m_itemsID, QStringLiteral("S_TAskAcquire::ChildToByte() too many item ids: "));
}
