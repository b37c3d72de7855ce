#pragma once
#include "s_tfieldmessage.h"

// SESSION_CONNECT (44): this client joined the session.
class S_TSessionConnect : public S_TFieldMessage<S_TSessionConnect>
{
public:
    static constexpr quint16 kType = 44;

    S_TSessionConnect();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
        v.U8("error_id", error_id);
        v.U8("slot_id", slot_id);
    }

    quint64 session_id = 0;
    quint8 error_id = 0;  // 0 on success, else a room-server info code
    quint8 slot_id = 0;  // the user slot given to this client
};
