#pragma once
#include "s_tmessage.h"

// SESSION_CONNECT (44): this client joined the session.
class S_TSessionConnect : public S_TMessage
{
public:
    static constexpr quint16 kType = 44;
    static constexpr quint32 kBodySize = 10;

    S_TSessionConnect();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 session_id = 0;
    quint8 error_id = 0;  // 0 on success, else a room-server info code
    quint8 slot_id = 0;  // the user slot given to this client
};
