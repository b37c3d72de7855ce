#pragma once
#include "c_tsingleton.h"
#include <QtGlobal>

// The client's synchronised-item exchange. The body is a stand-in until the synchronisation
// exchange is built; the end of a table's initialisation is real.
class C_TClientSynchItem
{
public:
    Q_DISABLE_COPY(C_TClientSynchItem)
    static void Create();
    static C_TClientSynchItem* GetInstance();
    static void Delete();

    // END_INIT_TABLE (119) on channel 0 or 4: the result of the channel client's send, false
    // when the channel has none. Any other channel: nothing sent, true.
    bool SendEndInitTable(int channel);

private:
    friend class C_TSingleton<C_TClientSynchItem>;

    C_TClientSynchItem() = default;
    ~C_TClientSynchItem();
};
