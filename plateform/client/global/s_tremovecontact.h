#pragma once
#include "s_tmessage.h"

// A contact is removed (type 12).
class S_TRemoveContact : public S_TMessage
{
public:
    static constexpr quint16 kType = 12;
    static constexpr quint32 kBodySize = 8;

    S_TRemoveContact();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_contactId = 0;
};
