#include "c_tcontactserver.h"

#include "c_tplaceholderjournal.h"

C_TContactServer* C_TContactServer::GetInstance()
{
    return C_TSingleton<C_TContactServer>::Get();
}

void C_TContactServer::Delete()
{
    C_TSingleton<C_TContactServer>::Destroy();
}

C_TContactServer::~C_TContactServer()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TContactServer::~C_TContactServer"));
}

bool C_TContactServer::ChooseAPort()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TContactServer::ChooseAPort"));
    return false;
}

void C_TContactServer::Update()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TContactServer::Update"));
}

void C_TContactServer::SendPendingMessages()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TContactServer::SendPendingMessages"));
}

void C_TContactServer::SendMyStatus(int status)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TContactServer::SendMyStatus(%1)").arg(status));
}
