#include "c_troom.h"

#include "c_tplaceholderjournal.h"

C_TRoom::~C_TRoom()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::~C_TRoom"));
}

void C_TRoom::Start()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::Start"));
}

void C_TRoom::Reset()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::Reset"));
}

void C_TRoom::CreateSelfUser()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::CreateSelfUser"));
}

void C_TRoom::UserRights(S_TMessage*)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::UserRights"));
}

void C_TRoom::OnSessionDescription(S_TSessionDescription*)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::OnSessionDescription"));
}

void C_TRoom::OnNewUser(S_TNewUserDescription*)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::OnNewUser"));
}

void C_TRoom::UserInformations(S_TUserInformations*)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::UserInformations"));
}
