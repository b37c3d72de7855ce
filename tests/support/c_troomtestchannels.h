#pragma once
// The room-server channels for room and session tests, without sockets: per channel a fake
// connection (which carries the local identity on channel 0) and a channel client that
// keeps a copy of every message handed to it and answers a frame time the test sets.
#include "../synch/c_tfakechannel.h"
#include "c_tprocotolservermanager.h"
#include "c_tserversmanagerprobe.h"
#include "i_tsequencerclient.h"
#include "s_tmessage.h"
#include "tchannels.h"

#include <QList>

#include <memory>

class C_TRecordingRoomSequencer final : public I_TSequencerClient
{
public:
    ~C_TRecordingRoomSequencer() override { qDeleteAll(m_sent); }
    void ReceiveMessage(S_TMessage*) override {}
    bool TSendMessage(S_TMessage* message) override
    {
        if (message) m_sent << S_TMessage::Clone(message);
        return true;
    }
    bool IsMedia() override { return false; }
    quint32 GetFrame(qint64& ms) override
    {
        ms = 0;
        return 0;
    }
    quint64 GetFrameTime(bool) override { return m_frameTimeMs; }
    bool UpdateFrame(bool) override { return true; }
    void ClearCreator() override {}
    void Detach() override {}
    void AskInitTable() override {}
    void StartFrameClock() override {}
    void ServerConnect(S_TServerConnect*) override {}
    void SessionCreate(S_TSessionCreate*) override {}
    void SessionConnect(S_TSessionConnect*) override {}
    void SessionDisconnect(S_TSessionDisconnect*) override {}
    void CheckQuit() override {}
    QString GetClassName() override { return QStringLiteral("C_TRecordingRoomSequencer"); }

    // The copies of one type, in order.
    QList<S_TMessage*> Sent(quint16 type) const
    {
        QList<S_TMessage*> out;
        for (S_TMessage* m : m_sent)
            if (m->GetType() == type) out << m;
        return out;
    }
    void Clear()
    {
        qDeleteAll(m_sent);
        m_sent.clear();
    }

    QList<S_TMessage*> m_sent;  // owned copies
    quint64 m_frameTimeMs = 0;
};

// Channels 0, 1, 2 and 4 filled for one scope; the local user is the given id and slot.
class C_TRoomTestChannels
{
public:
    static constexpr int kChannels[] = {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile};

    C_TRoomTestChannels(C_TProcotolServerManager* manager, quint64 localId, quint8 localSlot) : m_manager(manager)
    {
        for (int c : kChannels) {
            m_networks[c] = std::make_unique<C_TFakeChannel>();
            m_networks[c]->SetUserID(localId);
            m_networks[c]->SetUserSlot(localSlot);
            m_sequencers[c] = std::make_unique<C_TRecordingRoomSequencer>();
            C_TServersManagerProbe::Install(*manager, c, m_networks[c].get(), m_sequencers[c].get());
        }
    }
    ~C_TRoomTestChannels()
    {
        for (int c : kChannels) C_TServersManagerProbe::Remove(*m_manager, c);
    }
    C_TRoomTestChannels(const C_TRoomTestChannels&) = delete;
    C_TRoomTestChannels& operator=(const C_TRoomTestChannels&) = delete;

    C_TRecordingRoomSequencer* Sequencer(int channel) const { return m_sequencers[channel].get(); }
    C_TFakeChannel* Network(int channel) const { return m_networks[channel].get(); }
    // The channels that were handed a message of that type, in channel order.
    QList<int> ChannelsWith(quint16 type) const
    {
        QList<int> out;
        for (int c : kChannels)
            if (!m_sequencers[c]->Sent(type).isEmpty()) out << c;
        return out;
    }
    void Clear()
    {
        for (int c : kChannels) m_sequencers[c]->Clear();
    }

private:
    C_TProcotolServerManager* m_manager;
    std::unique_ptr<C_TFakeChannel> m_networks[TChannel::kCount];
    std::unique_ptr<C_TRecordingRoomSequencer> m_sequencers[TChannel::kCount];
};
