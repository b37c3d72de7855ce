#pragma once
// The local user as the item code reads it: user id and slot in channel 0's identity record,
// reached through the room-server manager. Channel 0 is opened in unplugged mode, so no
// socket is made; the manager goes away with the scope.
#include "../network/c_trecordingconnectionhost.h"
#include "c_tprocotolservermanager.h"
#include "i_tnetworkserver.h"
#include "i_tserversmanager.h"
#include "tchannels.h"
#include "tconcretemanagers.h"

#include <gtest/gtest.h>

class C_TLocalIdentity
{
public:
    C_TLocalIdentity(quint64 userId, quint8 slot)
    {
        m_host.m_unplugged = true;
        I_TServersManager::Create();
        C_TProcotolServerManager* servers = ConcreteServersManager();
        servers->SetServerConfig(TChannel::kLogical, QStringLiteral("127.0.0.1"), {1});
        EXPECT_TRUE(servers->ConnectAll(true));
        Set(userId, slot);
    }
    ~C_TLocalIdentity()
    {
        if (C_TProcotolServerManager* servers = ConcreteServersManager()) servers->DisconnectAll();
        I_TServersManager::Delete();
    }
    C_TLocalIdentity(const C_TLocalIdentity&) = delete;
    C_TLocalIdentity& operator=(const C_TLocalIdentity&) = delete;

    void Set(quint64 userId, quint8 slot)
    {
        I_TNetworkServer* channel = I_TServersManager::Get()->GetNetwork(TChannel::kLogical);
        ASSERT_NE(channel, nullptr);
        channel->SetUserID(userId);
        channel->SetUserSlot(slot);
    }

private:
    C_TRecordingConnectionHost m_host;
};
