// The session, meeting and web globals: the saved meetings of the window, the account, the
// meetings and public rooms of the back end, the table chat, web pages and package files,
// and a few facts about the running application. Each body runs after the shared frame
// (debug line, count test) of c_tluabridge_globals.cpp. The back-end requests wait for their
// answer, as the client's operations do, except the password reset.
// No Lua API call used here raises for bad input, so no C++ local is skipped by an error.
#include "c_tclock.h"
#include "c_tdataholder.h"
#include "c_tdesktop.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_troom.h"
#include "c_ttablechatmanager.h"
#include "i_tpackagemanager.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "tscriptglobals.h"
#include "tversion.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QUrl>

#include <lua.hpp>

#include <cmath>

namespace SessionGlobals {
// The result code of the back-end client when it cannot be reached at all.
constexpr int kNoConnection = 666;
// TCreateMeeting's code for a code that the filter empties.
constexpr int kEmptyMeetingCode = 201;
// What TGetOS answers: downloaded packages compare it.
const char kOperatingSystem[] = "WIN";
// Between the package name and the protocol version in TGetAppInfo's text.
const char kAppInfoSeparator[] = " Protocole ";

C_TPackage* CurrentPackage()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    return packages ? packages->GetCurrentPackage() : nullptr;
}

// The four saved-meeting globals: one message to the window, none without one.
int SendMeetingMessage(qint32 code, qint64 value, const QString& text)
{
    C_TMain* main = C_TMain::Get();
    if (main && main->GetGUI()) main->SendToGUI(code, value, text);
    return 0;
}

// The current room's id as the back end numbers it, in lower-case hexadecimal.
QString RoomIdText()
{
    C_TMain* main = C_TMain::Get();
    const C_TRoom* room = main ? main->GetRoom() : nullptr;
    return QString::number(quint64(room ? room->GetRoomId() : 0), 16);
}

void PutInClipboard(const QString& text)
{
    // The clipboard needs the GUI application; a bare core has none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}
}  // namespace SessionGlobals

using namespace SessionGlobals;

QString C_TLUABridge::FilterMeetingCode(const QString& code)
{
    QString filtered;
    filtered.reserve(code.size());
    for (const QChar c : code) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || u == '-' || u == '.' || u == '_')
            filtered.append(c);
        else if (u >= 'A' && u <= 'Z')
            // Meeting codes are lower case, as the window makes typed codes.
            filtered.append(QChar(u - 'A' + 'a'));
        else
            return QString();
    }
    return filtered;
}

// ---- saved meetings ------------------------------------------------------------------------

// [] -> []
int C_TLUABridge::TLoadCustomMeeting(lua_State*)
{
    return SendMeetingMessage(TGuiMessage::CORE_LOAD_CUSTOM_MEETING, 0, QString());
}

// [save id] -> []
int C_TLUABridge::TLoadMeeting(lua_State* L)
{
    return SendMeetingMessage(TGuiMessage::CORE_LOAD_MEETING, LuaGetInt(L, 1), QString());
}

// [save id, name] -> []
int C_TLUABridge::TRenameMeeting(lua_State* L)
{
    const qint32 id = LuaGetInt(L, 1);
    return SendMeetingMessage(TGuiMessage::CORE_RENAME_MEETING, id, LuaGetString(L, 2));
}

// [save id] -> []
int C_TLUABridge::TDeleteMeeting(lua_State* L)
{
    return SendMeetingMessage(TGuiMessage::CORE_DELETE_MEETING, LuaGetInt(L, 1), QString());
}

// ---- account -------------------------------------------------------------------------------

// [] -> [whether the back-end client holds a token]
int C_TLUABridge::TIsLogged(lua_State* L)
{
    const C_TNoluBE* backEnd = C_TNoluBE::Get();
    lua_pushboolean(L, backEnd && !backEnd->GetAuthToken().isEmpty());
    return 1;
}

// [e-mail] -> [result code]
int C_TLUABridge::TResetPassword(lua_State* L)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const int code = backEnd ? backEnd->ResetPassword(LuaGetString(L, 1)) : kNoConnection;
    lua_pushinteger(L, code);
    return 1;
}

