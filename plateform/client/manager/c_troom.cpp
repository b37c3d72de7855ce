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

void C_TRoom::SendVideoReceive(bool on)
{
    TSTANDIN(QStringLiteral("C_TRoom::SendVideoReceive(%1)").arg(C_TCallTrace::Bool(on)));
}

void C_TRoom::SetInfo(const s_TRoomInfo& info, const QString& extraText)
{
    TSTANDIN(QStringLiteral("C_TRoom::SetInfo(%1,%2)").arg(info.m_roomId, extraText));
    m_roomInfo = info;
}

void C_TRoom::SetKey(const QString& key)
{
    TSTANDIN(QStringLiteral("C_TRoom::SetKey(%1)").arg(key));
}

void C_TRoom::MarkSpeaker(quint64 userId)
{
    TSTANDIN(QStringLiteral("C_TRoom::MarkSpeaker(%1)").arg(userId, 0, 16));
}

void C_TRoom::ClearStaleSpeakers()
{
    TSTANDIN(QStringLiteral("C_TRoom::ClearStaleSpeakers"));
}
