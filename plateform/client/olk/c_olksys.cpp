/*
 * Static entry points turn script calls into work for the log, the package's files, the HTTP
 * client, the item manager and the GUI. Managers are looked up at the moment of the call, and a
 * missing one makes the call do nothing or return an empty value. File calls first pass a check on
 * the path, then append it to the package folder. New is the involved one: it writes a small Lua
 * chunk, runs it in the caller's state and hands back what the chunk returns.
 */
#include "c_olksys.h"

#include "c_olkstringlist.h"
#include "c_olksynchobject.h"
#include "c_tclock.h"
#include "c_tdevtools.h"
#include "c_tdropfile.h"
#include "c_texternalhttp.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tresourcemanager.h"
#include "i_tpackagemanager.h"
#include "slb.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "tluacallstack.h"
#include "tluanames.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointF>
#include <QScreen>
#include <QStringList>
#include <QTextStream>

#include <lauxlib.h>
#include <lua.h>

namespace {
I_TLog* TheLog()
{
    return C_TLogFile::GetInstance();
}

// Callers append their path to this folder as it stands, with no separator put between. Empty when
// there is no controller or no resource manager.
QString ResourceFolder()
{
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    return resources ? resources->GetPackagePath() : QString();
}

// A package path may climb one level ("a/../b"), never two: ".." counted with overlaps, so
// "..." counts two.
bool IsAllowedPackagePath(const QString& path)
{
    // The count goes by characters, not by path parts: "v1..2/a" counts one and passes,
    // "v1..2/../a" counts two and is refused.
    int count = 0;
    for (int i = 0; i + 1 < path.size(); ++i)
        if (path.at(i) == QLatin1Char('.') && path.at(i + 1) == QLatin1Char('.')) ++count;
    return count < 2;
}

// Converts the program's wall clock from milliseconds to the machine's time zone. Each date call
// reads it afresh, so a day and a month fetched by two calls are not one snapshot.
QDateTime LocalNow()
{
    return QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toLocalTime();
}

// Adds the script call stack, because a bad argument alone does not tell which script passed it.
void LogNewError(lua_State* L, const QString& what)
{
    if (I_TLog* log = TheLog()) log->LogScriptError(QStringLiteral("SYSTEM > OLKSys.New > ") + what + LuaCallStackText(L));
}
}  // namespace

void C_OLKSys::RegisterScriptFunctions()
{
    // The strings are the names scripts call, so changing one breaks the scripts that use it. New
    // is the one function bound with the raw Lua state, since it sorts out its optional arguments
    // itself.
    OLK::setFunction("Sys::Debug", &C_OLKSys::Debug);
    OLK::setFunction("Sys::Log", &C_OLKSys::Log);
    OLK::setFunction("Sys::Err", &C_OLKSys::Err);
    OLK::setFunction("Sys::Warning", &C_OLKSys::Warning);
    OLK::setFunction("Sys::Usage", &C_OLKSys::Usage);
    OLK::setFunction("Sys::New", &C_OLKSys::New);
    OLK::setFunction("Sys::Delete", &C_OLKSys::Delete);
    OLK::setFunction("Sys::Request", &C_OLKSys::Request);
    OLK::setFunction("Sys::GetScreenCount", &C_OLKSys::GetScreenCount);
    OLK::setFunction("Sys::FileExists", &C_OLKSys::FileExists);
    OLK::setFunction("Sys::NewDocument", &C_OLKSys::NewDocument);
    OLK::setFunction("Sys::Upper", &C_OLKSys::Upper);
    OLK::setFunction("Sys::DeployTxt", &C_OLKSys::DeployTxt);
    OLK::setFunction("Sys::HaveStabiline", &C_OLKSys::HaveStabiline);
    OLK::setFunction("Sys::ConfigureVideoSource", &C_OLKSys::ConfigureVideoSource);
    OLK::setFunction("Sys::currentDay", &C_OLKSys::currentDay);
    OLK::setFunction("Sys::currentMonth", &C_OLKSys::currentMonth);
    OLK::setFunction("Sys::currentYear", &C_OLKSys::currentYear);
    OLK::setFunction("Sys::currentHour", &C_OLKSys::currentHour);
    OLK::setFunction("Sys::currentMin", &C_OLKSys::currentMin);
    OLK::setFunction("Sys::nbDayInMonth", &C_OLKSys::nbDayInMonth);
}

// Raises the developer tools' own signal on their behalf; without the tools the value is dropped.
void C_OLKSys::Debug(QString group, QString name, QString value)
{
    C_TMain* main = C_TMain::Get();
    if (C_TDevTools* tools = main ? main->GetDevTools() : nullptr) emit tools->updateDebug(group, name, value);
}

void C_OLKSys::Log(QString text)
{
    if (I_TLog* log = TheLog()) log->LogScript(text);
}

