#include "c_troom.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

C_TRoom::~C_TRoom()
{
    TSTANDIN(QStringLiteral("C_TRoom::~C_TRoom"));
}

void C_TRoom::Start()
{
    TSTANDIN(QStringLiteral("C_TRoom::Start"));
}

void C_TRoom::Reset()
{
    TSTANDIN(QStringLiteral("C_TRoom::Reset"));
}

void C_TRoom::CreateSelfUser()
{
    TSTANDIN(QStringLiteral("C_TRoom::CreateSelfUser"));
}

void C_TRoom::UserRights(S_TMessage*)
{
    TSTANDIN(QStringLiteral("C_TRoom::UserRights"));
}

void C_TRoom::OnSessionDescription(S_TSessionDescription*)
{
    TSTANDIN(QStringLiteral("C_TRoom::OnSessionDescription"));
}

void C_TRoom::OnNewUser(S_TNewUserDescription*)
{
    TSTANDIN(QStringLiteral("C_TRoom::OnNewUser"));
}

void C_TRoom::UserInformations(S_TUserInformations*)
{
    TSTANDIN(QStringLiteral("C_TRoom::UserInformations"));
}

int C_TRoom::GetUserCount() const
{
    return C_TArmedAnswers::Answer<int>("C_TRoom::GetUserCount", 0);
}

bool C_TRoom::CountsLocalUser() const
{
    return C_TArmedAnswers::Answer<bool>("C_TRoom::CountsLocalUser", false);
}

quint8 C_TRoom::GetSecrecy() const
{
    return C_TArmedAnswers::Answer<quint8>("C_TRoom::GetSecrecy", 0);
}
