#pragma once
#include <QtGlobal>

// The chats. The body is a stand-in until chat is built: it records its calls in the
// placeholder journal.
class C_TChatManager
{
public:
    C_TChatManager() = default;
    ~C_TChatManager();

    void UserLeaveMeeting(quint64 userId, int a, int b);
    void LeaveMeeting();
};
