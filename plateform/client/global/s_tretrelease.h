#pragma once
#include "s_tbuffmessage.h"

// RET_RELEASE (106): a released item's record and id, sent by the server to everybody.
class S_TRetRelease : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 106;

    S_TRetRelease();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;
};
