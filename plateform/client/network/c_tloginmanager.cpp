#include "c_tloginmanager.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TLoginManager* g_loginManager = nullptr;
}

void C_TLoginManager::Create()
{
    if (!g_loginManager) g_loginManager = new C_TLoginManager();
}

C_TLoginManager* C_TLoginManager::GetInstance()
{
    return g_loginManager;
}

void C_TLoginManager::Delete()
{
    C_TLoginManager* manager = g_loginManager;
    g_loginManager = nullptr;
    delete manager;
}

C_TLoginManager::~C_TLoginManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLoginManager::~C_TLoginManager"));
}

void C_TLoginManager::RequestLogin(const QString& login, const QString&)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLoginManager::RequestLogin(%1)").arg(login));
}

void C_TLoginManager::AutoLogin()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLoginManager::AutoLogin"));
}

void C_TLoginManager::Logout()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLoginManager::Logout"));
}

void C_TLoginManager::CancelLogin()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLoginManager::CancelLogin"));
}
