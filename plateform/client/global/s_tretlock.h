#pragma once
#include "s_tfieldmessage.h"

#include <QVector>

// S_TRetLock (109): the server's list of an item's lockers, which replaces the one held.
class S_TRetLock : public S_TFieldMessage<S_TRetLock>
{
public:
    static constexpr quint16 kType = 109;

    S_TRetLock();

    QString ToString() const override;
    // The field list's writer, with an error line for a list too long for its count.
    int ChildToByte(QByteArray& buffer) const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_itemID", m_itemID);
        v.List("lockers", m_lockers);
    }

    quint32 m_itemID = 0;
    QVector<quint64> m_lockers;  // user ids
};
