#pragma once

// The network access a test holds in place of the network thread's checks, which reach the
// system's interfaces and the back end: HasFullAccess answers through it when one is
// installed.
class I_TAccessCheck
{
public:
    virtual ~I_TAccessCheck() = default;
    // The answer of HasFullAccess, given the four access flags' own. Any thread.
    virtual bool HasFullAccess(bool flags) = 0;
};
