#pragma once
#include "c_tsingleton.h"

// The client's synchronised-item exchange. The body is a stand-in until the synchronisation
// exchange is built.
class C_TClientSynchItem
{
public:
    static void Create();
    static C_TClientSynchItem* GetInstance();
    static void Delete();

private:
    friend class C_TSingleton<C_TClientSynchItem>;

    C_TClientSynchItem() = default;
    ~C_TClientSynchItem();
};
