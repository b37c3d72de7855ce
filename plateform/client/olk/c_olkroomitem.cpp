/*
 * Answers script questions about a room and carries out the actions that need the picture cache,
 * the controller, the back end or the desktop. The actions identify the room by the record held in
 * the item, and Refresh is the only one here that replaces that record. Each outside service is
 * looked up when it is needed.
 */
#include "c_olkroomitem.h"

#include "c_tdeploymentsettings.h"
#include "c_tdesktop.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "tguithread.h"
#include "tlog.h"

#include <QUrl>
#include <limits>

namespace {
// Copies one member of every user, chosen by a member pointer, in record order. Position i
// therefore means the same user in the key, name and picture lists.
template <class F>
C_OLKStringList UserField(const QList<s_TRoomUser>& users, F field)
{
    C_OLKStringList list;
    list.reserve(users.size());
    for (const s_TRoomUser& user : users) list.append(user.*field);
    return list;
}
}  // namespace

C_OLKStringList C_OLKRoomItem::GetSessionUsers()
{
    return UserField(m_info.m_users, &s_TRoomUser::m_userKey);
}

C_OLKStringList C_OLKRoomItem::GetSessionUsersName()
{
    return UserField(m_info.m_users, &s_TRoomUser::m_nickname);
}

C_OLKStringList C_OLKRoomItem::GetSessionUsersAvatar()
{
    return UserField(m_info.m_users, &s_TRoomUser::m_pictureFile);
}

int C_OLKRoomItem::GetSessionUsersCount()
{
    // In 64 bits: a count of INT_MIN from the back end must not wrap.
    const qint64 count = qint64(m_info.m_roomUserCount) - (m_info.m_kind == 1 ? 1 : 0);
    // INT_MIN in a kind-1 room gives -2147483649, which is raised to -2147483648 before narrowing.
    return int(qMax<qint64>(count, std::numeric_limits<int>::min()));
}

QString C_OLKRoomItem::GetResFile()
{
    TASSERT_GUI_THREAD();
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    return cache ? cache->GetRoomFile(m_info.m_roomId) : QString();
}

bool C_OLKRoomItem::Join(const QString& package, const QString& password)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = C_TMain::Get();
    if (!main) {
        TLOG_ERROR(QStringLiteral("C_OLKRoomItem::Join() > no controller"));
        return true;
    }
    main->SetPackageStartText(m_extraText);
    main->SetRoomToJoin(m_info, package, password);
    return true;
}

QString C_OLKRoomItem::CreateLink(const QString& begin, int seconds, const QString& comment)
{
    TASSERT_GUI_THREAD();
    return C_TRoom::CreateRoomLink(m_info.m_roomId, begin, seconds, comment);
}

bool C_OLKRoomItem::OpenAdmin()
{
    TASSERT_GUI_THREAD();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return false;
    QString token;
    // Zero means success. An empty token counts as a failure too, because the address below is
    // built around it.
    if (backEnd->GetTempToken(token) != 0 || token.isEmpty()) return false;
    // The address carries the token: it is never logged.
    const QUrl page(QStringLiteral("https://") + C_TDeploymentSettings::GetWebManagerHost() +
                    QStringLiteral("/authtokeneditroom/") + token + QLatin1Char('/') + m_info.m_roomId);
    C_TDesktop::Get()->OpenUrl(page);
    return true;
}

void C_OLKRoomItem::Refresh()
{
    TASSERT_GUI_THREAD();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    const QString id = m_info.m_roomId;
    // The reply fills a copy: a failed answer must leave the entry whole.
    s_TRoomInfo info = m_info;
    // Starting from a copy also means that fields the reply does not set keep their present
    // values.
    if (backEnd->RoomInfo(id, info) == 0) m_info = info;
}
