#pragma once

// The theme manager. The body is a stand-in until themes are built.
class C_TThemesManager
{
public:
    C_TThemesManager() = default;
    ~C_TThemesManager();

    void Init();
};
