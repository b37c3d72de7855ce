#pragma once
#include "c_tsingleton.h"
#include "i_tlogincallback.h"

#include <QString>

class I_TLoginState;

// The sign-in of the user and whether the user is signed in. A sign-in is one fixed
// sequence on the GUI thread (account, room list, room logos into the disk cache, the free
// catalogue, the themes, then the controller's post-login work), followed by a progress bar
// (messages 44); its end reaches the scripts (event 66) and the main window (message 5)
// through the callback, which the first AutoLogin sets to the manager itself.
// GUI thread only. Pending events run inside the sequence, so GUI commands and timers may
// run in the middle of a sign-in.
class C_TLoginManager : public I_TLoginCallBack
{
public:
    Q_DISABLE_COPY(C_TLoginManager)
    // Login statuses carried by script event 66.
    enum E_Status
    {
        kStatusFailed = 0,
        kStatusSignedIn = 1,
        kStatusNoCredentials = 2,
        kStatusLoggedOut = 3,
        kStatusStarting = 4,
        kStatusCreateFailed = 5,
    };

    static void Create();
    static C_TLoginManager* GetInstance();
    static void Delete();

    // Whether the last sign-in held.
    bool IsLogged() const { return IsLoggedIn(); }
    bool IsLoggedIn() const;
    // Installs the state IsLoggedIn answers through (not owned); null: the sign-in's own.
    static void SetLoginState(I_TLoginState* state);
    // The result code of the last failed step of the last sign-in, 0 after a success.
    int GetLastResult() const { return m_lastResult; }
    I_TLoginCallBack* GetCallBack() const { return m_callBack; }

    // The sign-in sequence with its fixed progress.
    void RequestLogin(const QString& email, const QString& password);
    // The sign-in from the stored "Login" and "Pswd" (or the password kept from an earlier
    // sign-in of this run).
    void AutoLogin();
    // Event 66 (1 or 0), then message 5 with the last result and the account fields, or 777
    // without full network access.
    void LoginResult(bool loggedIn) override;
    // CORE_LOGIN_RESULT's text: the account the back-end client holds (empty without one).
    static QString AccountText();
    // The back end ended the account's sign-in (status 401): leaves a running table and logs
    // out keeping the stored credentials. Nothing while not signed in.
    void Logout();
    // Part of the controller's logout: the tokens go, signed in is cleared, event 66 (0).
    void ForgetLogin();
    // The main window gave up waiting for a sign-in.
    void CancelLogin();
    // Forwards to the back-end client; message 6 with its result, event 66 (5) on failure.
    void CreateAccount(const QString& email, const QString& nickname, const QString& firstName,
                       const QString& lastName, const QString& society, const QString& phone,
                       const QString& password, const QString& confirmation);

private:
    friend class C_TSingleton<C_TLoginManager>;

    C_TLoginManager() = default;
    ~C_TLoginManager() override;

    // Message 44 with the value, then the pending events once. False when the manager was
    // deleted meanwhile (the program shut down inside the sign-in).
    bool Progress(int value);
    // The sign-in steps after the account, up to the post-login work; false when the manager
    // was deleted meanwhile.
    bool RunSequence(const QString& email, const QString& password);
    void Announce();
    // Still the process's manager: a shutdown that ran inside a request deleted it otherwise.
    bool Alive() const { return GetInstance() == this; }

    bool m_loggedIn = false;
    I_TLoginCallBack* m_callBack = nullptr;  // not owned
    int m_lastResult = 0;
    bool m_inSequence = false;  // a sign-in runs; a nested request is refused
};
