#include "c_tcontactserver.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

#include <QHostAddress>
#include <QStringList>

namespace {
constexpr int kAuthenticated = 6;
constexpr int kConnected = 3;

QString PortsText(const QList<quint16>& ports)
{
    QStringList texts;
    for (quint16 port : ports) texts << QString::number(port);
    return texts.join(QLatin1Char('@'));
}
}

C_TContactServer* C_TContactServer::CreateMyContactServer(quint32 address, const QList<quint16>& ports)
{
    TSTANDIN(QStringLiteral("C_TContactServer::CreateMyContactServer(%1,%2)")
                 .arg(QHostAddress(address).toString(), PortsText(ports)));
    C_TContactServer* server = C_TSingleton<C_TContactServer>::Create();
    server->m_address = address;
    server->m_ports = ports;
    return server;
}

C_TContactServer* C_TContactServer::GetInstance()
{
    return C_TSingleton<C_TContactServer>::Get();
}

void C_TContactServer::Delete()
{
    C_TSingleton<C_TContactServer>::Destroy();
}

int C_TContactServer::GetState() const
{
    return C_TArmedAnswers::Answer<int>("C_TContactServer::GetState", m_state);
}

C_TContactServer::~C_TContactServer()
{
    TSTANDIN(QStringLiteral("C_TContactServer::~C_TContactServer"));
}

bool C_TContactServer::ChooseAPort()
{
    TSTANDIN(QStringLiteral("C_TContactServer::ChooseAPort"));
    return false;
}

void C_TContactServer::Update()
{
    TSTANDIN(QStringLiteral("C_TContactServer::Update"));
}

void C_TContactServer::SendPendingMessages()
{
    TSTANDIN(QStringLiteral("C_TContactServer::SendPendingMessages"));
}

void C_TContactServer::SendMyStatus(int status)
{
    TSTANDIN(QStringLiteral("C_TContactServer::SendMyStatus(%1)").arg(status));
}

void C_TContactServer::Configure(quint32 address, const QList<quint16>& ports, const QString& key)
{
    TSTANDIN(QStringLiteral("C_TContactServer::Configure(%1,%2,%3)")
                 .arg(QHostAddress(address).toString(), PortsText(ports),
                      key.isEmpty() ? QStringLiteral("plain") : QStringLiteral("AES")));
    m_address = address;
    m_ports = ports;
}

void C_TContactServer::SetMyContact(const QString& nickname, const QString& idText)
{
    TSTANDIN(QStringLiteral("C_TContactServer::SetMyContact(%1,%2)").arg(nickname, idText));
    m_nickname = nickname;
    if (idText.isEmpty()) return;
    // The first and the last 8 characters, read as one hexadecimal number.
    bool ok = false;
    const quint64 id = (idText.left(8) + idText.right(8)).toULongLong(&ok, 16);
    m_myContactId = ok ? id : 0;
}

bool C_TContactServer::Connect()
{
    TSTANDIN(QStringLiteral("C_TContactServer::Connect"));
    const bool connected = C_TArmedAnswers::Answer<bool>("C_TContactServer::Connect", false);
    if (connected) m_state = kConnected;
    return connected;
}

bool C_TContactServer::Authenticate(const QString&)
{
    TSTANDIN(QStringLiteral("C_TContactServer::Authenticate"));
    const bool authenticated = C_TArmedAnswers::Answer<bool>("C_TContactServer::Authenticate", false);
    if (authenticated) m_state = kAuthenticated;
    return authenticated;
}

void C_TContactServer::StartCheckingIdle(qint64 ms)
{
    TSTANDIN(QStringLiteral("C_TContactServer::StartCheckingIdle(%1)").arg(ms));
}

void C_TContactServer::SetMode(int mode)
{
    TSTANDIN(QStringLiteral("C_TContactServer::SetMode(%1)").arg(mode));
    m_mode = mode;
}

void C_TContactServer::Disconnect()
{
    TSTANDIN(QStringLiteral("C_TContactServer::Disconnect"));
    m_state = 0;
}
