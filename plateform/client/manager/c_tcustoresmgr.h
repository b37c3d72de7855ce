#pragma once

// The custom resources manager (fonts, icons, style sheets). The body is a stand-in until
// custom resources are built.
class C_TCustoResMgr
{
public:
    C_TCustoResMgr() = default;
    ~C_TCustoResMgr();

    void Reload();
};
