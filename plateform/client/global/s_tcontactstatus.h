#pragma once
#include "s_tfieldmessage.h"

// A contact's presence (type 13): 1 online, 3 in a table.
class S_TContactStatus : public S_TFieldMessage<S_TContactStatus>
{
public:
    static constexpr quint16 kType = 13;

    S_TContactStatus();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("contact_id", m_contactId);
        v.U8("status", m_status);
    }

    quint64 m_contactId = 0;       // whose status
    quint8 m_status = 0;
};