// [destination, e-mail kind, message] -> [result code]
int C_TLUABridge::TSendEmail(lua_State* L)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    int code = kNoConnection;
    if (backEnd) code = backEnd->SendEmail(LuaGetString(L, 1), LuaGetString(L, 2), LuaGetString(L, 3));
    lua_pushinteger(L, code);
    return 1;
}

// ---- meetings ------------------------------------------------------------------------------

// [code] -> [package key, guests, result code]
int C_TLUABridge::TGetMeetingInfo(lua_State* L)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    QString key;
    qint32 guests = 0;
    int code = kNoConnection;
    if (backEnd) {
        // An empty filtered code is still asked for: the back end answers it as unknown.
        code = backEnd->GetMeetingInfo(FilterMeetingCode(LuaGetString(L, 1)));
        key = backEnd->GetMeetingPackageKey();
        guests = backEnd->GetNumberOfGuests();
    }
    LuaPushString(L, key);
    lua_pushinteger(L, guests);
    lua_pushinteger(L, code);
    return 3;
}

// [package key, code, start (s since 1970 UTC, 0: now), duration, text, ...] -> [room id, result code]
int C_TLUABridge::TCreateMeeting(lua_State* L)
{
    if (!CurrentPackage()) {
        TLOG_ERROR(QStringLiteral("TCreateMeeting() > no current package"));
        return 0;
    }
    const QString packageKey = LuaGetString(L, 1);
    const QString code = FilterMeetingCode(LuaGetString(L, 2));
    const quint32 startSeconds = LuaGetItemNumber(L, 3);
    const quint32 duration = LuaGetItemNumber(L, 4);

    int result = kEmptyMeetingCode;
    if (!code.isEmpty()) {
        // The instant, in local time as the client's other meeting requests give it.
        const QDateTime start = startSeconds == 0 ? QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs())
                                                  : QDateTime::fromSecsSinceEpoch(qint64(startSeconds));
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        result = backEnd ? backEnd->CreateMeeting(code, packageKey, start, duration, QString(), QString()) : kNoConnection;
    }
    const QString roomId = RoomIdText();
    if (result == 0) PutInClipboard(roomId);
    LuaPushString(L, roomId);
    lua_pushinteger(L, result);
    return 2;
}

// [package key] -> [meeting code]
int C_TLUABridge::TCreateMyPrivateRoom(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    LuaPushString(L, main ? main->CreateMyPrivateRoom(LuaGetString(L, 1)) : QString());
    return 1;
}

// [package key] -> [code, ...] one per listed meeting
int C_TLUABridge::TGetActiveMeetings(lua_State* L)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return 0;
    // A request that fails may leave an older list in place: nothing is shown then.
    if (backEnd->ListMeetings(LuaGetString(L, 1)) != 0) return 0;
    const QList<s_TRoomInfo> meetings = backEnd->GetActiveMeetings();
    if (meetings.isEmpty() || !lua_checkstack(L, meetings.size())) return 0;
    for (const s_TRoomInfo& meeting : meetings) LuaPushString(L, meeting.m_meetingCode);
    return meetings.size();
}

// [] -> [JSON text of the public rooms]
int C_TLUABridge::TGetPublicRooms(lua_State* L)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    C_TMain* main = C_TMain::Get();
    // The text of the last good answer stays when this one fails.
    if (backEnd && !(main && main->IsUnpluggedMode())) backEnd->ListDomainRooms();
    LuaPushString(L, backEnd ? backEnd->GetDomainText() : QString());
    return 1;
}

// [] -> []
int C_TLUABridge::TDisconnect(lua_State*)
{
    if (C_TMain* main = C_TMain::Get()) main->DisconnectAll();
    return 0;
}

// ---- web and files -------------------------------------------------------------------------

// [url] -> []
int C_TLUABridge::TSetWebViewUrl(lua_State* L)
{
    // No web view exists to take it.
    LuaGetString(L, 1);
    return 0;
}

// [flag] -> []
int C_TLUABridge::TShowWebView(lua_State* L)
{
    lua_toboolean(L, 1);
    return 0;
}

