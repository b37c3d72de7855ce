#pragma once
#include "s_tmessage.h"

#include <QVector>

// ASK_ACQUIRE (103): asks the server for the ownership of items, telling it the last
// logical frame applied and how long ago it arrived.
class S_TAskAcquire : public S_TMessage
{
public:
    static constexpr quint16 kType = 103;

    S_TAskAcquire();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_frameID = 0;  // last logical frame applied
    quint32 m_time = 0;     // ms since that frame arrived
    QVector<quint32> m_itemsID;

protected:
    // For the forced acquisition, which has the same body under another code.
    explicit S_TAskAcquire(quint16 code);
};
