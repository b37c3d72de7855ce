/*
 * Stands in for the room that the audio engine sends through. The engine reads its send conditions
 * from settable atomic fields, and each message it sends is unpacked into a plain record. The
 * records collect under a mutex, so a test can read or take them while another thread is still
 * sending.
 */
#pragma once
#include "i_taudioroomlink.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "tmediapayloadheader.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>
#include <vector>

// The engine's room as a test sets it: the send conditions and what was sent, each message
// read back into its header record, payload, session id and counter.
class C_TAudioRoomLinkRecorder final : public I_TAudioRoomLink
{
public:
    struct S_TSent
    {
        S_TRtpHeader m_header;
        bool m_headerRead = false;
        QByteArray m_payload;
        quint64 m_sessionId = 0;
        quint32 m_counter = 0;
    };

    std::atomic<bool> m_canSend{true};
    std::atomic<bool> m_tableRunning{true};
    std::atomic<bool> m_hasSender{true};
    std::atomic<int> m_slot{3};
    std::atomic<quint64> m_sessionId{0x1122334455667788ULL};
    std::atomic<int> m_speakingMarks{0};

    bool CanSend() const override { return m_canSend; }
    // Playing needs both switches, so clearing m_canSend stops playback as well, while clearing
    // m_tableRunning leaves sending possible.
    bool CanPlay() const override { return m_canSend && m_tableRunning; }
    bool HasSender() const override { return m_hasSender; }
    int LocalSlot() const override { return m_slot; }
    quint64 SessionId() const override { return m_sessionId; }
    qint64 RoundTripMs() const override { return 40; }
    double LossPercent() const override { return 0; }
    void MarkLocalSpeaking() override { ++m_speakingMarks; }
    // Takes ownership of the message, which is freed on return, so everything a test may need is
    // copied out first.
    void Send(std::unique_ptr<S_TSoundBuffer> message) override
    {
        S_TSent sent;
        quint32 arrival = 0;
        // The result is stored instead of checked here, so a test can tell an unreadable header
        // from one with default values.
        sent.m_headerRead = ReadMediaPayloadHeader(S_TSoundBuffer::kType, message->m_mediaHeader, sent.m_header, arrival);
        sent.m_payload = QByteArray(message->GetSamples(), message->GetSamplesSize());
        sent.m_sessionId = message->m_sessionId;
        sent.m_counter = message->m_counter;
        // Locked only for the append; the decoding above works on local data.
        QMutexLocker lock(&m_mutex);
        m_sent.push_back(sent);
    }

    std::vector<S_TSent> Sent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sent;
    }
    std::vector<S_TSent> TakeSent()
    {
        QMutexLocker lock(&m_mutex);
        std::vector<S_TSent> out;
        // Swapping empties the list under the same lock, so each message is returned by one call
        // only and none is lost between reading and clearing.
        out.swap(m_sent);
        return out;
    }

private:
    // Mutable so that the const Sent() can lock it.
    mutable QMutex m_mutex;
    std::vector<S_TSent> m_sent;  // guarded by m_mutex
};
