#include "c_troomconnector.h"

#include "c_tcalltrace.h"

namespace {
bool g_joinAnswer = true;
std::function<void(C_TRoomConnector*)> g_joinHook;
}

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
    if (g_joinHook) {
        // A copy: the hook may replace itself.
        const std::function<void(C_TRoomConnector*)> hook = g_joinHook;
        hook(this);
    }
    return g_joinAnswer;
}

void C_TRoomConnector::SetJoinAnswer(bool answer)
{
    g_joinAnswer = answer;
}

void C_TRoomConnector::SetJoinHook(std::function<void(C_TRoomConnector*)> hook)
{
    g_joinHook = std::move(hook);
}
