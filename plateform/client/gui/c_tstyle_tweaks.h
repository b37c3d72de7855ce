#pragma once
#include <QProxyStyle>

// The application style. Until the theme work lands it wraps the platform's default style
// and changes nothing.
class C_TStyle_tweaks : public QProxyStyle
{
public:
    C_TStyle_tweaks();
};
