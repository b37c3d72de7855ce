#pragma once
#include "c_tthreadednetworkclienttcp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class C_TNetworkState;
class S_TMessage;

// The signed-in user's one connection to the contact server: presence, friendship notices
// and private chat lines, in the room-server frame format on a TCP connection of its own
// (kind 5). The socket lives in the base's connection thread; everything here runs on the GUI
// thread, from the core tick.
class C_TContactServer : public C_TThreadedNetworkClientTCP
{
    Q_OBJECT
public:
    // Made by CreateMyContactServer; released by Release.
    explicit C_TContactServer(const QString& address);
    ~C_TContactServer() override;

    // The one connection: made, configured with the contact key the back end gave and
    // started when none exists, else the existing one unchanged.
    static C_TContactServer* CreateMyContactServer(const QString& address, quint32 ipv4, const QList<quint16>& ports);
    // Null when there is none.
    static C_TContactServer* GetInstance();
    // Clears the global pointer at once and deletes the connection from the event loop, so
    // no step still running on it is left with a freed object; immediate at shutdown.
    static void Release(bool immediate);

    // Kind 5 and the key (hexadecimal text; empty: the program's own scrambler).
    void Configure(quint32 ipv4, const QList<quint16>& ports, const QString& key);
    using C_TThreadedNetworkClientTCP::Configure;
    // Keeps the nick; a non-empty idText sets the own id (and the frames' sender): sixteen
    // characters or fewer read as they stand, more give the first 8 and the last 8; text that
    // is not a number gives 0.
    void SetMyContact(const QString& nick, const QString& idText);
    // "serverContact#" + the own address.
    QString GetKindName() override;
    // Gives the network state (the controller's when none is named) this connection's entry
    // ("a.b.c.d:port", connected or not).
    void ReportNetworkStatus(C_TNetworkState* state = nullptr);

    // Queued; each returns at once.
    void SendMyStatus(int status);
    void SendContactMessage(const QList<quint64>& members, qint64 chatId, quint64 ownerId, quint8 action,
                            const QString& text);
    // Takes the message; it leaves in queue order.
    void QueueMessage(S_TMessage* message);

    // Per tick: reads and dispatches what arrived, then sends the probe and at most one
    // queued message.
    void Update();
    void SendPendingMessages();

    QString GetOwnAddress() const { return m_ownAddress; }
    // The presence the contact book gives for the own id.
    int GetMode() const { return m_ownStatus; }
    void SetMode(int status) { m_ownStatus = status; }
    QString GetNickname() const { return m_ownNick; }
    quint64 GetMyContactId() const { return m_ownContactId; }
    int GetPendingCount() const { return m_pending.size() + (m_inFlight ? 1 : 0); }
    int GetReceiveBufferSize() const { return m_receiveBuffer.size(); }

private:
    void Dispatch(S_TMessage* message);
    void ServerConnect(S_TMessage* message);
    void ContactStatus(S_TMessage* message);
    void OnAddContact(S_TMessage* message);
    void OnRemoveContact(S_TMessage* message);
    void OnContactMessage(S_TMessage* message);

    QString m_ownAddress;
    int m_ownStatus = 2;
    QString m_ownNick;
    quint64 m_ownContactId = 0;
    QList<S_TMessage*> m_pending;  // owned, oldest first
    std::unique_ptr<S_TMessage> m_inFlight;
    // The message in flight is in the base's send buffer: only SendAll is left to do.
    bool m_inFlightWritten = false;
    // The bytes of a frame not complete at the end of a tick wait for the next tick's.
    QByteArray m_receiveBuffer;
    qint64 m_connectedAt = 0;  // the connection the buffer's bytes came from
};
