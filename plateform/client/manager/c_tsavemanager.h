#pragma once

// The saved tables and the current save. The body is a stand-in until saving is built.
class C_TSaveManager
{
public:
    C_TSaveManager() = default;
    ~C_TSaveManager();
};