void C_OLKSys::Err(QString text)
{
    if (I_TLog* log = TheLog()) log->LogScriptError(text);
}

void C_OLKSys::Warning(QString text)
{
    if (I_TLog* log = TheLog()) log->LogScriptWarning(text);
}

// Puts the running package's name before the key, so equal keys of two packages stay apart:
// "start" in a package named "Quiz" is logged as "Quiz_start". Without a current package the key
// goes out unchanged.
void C_OLKSys::Usage(QString key, QString value)
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr)
        key = package->GetName() + QLatin1Char('_') + key;
    // Conditional: the back-end client's own switches and daily budget decide.
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(key, value, true);
}

// Creates an object by running generated Lua. For ("Game.Card", true, "1,2") the chunk builds
// OLK.Game.Card(0,true), calls CreateGlobal(1,2) on it, then SetClass("Card"), and returns it. A
// refusal or an error is logged and returns no value to the script rather than raising a Lua
// error.
int C_OLKSys::New(lua_State* L)
{
    const int top = lua_gettop(L);
    if (top < 1) {
        LogNewError(L, QStringLiteral("bad argument list size"));
        return 0;
    }
    // The exact type is asked for because lua_tolstring would also accept a number, and would
    // change it to a string in place on the stack.
    if (lua_type(L, 1) != LUA_TSTRING) {
        LogNewError(L, QStringLiteral("bad argument type, string expected "));
        return 0;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const QString className = QString::fromUtf8(text, int(qMin(length, size_t(INT_MAX))));
    // A missing second argument means shared. A given one follows Lua's truth rule: nil and false
    // are false, while 0 counts as true.
    const bool shared = top >= 2 ? lua_toboolean(L, 2) != 0 : true;
    QString arguments;
    if (top >= 3) {
        if (lua_type(L, 3) != LUA_TSTRING) {
            LogNewError(L, QStringLiteral("bad argument 3 type, string expected "));
            return 0;
        }
        const char* source = lua_tolstring(L, 3, &length);
        arguments = QString::fromUtf8(source, int(qMin(length, size_t(INT_MAX))));
    }
    // The name is pasted into the chunk: text that is no dotted name would run as code (a
    // package may build it from a peer's data). The third argument is source by design.
    if (!IsPlainLuaPath(className)) {
        if (I_TLog* log = TheLog())
            log->LogScriptError(QStringLiteral("SYSTEM > OLKSys.New > ") + className + QStringLiteral(" > invalid script class name"));
        return 0;
    }
    // The class is set by its last part alone, so "Game.Card" gives "Card"; a name without dots is
    // used whole.
    const QString shortName = className.section(QLatin1Char('.'), -1);
    QString chunk = QStringLiteral("local OLK_TMP_VAR = OLK.") + className + QStringLiteral("(0,") +
                    (shared ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")\n");
    chunk += QStringLiteral("OLK_TMP_VAR:CreateGlobal(") + arguments + QStringLiteral(")\n");
    chunk += QStringLiteral("OLK_TMP_VAR:SetClass(\"") + shortName + QStringLiteral("\")\n");
    // With a debug id set, the chunk also logs the creating call stack when the new object's ID is
    // the watched one.
    const quint32 debugId = C_TLUABridge::s_debugItemId;
    if (debugId > 0) {
        // The stack goes into a string literal: its backslashes too are escaped, else one
        // before another letter ("\\q") would fail the chunk and lose the object.
        QString stack = LuaStackToText(L);
        stack.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        // Quotes come after backslashes: in the reverse order the backslash added before a quote
        // would itself be doubled, and the quote would end the literal early.
        stack.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        // A raw line break may not stand inside a quoted Lua string, so the stack is flattened to
        // one line.
        stack.replace(QLatin1Char('\n'), QLatin1Char(' '));
        stack.replace(QLatin1Char('\r'), QLatin1Char(' '));
        chunk += QStringLiteral("if OLK_TMP_VAR.ID == ") + QString::number(debugId) + QStringLiteral(" then\n");
        chunk += QStringLiteral(" TLog(\"<ERROR> New Item \"..OLK_TMP_VAR.ID..\"") + stack + QStringLiteral("\") \n");
        chunk += QStringLiteral("end\n");
    }
    chunk += QStringLiteral("return OLK_TMP_VAR");
    const QByteArray bytes = chunk.toUtf8();
    // The source doubles as the chunk name, so Lua's messages quote it. Mode "t" accepts source
    // text and refuses precompiled chunks.
    int status = luaL_loadbufferx(L, bytes.constData(), size_t(bytes.size()), bytes.constData(), "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        if (I_TLog* log = TheLog())
            log->LogScriptError(QStringLiteral("SYSTEM > OLKSys.New > ") + className + QStringLiteral(" > ") + LuaStackToText(L));
        // Drops the error message only after it has been logged, leaving the stack as the call
        // found it.
        lua_settop(L, top);
        return 0;
    }
    // The results lie above the caller's arguments, so the difference is their count: with 3
    // arguments and a top of 4, one object is returned.
    return lua_gettop(L) - top;
}

// Deletion goes by id through the item manager; the pointer is not freed here. Null is accepted
// and ignored.
void C_OLKSys::Delete(C_OLKSynchObject* object)
{
    if (!object) return;
    C_TMain* main = C_TMain::Get();
    if (C_TItemManager* items = main ? main->GetItemManager() : nullptr) items->DeleteItem(object->GetID());
}

// Gives 0 when there is no HTTP manager to take the request.
int C_OLKSys::Request(QString url, QString verb, const C_OLKStringList& names, const C_OLKStringList& values, QString body)
{
    C_TMain* main = C_TMain::Get();
    C_TExternalHttp* http = main ? main->GetExternalHttp() : nullptr;
    return http ? http->Request(url, verb, names, values, body) : 0;
}

int C_OLKSys::GetScreenCount()
{
    return int(QGuiApplication::screens().size());
}

bool C_OLKSys::FileExists(QString path)
{
    if (!IsAllowedPackagePath(path)) {
        TLOG_ERROR(QStringLiteral("FileExists ") + path + QStringLiteral(" forbidden"));
        return false;
    }
    const QString full = ResourceFolder() + path;
    if (full.isEmpty() || !QFileInfo::exists(full)) return false;
    // A leading colon marks a Qt resource built into the program, not a file on disk, so the
    // canonical path check does not apply.
    if (full.startsWith(QLatin1Char(':'))) return true;
    // Names are case-sensitive here: the file as asked exists with exactly that case when its
    // canonical form (links, "." and ".." resolved) does.
    return !QFileInfo(full).canonicalFilePath().isEmpty();
}

// The file's existence is not tested here: the full path and the four numbers go on to the drop
// manager unchanged.
void C_OLKSys::NewDocument(QString path, int a, int b, int c, int d)
{
    if (!IsAllowedPackagePath(path)) {
        TLOG_ERROR(QStringLiteral("NewDocument ") + path + QStringLiteral(" forbidden"));
        return;
    }
    const QString full = ResourceFolder() + path;
    C_TMain* main = C_TMain::Get();
    C_TDropfile* drops = main ? main->GetDropManager() : nullptr;
    if (!drops) return;
    drops->DropDocumentAt(full, a, b, c, d);
}

// Converts by Unicode rules, so "é" becomes "É"; Lua's own string.upper works byte by byte.
QString C_OLKSys::Upper(QString text)
{
    return text.toUpper();
}

// Reads a whole text file of the package. Line ends are unified: "a\r\nb\r\n" comes back as
// "a\nb", without the final break. A refused or unreadable file gives an empty string, as an empty
// file does, and the log tells them apart.
QString C_OLKSys::DeployTxt(QString path)
{
    if (!IsAllowedPackagePath(path)) {
        TLOG_ERROR(QStringLiteral("DeployTxt ") + path + QStringLiteral(" forbidden"));
        return QString();
    }
    const QString full = ResourceFolder() + path;
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("Can't read ") + full + QStringLiteral("file"));
        return QString();
    }
    // UTF-8 is the local 8-bit encoding here; a byte-order mark names the file's own.
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setAutoDetectUnicode(true);
    QStringList lines;
    while (!stream.atEnd()) lines << stream.readLine();
    return lines.join(QLatin1Char('\n'));
}

// A constant answer; no device or setting is asked.
bool C_OLKSys::HaveStabiline()
{
    return true;
}

void C_OLKSys::ConfigureVideoSource(int source)
{
    C_TMain* main = C_TMain::Get();
    // The message is sent only when a GUI exists to receive it; the source number travels as its
    // numeric argument.
    if (main && main->GetGUI()) main->SendToGUI(TGuiMessage::CORE_VIDEO_CONF, source, QString());
}

int C_OLKSys::currentDay()
{
    return LocalNow().date().day();
}

int C_OLKSys::currentMonth()
{
    return LocalNow().date().month();
}

int C_OLKSys::currentYear()
{
    return LocalNow().date().year();
}

int C_OLKSys::currentHour()
{
    return LocalNow().time().hour();
}

int C_OLKSys::currentMin()
{
    return LocalNow().time().minute();
}

// February gives 29 for 2024 and 28 for 2023. Month 13 gives 0, and so does year 0, which QDate
// does not have.
int C_OLKSys::nbDayInMonth(int month, int year)
{
    if (month < 1 || month > 12 || year == 0) return 0;
    return QDate(year, month, 1).daysInMonth();
}
