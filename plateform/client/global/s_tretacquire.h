#pragma once
#include "s_tbuffmessage.h"

#include <QVector>

// RET_ACQUIRE (104): the server's answer to an acquisition. The header's sender id is the
// user who asked; the array holds, one after another as short arrays, the records of the
// granted items whose owner was someone else.
class S_TRetAcquire : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 104;

    S_TRetAcquire();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    bool m_OK = false;  // granted
    QVector<quint32> m_itemsID;
};
