#pragma once

// Where the end of a sign-in is announced.
class I_TLoginCallBack
{
public:
    virtual ~I_TLoginCallBack() = default;
    // The sign-in ended, signed in or not.
    virtual void LoginResult(bool loggedIn) = 0;
};
