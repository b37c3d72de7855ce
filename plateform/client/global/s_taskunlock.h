#pragma once
#include "s_tfieldmessage.h"

// S_TAskUnlock (108): asks the server to take the local user's lock off an item.
class S_TAskUnlock : public S_TFieldMessage<S_TAskUnlock>
{
public:
    static constexpr quint16 kType = 108;

    S_TAskUnlock();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_itemID", m_itemID);
    }

    quint32 m_itemID = 0;
};
