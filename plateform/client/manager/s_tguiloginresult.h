#pragma once
#include "tguirecordfields.h"

// CORE_LOGIN_RESULT's text: the account as the back end gave it (empty when the network
// checks report no access).
class S_TGuiLoginResult : public S_TGuiRecord<S_TGuiLoginResult>
{
public:
    static constexpr bool kTerminated = false;

    template <class V>
    void Fields(V& v)
    {
        v.Text("contactRoom", m_contactRoom);
        v.Text("email", m_email);
        v.Text("nickname", m_nickname);
        v.Text("firstName", m_firstName);
        v.Text("lastName", m_lastName);
        v.Text("society", m_society);
        v.Text("phone", m_phone);
        v.Int("daysToConfirm", m_daysToConfirm);
    }

    QString m_contactRoom;  // the user's own room key
    QString m_email;
    QString m_nickname;
    QString m_firstName;
    QString m_lastName;
    QString m_society;
    QString m_phone;
    qint64 m_daysToConfirm = 0;
};
