#pragma once
#include "s_tfieldmessage.h"

#include <QVector>

// ASK_ACQUIRE (103): asks the server for the ownership of items, telling it the last
// logical frame applied and how long ago it arrived.
class S_TAskAcquire : public S_TFieldMessage<S_TAskAcquire>
{
public:
    static constexpr quint16 kType = 103;

    S_TAskAcquire();

    QString ToString() const override;
    // The field list's writer, with an error line for a list too long for its count.
    int ChildToByte(QByteArray& buffer) const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_frameID", m_frameID);
        v.U32("m_time", m_time);
        v.List("m_itemsID", m_itemsID);
    }

    quint32 m_frameID = 0;  // last logical frame applied
    quint32 m_time = 0;     // ms since that frame arrived
    QVector<quint32> m_itemsID;

protected:
    // For the forced acquisition, which has the same body under another code.
    explicit S_TAskAcquire(quint16 code);
};
