#pragma once
#include "s_tbuffmessage.h"

#include <QVector>

// RET_ACQUIRE (104): the server's answer to an acquisition. The header's sender id is the
// user who asked; the array holds, one after another as short arrays, the records of the
// granted items whose owner was someone else.
class S_TRetAcquire : public S_TFieldMessage<S_TRetAcquire, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 104;

    S_TRetAcquire();

    QString ToString() const override;
    // The field list's writer, with an error line for a list too long for its count.
    int ChildToByte(QByteArray& buffer) const override;

    template <class V>
    void Fields(V& v)
    {
        S_TBuffMessage::Fields(v);
        v.Bool("m_OK", m_OK);
        v.List("m_itemsID", m_itemsID);
    }

    bool m_OK = false;  // granted
    QVector<quint32> m_itemsID;
};
