#pragma once
#include "tguirecordfields.h"

// The text of CORE_CONTACT_PSEUDO and CORE_CONTACT_ADDED: a contact's e-mail and pseudo.
class S_TGuiContactPseudo : public S_TGuiRecord<S_TGuiContactPseudo>
{
public:
    static constexpr bool kTerminated = false;

    explicit S_TGuiContactPseudo(const QString& email = QString(), const QString& pseudo = QString())
        : m_email(email), m_pseudo(pseudo)
    {
    }

    template <class V>
    void Fields(V& v)
    {
        v.Text("email", m_email);
        v.Text("pseudo", m_pseudo);
    }

    QString m_email;
    QString m_pseudo;
};
