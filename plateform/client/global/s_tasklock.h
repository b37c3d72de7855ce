#pragma once
#include "s_tmessage.h"

// S_TAskLock (107): asks the server to lock an item for the local user.
class S_TAskLock : public S_TMessage
{
public:
    static constexpr quint16 kType = 107;
    static constexpr quint32 kBodySize = 4;

    S_TAskLock();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;
};
