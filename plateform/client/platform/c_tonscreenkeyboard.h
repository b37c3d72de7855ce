#pragma once

// The system's on-screen keyboard, which scripts ask for on touch screens. The desktops this
// program runs on here have no keyboard program to start (the Windows one is tabtip or osk):
// a show request is taken, traced as "C_TOnScreenKeyboard::Show", and starts nothing.
class C_TOnScreenKeyboard
{
public:
    static void Show();

private:
    C_TOnScreenKeyboard() = delete;
};
