#include "c_tloginmanager.h"

#include "c_tplaceholderjournal.h"

void C_TLoginManager::Create()
{
    C_TSingleton<C_TLoginManager>::Create();
}

C_TLoginManager* C_TLoginManager::GetInstance()
{
    return C_TSingleton<C_TLoginManager>::Get();
}

void C_TLoginManager::Delete()
{
    C_TSingleton<C_TLoginManager>::Destroy();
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
