#pragma once
#include "c_tmissingpackets.h"
#include "i_tmultiuserpacketsender.h"
#include "i_tunpacketizer.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <list>

// Keeps the packets that arrived and hands each one to every registered receiver that still
// lacks it; a packet goes when nobody lacks it any more. GetMissing says which range to ask
// for next on the receivers' behalf, never while 100 packets wait.
class C_TResourceStreamer : public I_TUnPacketizer, public I_TMultiUserPacketSender
{
public:
    // Nothing is asked past this many pending packets.
    static constexpr int kMaxPending = 100;

    explicit C_TResourceStreamer(const s_TPacketDescription& description);

    // Checked as the receiver checks; a valid packet is appended to the pending ones (no
    // deduplication).
    bool AddPacket(const S_TResourceData* packet) override;
    // True while packets are pending.
    bool HasData() const override { return !m_pending.empty(); }
    bool GetMissing(quint32& first, quint32& count) override;

    void AddReceiver(quint32 user);
    void RemoveReceiver(quint32 user);

    // A user that is not a receiver lacks nothing.
    bool GetNextPacketFor(s_TResourcePacket& packet, quint32 user) override;
    bool IsCompleteFor(quint32 user) override;

    int GetKind() const override { return kStreamer; }
    s_TPacketDescription GetDescription() const override { return m_description; }
    int GetPacketCount() const override { return m_packetCount; }
    qint64 GetProgressBytes() const override { return 0; }
    bool IsInMemory() const override { return false; }
    QByteArray GetData() override { return m_data; }
    QString GetFileName() const override { return QString(); }
    bool IsValid() override { return false; }
    // The last range reported is forgotten and every receiver lacks every packet again; the
    // pending packets and the state stay.
    void Reset() override;
    int GetState() const override { return m_state; }

    int GetPendingCount() const { return int(m_pending.size()); }
    QList<quint32> GetReceivers() const { return m_receivers; }

private:
    bool Lacks(quint32 user, quint32 index) const;
    bool OtherLacks(quint32 user, quint32 index) const;

    s_TPacketDescription m_description;
    int m_packetCount = 0;
    std::list<s_TResourcePacket> m_pending;
    QList<quint32> m_receivers;
    QHash<quint32, C_TMissingPackets> m_missing;  // per receiver
    quint32 m_lastFirst = 0;                      // the range GetMissing reported last
    quint32 m_lastCount = 0;
    QByteArray m_data;  // no operation fills it
    int m_state = kReady;
};
