#pragma once
#include "s_tmessage.h"

// A contact's presence (type 13): 1 online, 3 in a table.
class S_TContactStatus : public S_TMessage
{
public:
    static constexpr quint16 kType = 13;
    static constexpr quint32 kBodySize = 9;

    S_TContactStatus();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_contactId = 0;       // whose status
    quint8 m_status = 0;
};
