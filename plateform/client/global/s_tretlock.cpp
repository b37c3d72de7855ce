/*
 * Registers the locker list message, logs the item id followed by each locker's user id, and hands
 * writing to the counted writer.
 */
#include "s_tretlock.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"

TREGISTER_MESSAGE(109, S_TRetLock);

S_TRetLock::S_TRetLock() : S_TFieldMessage(kType)
{
    // Taken while m_lockers is still empty; lockers added later do not change m_size by
    // themselves.
    m_size = GetSize();
}

QString S_TRetLock::ToString() const
{
    QString text = QStringLiteral("S_TRetLock ") + MessageField("m_itemID", uint(m_itemID));
    for (int i = 0; i < m_lockers.size(); ++i)
        text += QStringLiteral("m_lockers[") + QString::number(i) + QStringLiteral("]=") + MessageHexId(m_lockers[i])
                + QLatin1Char(' ');
    return text;
}

int S_TRetLock::ChildToByte(QByteArray& buffer) const
{
    return ChildToByteCounted(buffer, m_lockers, QStringLiteral("S_TRetLock::ChildToByte() too many lockers: "));
}
