#pragma once
#include "c_tsingleton.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The connection to the user's own contact server, a process-wide object that exists while
// the contact room is joined. The body is a stand-in until contacts are built: it opens no
// socket, connect and authenticate answer false, and its calls are
// traced (never the key or the token).
class C_TContactServer
{
public:
    Q_DISABLE_COPY(C_TContactServer)
    // Makes the one connection when none exists and records
    // "C_TContactServer::CreateMyContactServer(<address>,<port>@<port>...)".
    static C_TContactServer* CreateMyContactServer(quint32 address, const QList<quint16>& ports);
    static C_TContactServer* GetInstance();
    static void Delete();

    // 2 lost, 6 authenticated.
    int GetState() const;
    bool CanChangePort() const { return false; }
    // Records; false: no other port.
    bool ChooseAPort();
    void Update();
    void SendPendingMessages();
    void SendMyStatus(int status);

    // Records "C_TContactServer::Configure(<address>,<port>@<port>...,<AES|plain>)".
    void Configure(quint32 address, const QList<quint16>& ports, const QString& key);
    // Records "C_TContactServer::SetMyContact(<nickname>,<id text>)".
    void SetMyContact(const QString& nickname, const QString& idText);
    bool Connect();
    bool Authenticate(const QString& token);
    void StartCheckingIdle(qint64 ms);
    // 1 outside a table, 3 in a table; records "C_TContactServer::SetMode(<mode>)".
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    void Disconnect();

    quint32 GetAddress() const { return m_address; }
    QList<quint16> GetPorts() const { return m_ports; }
    QString GetNickname() const { return m_nickname; }
    quint64 GetMyContactId() const { return m_myContactId; }

private:
    friend class C_TSingleton<C_TContactServer>;

    C_TContactServer() = default;
    ~C_TContactServer();

    int m_state = 0;
    int m_mode = 0;
    quint32 m_address = 0;
    QList<quint16> m_ports;
    QString m_nickname;
    quint64 m_myContactId = 0;
};
