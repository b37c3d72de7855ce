#pragma once
#include "i_tmessagesender.h"
#include "i_tserversmanager.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class I_TClient;
class S_TMessage;

// The room-server manager: the session's channels and their sequencers. The body is a
// stand-in until the room-server connections are built: it keeps a copy of every message
// handed to it and records its calls in the placeholder journal.
class C_TProcotolServerManager : public I_TServersManager, public I_TMessageSender
{
public:
    C_TProcotolServerManager() = default;
    ~C_TProcotolServerManager() override;
    C_TProcotolServerManager(const C_TProcotolServerManager&) = delete;
    C_TProcotolServerManager& operator=(const C_TProcotolServerManager&) = delete;

    // Keeps a copy and records "C_TProcotolServerManager::TSendMessage(<type>)"; a null
    // message is refused.
    bool TSendMessage(S_TMessage* message) override;
    // The copies of the messages sent so far, in order; owned by the manager.
    const QList<S_TMessage*>& GetSentMessages() const { return m_sent; }

    // Counted, not journaled: both run in every online step.
    bool Update(bool sendStep);
    bool UpdateSequencers(bool sendStep);
    int GetUpdateCount() const { return m_updateCount; }
    int GetSequencerCount() const { return m_sequencerCount; }

    bool HasLostConnection() const { return m_lostConnection; }
    // Records, clears the lost connection; true.
    bool OnSessionLost();

    // No channel exists here.
    I_TClient* GetNetwork(int channel);
    quint64 GetSessionID() const { return m_sessionId; }
    void SetSessionID(quint64 id) { m_sessionId = id; }
    QString GetSessionText() const { return m_sessionText; }
    bool AreAllInTable() { return false; }
    void SendAckAllTable();
    void Reset();
    void DestroySession();
    void DisconnectAll();

    // Set by tests.
    bool m_lostConnection = false;
    quint64 m_sessionId = 0;
    QString m_sessionText;

private:
    QList<S_TMessage*> m_sent;  // owned
    int m_updateCount = 0;
    int m_sequencerCount = 0;
};
