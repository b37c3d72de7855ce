#pragma once
#include "c_tsingleton.h"

// The connection to the user's own contact server, a process-wide object that exists while
// the contact room is joined. The body is a stand-in until contacts are built: nothing makes
// one, so GetInstance() stays null.
class C_TContactServer
{
public:
    static C_TContactServer* GetInstance();
    static void Delete();

    // 2 lost, 6 authenticated.
    int GetState() const { return m_state; }
    bool CanChangePort() const { return false; }
    // Records; false: no other port.
    bool ChooseAPort();
    void Update();
    void SendPendingMessages();
    void SendMyStatus(int status);

private:
    friend class C_TSingleton<C_TContactServer>;

    C_TContactServer() = default;
    ~C_TContactServer();

    int m_state = 0;
};