// [url] -> []
int C_TLUABridge::TOpenUrl(lua_State* L)
{
    const QString text = LuaGetString(L, 1);
    // Compared with case: "HTTP://" is not opened.
    if (!text.startsWith(QLatin1String("http")) && !text.startsWith(QLatin1String("mailto")) &&
        !text.startsWith(QLatin1String("www")))
        return 0;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isEmpty()) C_TDesktop::Get()->OpenUrl(url);
    return 0;
}

// [url] -> [whether it parses as a valid URL]
int C_TLUABridge::TCheckUrl(lua_State* L)
{
    const QString text = LuaGetString(L, 1);
    lua_pushboolean(L, !text.isEmpty() && QUrl(text, QUrl::TolerantMode).isValid());
    return 1;
}

// [path relative to the package's resources] -> []
int C_TLUABridge::TOpenFile(lua_State* L)
{
    const QString path = LuaGetString(L, 1);
    if (path.contains(QLatin1String(".."))) {
        TLOG_ERROR(QStringLiteral("TOpenFile forbiden outside package path :") + path);
        return 0;
    }
    // No text, or one with a NUL, names no file: the package's own folder is not handed out
    // instead, nor a name the system would cut short.
    if (path.isEmpty() || path.contains(QChar(0))) {
        TLOG_WARNING(QStringLiteral("TOpenFile() > invalid path"));
        return 0;
    }
    const C_TPackage* package = CurrentPackage();
    const QString name = package ? package->GetInternalName() : QString();
    const C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return 0;
    C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(paths->GetPackageResourcePath(name) + path));
    return 0;
}

// ---- table chat ----------------------------------------------------------------------------

// [text, unused] -> []
int C_TLUABridge::TTSendMessage(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    C_TTableChatManager* chat = main ? main->GetTableChatManager() : nullptr;
    if (chat) chat->SendChatMessage(C_TRoom::GetCurrentZone(), LuaGetString(L, 1));
    return 0;
}

// [] -> [sender, text, ...] two per received message
int C_TLUABridge::TGetLastMessages(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    C_TTableChatManager* chat = main ? main->GetTableChatManager() : nullptr;
    if (!chat) return 0;
    const QStringList messages = chat->TakeMessages();
    if (messages.isEmpty() || !lua_checkstack(L, messages.size() * 2 + 1)) return 0;
    for (const QString& message : messages) {
        // The manager keeps no sender with its texts: user 0, nobody.
        LuaPushString(L, QString::number(0, 16));
        QString text = message;
        LuaPushString(L, text.replace(QLatin1String("<br>"), QLatin1String("\n")));
    }
    return messages.size() * 2;
}

// ---- application facts ---------------------------------------------------------------------

// [] -> ["<package name> Protocole <version>", "" without a package]
int C_TLUABridge::TGetAppInfo(lua_State* L)
{
    const C_TPackage* package = CurrentPackage();
    LuaPushString(L, package ? package->GetName() + QLatin1String(kAppInfoSeparator) + QLatin1String(TVersion::kProtocol)
                        : QString());
    return 1;
}

// [] -> ["WIN"]
int C_TLUABridge::TGetOS(lua_State* L)
{
    lua_pushstring(L, kOperatingSystem);
    return 1;
}

// [] -> [the package manager's upgrade-failed flag]
int C_TLUABridge::THasUpgradeFailed(lua_State* L)
{
    const I_TPackageManager* packages = I_TPackageManager::Get();
    lua_pushboolean(L, packages && packages->HasUpgradeFailed());
    return 1;
}

// [] -> ["FPS=<frames per second rounded up>"]
int C_TLUABridge::TGetRendererInfo(lua_State* L)
{
    const C_TDataHolder* data = C_TDataHolder::GetInstance();
    const double rate = data ? data->GetFrameRate() : 0.0;
    const double rounded = std::ceil(rate);
    // A rate is measured, never NaN or huge; the guard keeps the conversion defined all the same.
    const qint64 fps = (rounded >= 0.0 && rounded < 1e15) ? qint64(rounded) : 0;
    LuaPushString(L, QStringLiteral("FPS=") + QString::number(fps));
    return 1;
}
