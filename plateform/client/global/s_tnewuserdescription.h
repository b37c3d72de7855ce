#pragma once
#include "s_tfieldmessage.h"

// NEW_USER_DESCRIPTION (67): a user entering the session.
class S_TNewUserDescription : public S_TFieldMessage<S_TNewUserDescription>
{
public:
    static constexpr quint16 kType = 67;

    S_TNewUserDescription();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("session_id", session_id);
        v.U64("m_user_ids", m_user_ids);
        v.String("name", name);
        v.String("contact", contact);
        v.U8("slot", slot);
        v.U8("rights_byte", m_rights);
        v.Bool("m_user_bot", m_user_bot);
        v.Bool("m_user_is_device", m_user_is_device);
        v.Bool("m_user_guest", m_user_guest);
    }

    quint64 session_id = 0;
    quint64 m_user_ids = 0;  // the user's id
    QString name;
    QString contact;  // the user's second text, shown in brackets after the name
    quint8 slot = 0;
    quint8 m_rights = 0;  // the rights byte
    bool m_user_bot = false;
    bool m_user_is_device = false;
    bool m_user_guest = false;
};
