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
    QMutexLocker lock(&m_mutex);
    Destroy();
}

void C_TSequencerAudioAdd::Create()
{
    TLOG1(QStringLiteral("C_TSequencerAudioAdd::~Create() for ") + QString::number(kMaxClients));
    m_maxClients = kMaxClients;
    m_ids = std::make_unique<qint32[]>(size_t(kMaxClients));
    m_buffers = std::make_unique<std::unique_ptr<I_TJitterBuffer>[]>(size_t(kMaxClients));
    std::fill(m_ids.get(), m_ids.get() + kMaxClients, -1);
}

void C_TSequencerAudioAdd::Destroy()
{
    m_buffers.reset();
    m_ids.reset();
    m_maxClients = 0;
}

void C_TSequencerAudioAdd::Reset()
{
    TTRACE(QStringLiteral("C_TSequencerAudioAdd::Reset"));
    QMutexLocker lock(&m_mutex);
    Destroy();
    Create();
}

int C_TSequencerAudioAdd::AddClient(int id)
{
    TTRACE(QStringLiteral("C_TSequencerAudioAdd::AddClient(%1)").arg(id));
    QMutexLocker lock(&m_mutex);
    const QString hex = QString::number(quint32(id), 16);
    for (int i = 0; i < m_maxClients; ++i) {
        if (m_ids[i] == id) {
            TLOG_ERROR(QStringLiteral("C_TSequencerAudioAdd::AddClient() > client already added ID=0x") + hex);
            return 0;
        }
    }
    if (m_maxClients == 0) {
        TLOG_ERROR(QStringLiteral("C_TSequencerAudioAdd::AddClient() > max client is 0"));
        return 0;
    }
    // A negative id would read as a free entry; no slot is negative.
    if (id < 0) return 0;
    int free = -1;
    for (int i = 0; i < m_maxClients && free < 0; ++i) {
        if (m_ids[i] == -1) free = i;
    }
    if (free < 0) return 0;
    TLOG1(QStringLiteral("C_TSequencerAudioAdd::AddClient() > AUDIO ADD client ID=0x") + hex);
    std::unique_ptr<I_TJitterBuffer> buffer = C_TNetEqJitterBuffer::Create();
    if (!buffer) return 0;
    m_buffers[free] = std::move(buffer);
    m_ids[free] = id;
    return 0;
}

void C_TSequencerAudioAdd::RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32)
{
    m_packets.fetch_add(1, std::memory_order_relaxed);
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_maxClients; ++i) {
        if (m_ids[i] != -1 && quint32(m_ids[i]) == header.m_ssrc) {
            // NetEq stamps the arrival with its own clock.
            m_buffers[i]->InsertPacket(header, payload, length);
            return;
        }
    }
}

int C_TSequencerAudioAdd::Mix(webrtc::AudioFrame* frame)
{
    // Runs on the playout thread every 10 ms: no allocation.
    if (!frame) return -1;
    qint32 sum[kFrameSamples] = {};
    uint32_t timestamp = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_maxClients; ++i) {
            if (m_ids[i] < 0 || !m_buffers[i]) continue;
            bool muted = false;
            if (m_buffers[i]->GetAudio(m_clientFrame.get(), &muted) != 0) continue;
            if (!muted) {
                const int n = int(std::min<size_t>(m_clientFrame->samples_per_channel(), size_t(kFrameSamples)));
                const int16_t* data = m_clientFrame->data();
                for (int k = 0; k < n; ++k) sum[k] += data[k];
            }
            if (timestamp == 0) timestamp = m_clientFrame->timestamp_;
        }
    }
    int16_t mixed[kFrameSamples];
    for (int k = 0; k < kFrameSamples; ++k) mixed[k] = int16_t(std::clamp<qint32>(sum[k], -32768, 32767));
    frame->UpdateFrame(timestamp, mixed, kFrameSamples, 48000, webrtc::AudioFrame::kNormalSpeech,
                       webrtc::AudioFrame::kVadActive, 1);
    return 0;
}
