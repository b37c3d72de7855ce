#pragma once
#include "s_tmessage.h"

// S_TAskUnlock (108): asks the server to take the local user's lock off an item.
class S_TAskUnlock : public S_TMessage
{
public:
    static constexpr quint16 kType = 108;
    static constexpr quint32 kBodySize = 4;

    S_TAskUnlock();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;
};
