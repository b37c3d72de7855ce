/*
 * Registers the acquisition answer and logs its array, the grant flag and then each item id with
 * its index.
 */
#include "s_tretacquire.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(104, S_TRetAcquire);

S_TRetAcquire::S_TRetAcquire() : S_TFieldMessage(kType, true) {}

QString S_TRetAcquire::ToString() const
{
    QString text = QStringLiteral("RET_ACQUIRE") + BuffText() + MessageField("m_OK", m_OK);
    if (m_itemsID.isEmpty()) return text + QStringLiteral("m_itemsID empty ");
    for (int i = 0; i < m_itemsID.size(); ++i)
        text += QStringLiteral("m_itemsID[") + QString::number(i) + QStringLiteral("]=") + QString::number(m_itemsID[i])
                + QLatin1Char(' ');
    return text;
}

int S_TRetAcquire::ChildToByte(QByteArray& buffer) const
{
    // Passes the list along with the body so that one too long for its count is reported under
    // this class's name.
    return ChildToByteCounted(buffer, m_itemsID, QStringLiteral("S_TRetAcquire::ChildToByte() too many item ids: "));
}
