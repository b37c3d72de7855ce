#pragma once
// The typed seams of the controller's world that tests set in place of a back end, a network
// check, a room server or a join: the sign-in state, the network access, the session text,
// the join's answer and the package manager's system item. The support main installs one for
// the whole process and clears it at the end of each test; a seam nobody set answers what the
// product code would.
#include "c_titemmanager.h"
#include "c_tloginmanager.h"
#include "c_tnetworkmanager.h"
#include "c_tprocotolservermanager.h"
#include "c_troomconnector.h"
#include "i_taccesscheck.h"
#include "i_tjoinsteps.h"
#include "i_tloginstate.h"
#include "i_tsessiontext.h"
#include "i_tsystemitems.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <functional>
#include <optional>

class C_TTestSeams final : public I_TLoginState,
                           public I_TAccessCheck,
                           public I_TSessionText,
                           public I_TJoinSteps,
                           public I_TSystemItems
{
public:
    void Install()
    {
        C_TLoginManager::SetLoginState(this);
        C_TNetworkManager::SetAccessCheck(this);
        C_TProcotolServerManager::SetSessionText(this);
        C_TRoomConnector::SetJoinSteps(this);
        C_TItemManager::SetSystemItems(this);
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_loggedIn.reset();
        m_fullAccess.reset();
        m_sessionText.reset();
        m_joined.reset();
        m_onJoin = nullptr;
        m_packageItem = true;
    }

    // IsLoggedIn answers this, as after a sign-in that held (or failed), whatever the manager
    // went through.
    void SetLoggedIn(bool loggedIn) { Put(m_loggedIn, loggedIn); }
    // HasFullAccess answers this, whatever the network thread's checks find; Release gives the
    // answer back to the checks.
    void SetFullAccess(bool access) { Put(m_fullAccess, access); }
    void ReleaseFullAccess() { Put(m_fullAccess, std::optional<bool>()); }
    // GetSessionText answers this, as for a session the room server named so.
    void SetSessionText(const QString& text) { Put(m_sessionText, text); }
    // Every join answers this without running its steps.
    void SetJoinAnswer(bool joined) { Put(m_joined, joined); }
    // Code run inside every join, before it answers, as the real join turns the event loop
    // while its requests wait; empty removes it.
    void OnJoin(std::function<void()> call) { Put(m_onJoin, std::move(call)); }
    // The item manager leaves the package manager's item (23) out of its system items.
    void LeaveOutPackageItem() { Put(m_packageItem, false); }

    bool IsLoggedIn(bool signedIn) override { return Take(m_loggedIn).value_or(signedIn); }
    bool HasFullAccess(bool flags) override { return Take(m_fullAccess).value_or(flags); }
    QString SessionText(const QString& own) override { return Take(m_sessionText).value_or(own); }
    std::optional<bool> JoinTheRoom() override
    {
        // Outside the lock: the code may set the seams again or re-enter the controller.
        if (const std::function<void()> call = Take(m_onJoin)) call();
        return Take(m_joined);
    }
    bool MakesPackageItem() override { return Take(m_packageItem); }

private:
    template <class T, class V>
    void Put(T& field, V&& value)
    {
        QMutexLocker lock(&m_mutex);
        field = std::forward<V>(value);
    }
    template <class T>
    T Take(const T& field)
    {
        QMutexLocker lock(&m_mutex);
        return field;
    }

    QMutex m_mutex;
    std::optional<bool> m_loggedIn;        // guarded by m_mutex
    std::optional<bool> m_fullAccess;      // guarded by m_mutex
    std::optional<QString> m_sessionText;  // guarded by m_mutex
    std::optional<bool> m_joined;          // guarded by m_mutex
    std::function<void()> m_onJoin;        // guarded by m_mutex
    bool m_packageItem = true;             // guarded by m_mutex
};

namespace TestSupport {
// The process's seams (never destroyed).
C_TTestSeams& Seams();
}  // namespace TestSupport
