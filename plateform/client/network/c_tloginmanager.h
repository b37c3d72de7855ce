#pragma once
#include "c_tsingleton.h"

#include <QString>

// The sign-in manager. The body is a stand-in until sign-in is built: it keeps the
// logged-in flag and records its calls (never a password) in the placeholder journal.
class C_TLoginManager
{
public:
    static void Create();
    static C_TLoginManager* GetInstance();
    static void Delete();

    bool IsLoggedIn() const { return m_loggedIn; }
    void SetLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }

    // Records "C_TLoginManager::RequestLogin(<login>)".
    void RequestLogin(const QString& login, const QString& password);
    void AutoLogin();
    void Logout();
    void CancelLogin();

private:
    friend class C_TSingleton<C_TLoginManager>;

    C_TLoginManager() = default;
    ~C_TLoginManager();

    bool m_loggedIn = false;
};
