#pragma once
#include "s_tfieldmessage.h"

// S_TAskLock (107): asks the server to lock an item for the local user.
class S_TAskLock : public S_TFieldMessage<S_TAskLock>
{
public:
    static constexpr quint16 kType = 107;

    S_TAskLock();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_itemID", m_itemID);
    }

    quint32 m_itemID = 0;
};
