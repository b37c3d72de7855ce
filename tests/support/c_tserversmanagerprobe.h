#pragma once
#include "c_tprocotolservermanager.h"
#include "i_tnetworkserver.h"
#include "i_tsequencerclient.h"

#include <QMutexLocker>

// What tests reach of the room-server manager: a connection and a channel client of the
// test's own in one channel's slots (typically a fake channel and a real logical client).
class C_TServersManagerProbe
{
public:
    // Neither is owned by the manager; Remove must run before either or the manager goes.
    static void Install(C_TProcotolServerManager& manager, int channel, I_TNetworkServer* network,
                        I_TSequencerClient* client)
    {
        C_TMutexLocker lock(&manager.m_channelMutex);
        manager.m_network[channel] = network;
        manager.m_sequencers[channel] = client;
    }
    static void Remove(C_TProcotolServerManager& manager, int channel) { Install(manager, channel, nullptr, nullptr); }
    // The session description's user count without a description, as the regulation and
    // the media senders read it.
    static void SetConnectedUsers(C_TProcotolServerManager& manager, qint32 users) { manager.m_connectedUsers = users; }
    // A loss being handled, as OnSessionLost marks it, for the update step to find; the
    // handling clears it.
    static void MarkConnectionLost(C_TProcotolServerManager& manager) { manager.m_lostConnection = true; }
};

// One channel's slots filled for one scope, emptied again at its end.
class C_TScopedChannel
{
public:
    C_TScopedChannel(C_TProcotolServerManager* manager, int channel, I_TNetworkServer* network, I_TSequencerClient* client)
        : m_manager(manager), m_channel(channel)
    {
        if (m_manager) C_TServersManagerProbe::Install(*m_manager, channel, network, client);
    }
    ~C_TScopedChannel()
    {
        if (m_manager) C_TServersManagerProbe::Remove(*m_manager, m_channel);
    }
    C_TScopedChannel(const C_TScopedChannel&) = delete;
    C_TScopedChannel& operator=(const C_TScopedChannel&) = delete;

private:
    C_TProcotolServerManager* m_manager;
    int m_channel;
};
