#pragma once
#include "s_tbuffmessage.h"

// RET_RELEASE (106): a released item's record and id, sent by the server to everybody.
class S_TRetRelease : public S_TFieldMessage<S_TRetRelease, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 106;

    S_TRetRelease();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        S_TBuffMessage::Fields(v);
        v.U32("m_itemID", m_itemID);
    }

    quint32 m_itemID = 0;
};
