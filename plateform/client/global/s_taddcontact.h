#pragma once
#include "s_tfieldmessage.h"

#include <QString>

// A contact is added (type 11).
class S_TAddContact : public S_TFieldMessage<S_TAddContact>
{
public:
    static constexpr quint16 kType = 11;

    S_TAddContact();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("contact_id", m_contactId);
        v.String("text", m_address);
        v.Bool("pending", m_pending);
        v.Bool("blocked", m_blocked);
    }

    quint64 m_contactId = 0;  // the contact concerned
    QString m_address;        // the contact server's own user, as the server shows it
    bool m_pending = false;   // the friendship is not accepted yet
    bool m_blocked = false;   // the contact is on the user's block list
};
