#pragma once
#include "i_tsequencerclient.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class I_TNetworkServer;
class S_TMessage;

// The common base of the channel clients: the session handshake of one channel (admission,
// creating or joining the session, its end) and the end reasons it gives the controller.
// The sending, frame clock and class name belong to each kind; the reading loop is shared,
// what is done with each message belongs to each kind.
//
// Threads: the handlers touch the manager, the controller and the GUI, so they run on the
// GUI thread only. A client that reads in its connection's thread hands its handshake
// messages to PostHandshake, which replays them on the GUI thread in arrival order.
class C_TSequencerClientConnect : public I_TSequencerClient
{
public:
    // The connection is not owned; logical is true for the channel-0 client only.
    C_TSequencerClientConnect(I_TNetworkServer* network, bool logical);
    ~C_TSequencerClientConnect() override;
    C_TSequencerClientConnect(const C_TSequencerClientConnect&) = delete;
    C_TSequencerClientConnect& operator=(const C_TSequencerClientConnect&) = delete;

    void ClearCreator() override;
    void Detach() override;
    void AskInitTable() override;
    void ServerConnect(S_TServerConnect* message) override;
    void SessionCreate(S_TSessionCreate* message) override;
    void SessionConnect(S_TSessionConnect* message) override;
    void SessionDisconnect(S_TSessionDisconnect* message) override;
    void CheckQuit() override;

    // Any thread: a copy of the handshake message (43, 44, 60, 62 or 64) is handled on the
    // GUI thread later, in the order of the calls; dropped when the client is gone by then.
    void PostHandshake(const S_TMessage* message);
    // GUI thread: hands one handshake message to its handler; false for other types.
    bool HandleHandshake(S_TMessage* message);

    I_TNetworkServer* GetConnection() const { return m_network.load(); }
    bool IsLogical() const { return m_logical; }
    bool IsSessionCreator() const { return m_sessionCreator; }
    bool IsTableInitPending() const { return m_tableInitPending; }

    // The end reason and the back end's report text of a SERVER_CONNECT status or a
    // SESSION_CONNECT error (status 4: reason 12, no report text).
    static int EndReasonForStatus(int status, QString* reportText);
    // The same for the reason code of SESSION_DISCONNECT.
    static int EndReasonForDisconnect(quint32 reason, QString* reportText);

protected:
    // Ends the table through the controller: the end reason for the next update step, the
    // loss time cleared, and the disconnection report (its text the reason's) taken once.
    void EndTable(int reason);
    // The connection's round-trip probe, when it is a threaded connection that made one.
    static class C_TRtt* RttOf(I_TNetworkServer* network);
    // How a reading pass ended: all whole messages taken, stopped at rejected bytes, or the
    // client destroyed by a handler (neither it nor its buffer may be touched then).
    enum class ReadEnd { kDone, kRejected, kGone };
    // Appends what the connection holds to buffer and takes every whole message off it: each
    // is logged, a round-trip answer goes to the probe, any other to handle. Ends early when
    // the client is detached or a message is rejected.
    ReadEnd ReadMessages(I_TNetworkServer* network, QByteArray& buffer,
                         const std::function<void(S_TMessage*)>& handle);
    // Holds true until the client is destroyed: a loop that calls out checks it before
    // touching the client again.
    std::shared_ptr<std::atomic<bool>> AliveToken() const { return m_alive; }

    std::atomic<I_TNetworkServer*> m_network;  // not owned; null once detached
    const bool m_logical;
    bool m_sessionCreator = false;
    bool m_tableInitPending = false;

private:
    // Read by queued handshake replays: they run only while it holds true.
    std::shared_ptr<std::atomic<bool>> m_alive;
};
