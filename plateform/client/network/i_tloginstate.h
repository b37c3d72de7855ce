#pragma once

// The sign-in state a test sets in place of a sign-in against a back end: the login
// manager's IsLoggedIn answers through it when one is installed.
class I_TLoginState
{
public:
    virtual ~I_TLoginState() = default;
    // The answer of IsLoggedIn, given the manager's own.
    virtual bool IsLoggedIn(bool signedIn) = 0;
};
