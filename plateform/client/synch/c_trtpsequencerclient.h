#pragma once
#include "c_tsequencerclientconnect.h"

#include <QByteArray>

#include <atomic>

// The client of a media channel (1 audio, 2 video) in its first form: it takes part in the
// session handshake and sends every message by TCP. Media and link-statistics messages are
// dropped; UDP and the keep-alive come with the media path.
//
// Threads: the connection calls UpdateFrame from its own thread when data arrive; the
// reading and every handler then run on the GUI thread (one queued pass at a time).
class C_TRTPSequencerClient : public C_TSequencerClientConnect
{
public:
    // kind: 1 audio, 3 video; mediaType: 170 or 180.
    C_TRTPSequencerClient(I_TNetworkServer* network, qint32 kind, quint16 mediaType);
    ~C_TRTPSequencerClient() override;

    void ReceiveMessage(S_TMessage* message) override;
    bool IsMedia() override { return true; }
    quint32 GetFrame(qint64& ms) override;
    quint64 GetFrameTime(bool sendStep) override;
    // Any thread: the reading is done by a pass on the GUI thread.
    bool UpdateFrame(bool sendStep) override;
    void ClearCreator() override {}
    void Detach() override;
    void AskInitTable() override {}
    void StartFrameClock() override;
    QString GetClassName() override { return QStringLiteral("C_TRTPSequencerClient"); }
    bool TSendMessage(S_TMessage* message) override;

    qint32 GetKind() const { return m_kind; }
    quint16 GetMediaType() const { return m_mediaType; }
    // GUI thread: reads and handles what the connection received.
    void ProcessReceived();

private:
    const qint32 m_kind;
    const quint16 m_mediaType;
    std::atomic<qint64> m_frameArrival{0};  // monotonic ms
    std::atomic<bool> m_clockStarted{false};
    std::atomic<bool> m_passQueued{false};
    QByteArray m_receiveBuffer;  // GUI thread only
};
