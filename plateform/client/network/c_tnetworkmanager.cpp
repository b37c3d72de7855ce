#include "c_tnetworkmanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "tlog.h"

C_TNetworkManager::C_TNetworkManager(QObject* parent)
    : QObject(parent)
{
}

C_TNetworkManager::~C_TNetworkManager()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::~C_TNetworkManager"));
}

bool C_TNetworkManager::HasFullAccess() const
{
    return C_TArmedAnswers::Answer<bool>("C_TNetworkManager::HasFullAccess",
                                         m_networkOK && m_dnsOK && m_httpOK && m_httpsOK);
}

void C_TNetworkManager::CheckAll()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::CheckAll"));
}

void C_TNetworkManager::ReCheckNow()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::ReCheckNow"));
}

void C_TNetworkManager::ResetOK()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::ResetOK"));
    TLOG1(QStringLiteral("C_TNetworkManager::ResetOK() - stop checking connection"));
    m_networkOK = true;
    m_dnsOK = true;
    m_httpOK = true;
    m_httpsOK = true;
    m_checkOK = true;
    NotifyUI();
}

void C_TNetworkManager::NotifyUI()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::NotifyUI"));
}

void C_TNetworkManager::StartThread()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::StartThread"));
}

void C_TNetworkManager::Stop()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::Stop"));
}

void C_TNetworkManager::DoReCheck()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::DoReCheck"));
}

void C_TNetworkManager::OnlineCheck()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::OnlineCheck"));
}

void C_TNetworkManager::WaitForRecheck()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::WaitForRecheck"));
}
