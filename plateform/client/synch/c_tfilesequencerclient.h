#pragma once
#include "c_tsequencerclientconnect.h"

#include <QByteArray>

// The client of channel 4, the file channel: resource and texture transfers. It reads the
// channel every tick, runs the session handshake and hands every other message to the
// message emitter. No frames: its frame time is the time since its clock started.
// GUI thread only.
class C_TFileSequencerClient : public C_TSequencerClientConnect
{
public:
    explicit C_TFileSequencerClient(I_TNetworkServer* network);
    ~C_TFileSequencerClient() override;

    void ReceiveMessage(S_TMessage* message) override;
    bool IsMedia() override { return false; }
    quint32 GetFrame(qint64& ms) override;
    quint64 GetFrameTime(bool sendStep) override;
    bool UpdateFrame(bool sendStep) override;
    void ClearCreator() override {}
    void AskInitTable() override {}
    void StartFrameClock() override;
    QString GetClassName() override { return QStringLiteral("C_TFileSequencerClient"); }
    bool TSendMessage(S_TMessage* message) override;

    void SendRtt();
    int GetPendingBytes() const { return m_receiveBuffer.size(); }

private:
    quint32 m_frame = 0;        // never changes: the file channel has no frames
    qint64 m_frameArrival = 0;  // monotonic ms
    bool m_clockStarted = false;
    QByteArray m_receiveBuffer;
};
