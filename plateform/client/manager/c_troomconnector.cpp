#include "c_troomconnector.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

C_TRoomConnector::C_TRoomConnector(const s_TRoomInfo& room, const QString& package, const QString& joinText,
                                   const QString& password)
    : m_roomReference(joinText.isEmpty() ? room.m_roomId : joinText)
    , m_room(room)
    , m_package(package)
    , m_joinText(joinText)
    , m_password(password)
{
    TSTANDIN(QStringLiteral("C_TRoomConnector::C_TRoomConnector(%1,%2,%3)").arg(room.m_roomId, package, joinText));
}

C_TRoomConnector::~C_TRoomConnector()
{
    TSTANDIN(QStringLiteral("C_TRoomConnector::~C_TRoomConnector"));
}

C_TRoomConnector* C_TRoomConnector::CreateFromCode(const QString& text)
{
    TSTANDIN(QStringLiteral("C_TRoomConnector::CreateFromCode(%1)").arg(text));
    auto* connector = new C_TRoomConnector();
    connector->m_roomReference = text;
    connector->m_joinText = text;
    return connector;
}

bool C_TRoomConnector::JoinTheRoom(const QString& password)
{
    TSTANDIN(QStringLiteral("C_TRoomConnector::JoinTheRoom"));
    m_lastJoinArgument = password;
    return C_TArmedAnswers::Answer<bool>("C_TRoomConnector::JoinTheRoom", false);
}
