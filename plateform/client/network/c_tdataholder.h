#pragma once
#include "c_tsingleton.h"

// The process-wide data holder of the transport. The body is a stand-in until the
// room-server transport is built; it records its destruction in the placeholder journal.
class C_TDataHolder
{
public:
    static void Create();
    static C_TDataHolder* GetInstance();
    static void Destroy();

private:
    friend class C_TSingleton<C_TDataHolder>;

    C_TDataHolder() = default;
    ~C_TDataHolder();
};
