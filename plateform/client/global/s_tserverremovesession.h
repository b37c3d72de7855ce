#pragma once
#include "s_tmessage.h"

// SERVER_REMOVE_SESSION (38).
class S_TServerRemoveSession : public S_TMessage
{
public:
    static constexpr quint16 kType = 38;
    static constexpr quint32 kBodySize = 8;

    S_TServerRemoveSession();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_session_ID = 0;
};
