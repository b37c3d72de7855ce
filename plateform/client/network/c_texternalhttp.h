#pragma once
#include <QtGlobal>

// The HTTP client of the scripts' requests. The body is a stand-in until the scripts' HTTP
// layer is built.
class C_TExternalHttp
{
public:
    Q_DISABLE_COPY(C_TExternalHttp)
    C_TExternalHttp() = default;
    ~C_TExternalHttp();
};
