#pragma once
#include "tslot.h"
#include "i_trtpdatarenderer.h"

#include "c_tmutexlocker.h"

#include <atomic>
#include <memory>
#include <vector>

namespace webrtc {
class AudioFrame;
}
class I_TJitterBuffer;

// The mixer of the remote users' audio: one jitter buffer per remote user, found by the
// SSRC of its packets (the sender's slot), summed into one 48-kHz mono frame of 10 ms.
//
// Threads: RtpData runs on the audio channel's connection thread, Mix on the playout thread,
// Reset and AddClient on the GUI thread. m_mutex guards the client table for each call's whole
// run, so no jitter buffer goes while another thread uses it; jitter buffers are made and
// destroyed outside it, so Mix never waits on NetEq's construction or destruction.
class C_TSequencerAudioAdd : public I_TRtpDataRenderer
{
public:
    static constexpr int kMaxClients = TSlot::kCount;
    // Samples of one mixed frame: 10 ms at 48 kHz, mono.
    static constexpr int kFrameSamples = 480;

    Q_DISABLE_COPY(C_TSequencerAudioAdd)
    C_TSequencerAudioAdd();
    ~C_TSequencerAudioAdd() override;

    // Destroy, then Create: an empty table of 120 entries (before each session).
    void Reset();
    // Gives the id (a user slot) a jitter buffer of its own; returns 0.
    int AddClient(int id);
    void RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32 arrival) override;
    // 10 ms of every client's audio summed, saturated, into the frame; -1 without a frame.
    int Mix(webrtc::AudioFrame* frame);

    // The ids that have an entry, in entry order.
    std::vector<int> GetClients() const;
    // Packets handed to RtpData, matched or not.
    quint64 GetPacketCount() const { return m_packets.load(); }

private:
    struct Table
    {
        std::unique_ptr<qint32[]> m_ids;
        std::unique_ptr<std::unique_ptr<I_TJitterBuffer>[]> m_buffers;
    };
    void Create();
    void Destroy();
    // The table, taken out under the lock; the caller destroys it outside.
    Table TakeTable() TEXCLUDES(m_mutex);
    // The free entry for id, or -1 (a duplicate, no table, a full table).
    int FreeEntry(int id, bool logged) const TREQUIRES(m_mutex);

    mutable C_TMutex m_mutex;
    qint32 m_maxClients TGUARDED_BY(m_mutex) = 0;
    std::unique_ptr<qint32[]> m_ids TGUARDED_BY(m_mutex);  // -1 marks a free entry
    std::unique_ptr<std::unique_ptr<I_TJitterBuffer>[]> m_buffers TGUARDED_BY(m_mutex);  // entry i of m_ids
    std::unique_ptr<webrtc::AudioFrame> m_clientFrame TGUARDED_BY(m_mutex);  // Mix's work frame
    std::atomic<quint64> m_packets{0};
};
