/*
 * Mixes the remote users' audio: RtpData routes each packet by its SSRC to one user's jitter
 * buffer, and Mix draws 10 ms from the buffers and adds them up. The client table is a pair of
 * parallel arrays that AddClient fills and Reset replaces. While there is no table m_maxClients is
 * 0, so packets are dropped, clients are refused and Mix delivers silence.
 */
#include "c_tsequenceraudioadd.h"

#include "c_tcalltrace.h"
#include "c_tneteqjitterbuffer.h"
#include "s_trtpheader.h"
#include "tlog.h"

#include <api/audio/audio_frame.h>

#include <algorithm>

C_TSequencerAudioAdd::C_TSequencerAudioAdd() : m_clientFrame(std::make_unique<webrtc::AudioFrame>()) {}

C_TSequencerAudioAdd::~C_TSequencerAudioAdd()
{
    Destroy();
}

void C_TSequencerAudioAdd::Create()
{
    TLOG1(QStringLiteral("C_TSequencerAudioAdd::~Create() for ") + QString::number(kMaxClients));
    // Made before the lock is taken: Mix waits on it every 10 ms.
    auto ids = std::make_unique<qint32[]>(size_t(kMaxClients));
    auto buffers = std::make_unique<std::unique_ptr<I_TJitterBuffer>[]>(size_t(kMaxClients));
    // The new array holds zeros, and 0 is a valid slot, so each entry must be marked free
    // explicitly.
    std::fill(ids.get(), ids.get() + kMaxClients, -1);
    C_TMutexLocker lock(&m_mutex);
    // The count and both arrays change under one lock, so no loop runs over arrays that are not
    // there. Reset has emptied the table before, so the assignments free no jitter buffers here.
    m_maxClients = kMaxClients;
    m_ids = std::move(ids);
    m_buffers = std::move(buffers);
}

C_TSequencerAudioAdd::Table C_TSequencerAudioAdd::TakeTable()
{
    C_TMutexLocker lock(&m_mutex);
    // The moved-out pointers are null; setting the count to 0 keeps the loops from indexing them.
    Table table{std::move(m_ids), std::move(m_buffers)};
    m_maxClients = 0;
    return table;
}

void C_TSequencerAudioAdd::Destroy()
{
    // Up to 120 jitter buffers go after the lock is released.
    TakeTable();
}

void C_TSequencerAudioAdd::Reset()
{
    TTRACE(QStringLiteral("C_TSequencerAudioAdd::Reset"));
    // The lock is free between the two calls; a Mix that falls in between finds no clients and
    // delivers silence.
    Destroy();
    Create();
}

int C_TSequencerAudioAdd::FreeEntry(int id, bool logged) const
{
    for (int i = 0; i < m_maxClients; ++i) {
        if (m_ids[i] == id) {
            if (logged)
                TLOG_ERROR(QStringLiteral("C_TSequencerAudioAdd::AddClient() > client already added ID=0x") +
                           QString::number(quint32(id), 16));
            return -1;
        }
    }
    if (m_maxClients == 0) {
        if (logged) TLOG_ERROR(QStringLiteral("C_TSequencerAudioAdd::AddClient() > max client is 0"));
        return -1;
    }
    // A negative id would read as a free entry; no slot is negative.
    if (id < 0) return -1;
    for (int i = 0; i < m_maxClients; ++i) {
        if (m_ids[i] == -1) return i;
    }
    return -1;
}

int C_TSequencerAudioAdd::AddClient(int id)
{
    TTRACE(QStringLiteral("C_TSequencerAudioAdd::AddClient(%1)").arg(id));
    {
        C_TMutexLocker lock(&m_mutex);
        // Turns away a refused id before the cost of building a buffer. The caller gets 0 either
        // way, so only the log or GetClients tells a refusal from a success.
        if (FreeEntry(id, true) < 0) return 0;
    }
    TLOG1(QStringLiteral("C_TSequencerAudioAdd::AddClient() > AUDIO ADD client ID=0x") +
          QString::number(quint32(id), 16));
    // NetEq is built outside the lock that Mix takes every 10 ms.
    std::unique_ptr<I_TJitterBuffer> buffer = C_TNetEqJitterBuffer::Create();
    if (!buffer) return 0;
    C_TMutexLocker lock(&m_mutex);
    // The table may have changed meanwhile; an unused buffer goes when this call returns.
    const int free = FreeEntry(id, false);
    if (free < 0) {
        // Unlocks first, so that destroying the unused buffer does not hold up Mix.
        lock.unlock();
        buffer.reset();
        return 0;
    }
    m_buffers[free] = std::move(buffer);
    m_ids[free] = id;
    return 0;
}

std::vector<int> C_TSequencerAudioAdd::GetClients() const
{
    std::vector<int> ids;
    C_TMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_maxClients; ++i) {
        if (m_ids[i] != -1) ids.push_back(m_ids[i]);
    }
    return ids;
}

void C_TSequencerAudioAdd::RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32)
{
    m_packets.fetch_add(1, std::memory_order_relaxed);
    C_TMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_maxClients; ++i) {
        // The test for -1 must stay: cast to unsigned, a free entry would match an SSRC of
        // 0xFFFFFFFF and lead to a null buffer.
        if (m_ids[i] != -1 && quint32(m_ids[i]) == header.m_ssrc) {
            // NetEq stamps the arrival with its own clock.
            m_buffers[i]->InsertPacket(header, payload, length);
            // FreeEntry refuses duplicates, so no later entry can match.
            return;
        }
    }
}

int C_TSequencerAudioAdd::Mix(webrtc::AudioFrame* frame)
{
    // Runs on the playout thread every 10 ms: no allocation.
    if (!frame) return -1;
    // Summed in 32 bits and limited only at the end: 120 clients at full scale reach about 3.9
    // million, far from overflow.
    qint32 sum[kFrameSamples] = {};
    uint32_t timestamp = 0;
    {
        C_TMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_maxClients; ++i) {
            if (m_ids[i] < 0 || !m_buffers[i]) continue;
            bool muted = false;
            // A client whose buffer fails is left out of this frame; the others are still mixed.
            if (m_buffers[i]->GetAudio(m_clientFrame.get(), &muted) != 0) continue;
            if (!muted) {
                // The limit keeps the sum within its array; a shorter frame adds nothing to the
                // remaining samples.
                const int n = int(std::min<size_t>(m_clientFrame->samples_per_channel(), size_t(kFrameSamples)));
                const int16_t* data = m_clientFrame->data();
                for (int k = 0; k < n; ++k) sum[k] += data[k];
            }
            // The mix takes the first nonzero timestamp in entry order, even from a muted client,
            // and stays at 0 when there is none.
            if (timestamp == 0) timestamp = m_clientFrame->timestamp_;
        }
    }
    int16_t mixed[kFrameSamples];
    // Two samples of 30000 and 10000 sum to 40000 and come out as 32767 instead of wrapping to a
    // negative value.
    for (int k = 0; k < kFrameSamples; ++k) mixed[k] = int16_t(std::clamp<qint32>(sum[k], -32768, 32767));
    frame->UpdateFrame(timestamp, mixed, kFrameSamples, 48000, webrtc::AudioFrame::kNormalSpeech,
                       webrtc::AudioFrame::kVadActive, 1);
    return 0;
}
