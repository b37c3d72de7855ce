#pragma once
#include "i_trtpdatarenderer.h"

#include <QMutex>

// The mixer of the remote users' audio: one client table per user slot. The body is a
// stand-in until the audio engine is built: it mixes nothing; Reset and AddClient are traced,
// and RtpData only counts the packets it is handed.
//
// Threads: RtpData runs on the audio channel's connection thread, the rest on the GUI
// thread; m_mutex guards the count.
class C_TSequencerAudioAdd : public I_TRtpDataRenderer
{
public:
    Q_DISABLE_COPY(C_TSequencerAudioAdd)
    C_TSequencerAudioAdd() = default;
    ~C_TSequencerAudioAdd() override = default;

    // Empties the client tables (a new session).
    void Reset();
    // Makes the client table of a user slot.
    void AddClient(int slot);
    void RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32 arrival) override;
    quint64 GetPacketCount() const;

private:
    mutable QMutex m_mutex;
    quint64 m_packets = 0;  // guarded by m_mutex
};
