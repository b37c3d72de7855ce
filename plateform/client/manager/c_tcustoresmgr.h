#pragma once
#include <QtGlobal>

// The custom resources manager (fonts, icons, style sheets). The body is a stand-in until
// custom resources are built.
class C_TCustoResMgr
{
public:
    Q_DISABLE_COPY(C_TCustoResMgr)
    C_TCustoResMgr() = default;
    ~C_TCustoResMgr();

    void Reload();
};
