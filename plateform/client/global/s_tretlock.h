#pragma once
#include "s_tmessage.h"

#include <QVector>

// S_TRetLock (109): the server's list of an item's lockers, which replaces the one held.
class S_TRetLock : public S_TMessage
{
public:
    static constexpr quint16 kType = 109;

    S_TRetLock();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;
    QVector<quint64> m_lockers;  // user ids
};
