#pragma once
#include "c_tsequencerclientconnect.h"

#include <QByteArray>
#include <QString>


// The client of channel 0, the logical channel: the session handshake, the users, the
// table's start and the server's numbered logical frames, whose messages it delivers
// together and in order so that every participant applies the same changes in the same
// order. Its frame clock (60 ms a frame) is the session time. GUI thread only.
class C_TLogicalSequencerClient : public C_TSequencerClientConnect
{
public:
    static constexpr qint64 kFrameMs = 60;

    explicit C_TLogicalSequencerClient(I_TNetworkServer* network);
    ~C_TLogicalSequencerClient() override;

    // ---- I_TSequencerClient ----
    void ReceiveMessage(S_TMessage* message) override;
    bool IsMedia() override { return false; }
    quint32 GetFrame(qint64& ms) override;
    quint64 GetFrameTime(bool sendStep) override;
    bool UpdateFrame(bool sendStep) override;
    void AskInitTable() override;
    void StartFrameClock() override;
    QString GetClassName() override { return QStringLiteral("C_TLogicalSequencerClient"); }
    // Into the connection's send buffer; false without a connection. The caller keeps it.
    bool TSendMessage(S_TMessage* message) override;

    // A round-trip probe while the table runs, at most one per probe period.
    void SendRtt();

    // Cuts and dispatches the whole messages of buffer; the bytes of an incomplete frame
    // stay in it. frameDelivered tells whether a new logical frame was handed out.
    bool ProcessMessageList(QByteArray& buffer, bool& frameDelivered);
    int GetPendingBytes() const { return m_receiveBuffer.size(); }

private:
    // Handles one message read from the channel; false when the client must stop reading
    // (it was detached, or deleted by a receiver).
    bool Dispatch(S_TMessage* message, bool& frameDelivered);
    void OnFrame(S_TMessage* message, bool& frameDelivered);
    void OnDescription(S_TMessage* message);
    // The creator's table: built or loaded from the save, announced, the session made ready.
    void BuildTable(bool loadTable, quint64 saveId, const QString& folder);

    quint32 m_frame = 0;
    qint64 m_frameArrival = 0;  // monotonic ms
    bool m_clockStarted = false;
    QByteArray m_receiveBuffer;
};
