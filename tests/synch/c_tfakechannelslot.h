#pragma once
#include "c_tfakechannel.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tserversmanagerprobe.h"
#include "tconcretemanagers.h"
#include "tconnectionstatus.h"

#include <memory>

// One channel of the room-server manager served by a fake connection under a real logical
// client: what the item and chat code sends is kept by the connection. Close it before the
// room-server manager goes.
class C_TFakeChannelSlot
{
public:
    explicit C_TFakeChannelSlot(int channel) : m_number(channel) {}
    ~C_TFakeChannelSlot() { Close(); }
    C_TFakeChannelSlot(const C_TFakeChannelSlot&) = delete;
    C_TFakeChannelSlot& operator=(const C_TFakeChannelSlot&) = delete;

    // Puts the connection and its client (made once) in the channel's slots.
    void Open()
    {
        if (!m_client) m_client = std::make_unique<C_TLogicalSequencerClient>(&m_channel);
        m_scope = std::make_unique<C_TScopedChannel>(ConcreteServersManager(), m_number, &m_channel, m_client.get());
    }
    // Opens it as the local user's connection in a table: that user id and slot.
    void OpenAs(quint64 userId, quint8 slot)
    {
        m_channel.SetUserID(userId);
        m_channel.SetUserSlot(slot);
        m_channel.SetStatusValue(TConnectionStatus::kInTable);
        Open();
    }
    // Empties the slots; the client and what was sent stay.
    void Close() { m_scope.reset(); }

    C_TFakeChannel& Channel() { return m_channel; }
    C_TLogicalSequencerClient* Client() const { return m_client.get(); }

private:
    int m_number;
    C_TFakeChannel m_channel;
    std::unique_ptr<C_TLogicalSequencerClient> m_client;
    std::unique_ptr<C_TScopedChannel> m_scope;
};
