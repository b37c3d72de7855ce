/*
 * Defines the contact removal message, whose body is one u64 id; Fields is the single description
 * of that layout.
 */
#pragma once
#include "s_tfieldmessage.h"

// A contact is removed (type 12).
class S_TRemoveContact : public S_TFieldMessage<S_TRemoveContact>
{
public:
    static constexpr quint16 kType = 12;

    S_TRemoveContact();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("contact_id", m_contactId);
    }

    quint64 m_contactId = 0;
};
