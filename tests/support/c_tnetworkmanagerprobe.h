#pragma once
// What tests set of the network manager: its four access flags, as the network thread's
// checks leave them.
#include "c_tnetworkmanager.h"

class C_TNetworkManagerProbe
{
public:
    static void SetAccessFlags(C_TNetworkManager& manager, bool interfaceFound, bool access2, bool httpsReachable,
                               bool access4)
    {
        manager.m_interfaceFound = interfaceFound;
        manager.m_access2 = access2;
        manager.m_httpsReachable = httpsReachable;
        manager.m_access4 = access4;
    }
};
