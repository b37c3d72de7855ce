#pragma once
#include <QString>

// The session text a test gives in place of a session the room server opened: the servers
// manager's GetSessionText answers through it when one is installed.
class I_TSessionText
{
public:
    virtual ~I_TSessionText() = default;
    // The answer of GetSessionText, given the manager's own (the session id in hexadecimal).
    virtual QString SessionText(const QString& own) = 0;
};
