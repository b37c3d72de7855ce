#pragma once

// The client's synchronised-item exchange. The body is a stand-in until the synchronisation
// exchange is built.
class C_TClientSynchItem
{
public:
    static void Create();
    static C_TClientSynchItem* GetInstance();
    static void Delete();

private:
    C_TClientSynchItem() = default;
    ~C_TClientSynchItem();
};
