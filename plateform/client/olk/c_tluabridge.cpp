/*
 * Runs the session script inside a Lua state and carries calls between it and the application.
 * Init builds the state, restricts it outside developer mode, loads the libraries and the script
 * and runs TInitLocal. After that the entry points call named script globals, mostly through
 * BridgeCall, which turns a failure into a log line and a default answer. PutLuaFunctionOnStack
 * serves calls made by a "Module.Function" name. These calls share one state and its stack, so
 * each must pop what it leaves there. Shut closes the state only when the script answers true.
 */
#include "c_tluabridge.h"
#include "tconfoptions.h"

#include "c_tcalltrace.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tproperty.h"
#include "i_titem.h"
#include "slb_manager.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tluacallstack.h"
#include "tscriptclasses.h"
#include "tscriptglobals.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStringList>
#include <lua.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

// LuaSocket's headers declare its entry points without C linkage.
extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

// Numbered option that opens the developer libraries and lifts the sandbox.
// Room every entry point needs for the function, its fixed arguments and its result.
constexpr int kBridgeEntryRoom = 16;

// Indexed by the status that lua_pcall or a load returns: 2 reads LUA_ERRRUN, 4 LUA_ERRMEM, 6
// LUA_ERRERR. The null slots, 0 and 5, make ReportLuaStatus print the number instead.
const char* const kBridgeStatusNames[] = {nullptr, "LUA_YIELD", "LUA_ERRRUN", "LUA_ERRSYNTAX", "LUA_ERRMEM", nullptr,
                                          "LUA_ERRERR"};

QString BridgeBanner(const char* title)
{
    const QString degrees(3, QChar(0xB0));
    return QStringLiteral("***") + degrees + QLatin1String(title) + degrees + QStringLiteral("***");
}

void BridgeLogScript(const QString& message)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScript(message);
}

void BridgeLogScriptError(const QString& message)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(message);
}

// The error line of a failed call: the text is built only when it is written.
void BridgeLogScriptErrorWithStack(lua_State* L, const QString& prefix)
{
    // LuaStackToText reads the state as it is now, so callers log before they pop the error.
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(prefix + LuaStackToText(L));
}

void BridgeSendFilesUnreadable()
{
    if (C_TMain* main = C_TMain::Get()) main->SendToGUI(TGuiMessage::CORE_FILES_UNREADABLE, 0, QString());
}

// ---- protected lookups -----------------------------------------------------------------
// A script may give _G or a module an __index that raises; every read of a name therefore
// runs inside a protected call of its own, so that the error comes back as a status.

struct S_TBridgeLookup
{
    QByteArray m_module;  // the global's name
    QByteArray m_field;
    bool m_inModule;      // false: the global itself
};

// [-1, +1] protected body: _G[module], or _G[module][field] (nil when the module is no table).
int BridgeLookUp(lua_State* L)
{
    const auto* lookup = static_cast<const S_TBridgeLookup*>(lua_touserdata(L, 1));
    // The globals table is taken raw from the registry; the name is then read with lua_gettable,
    // which honours an __index, and that is the step that can raise.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, lookup->m_module.constData(), size_t(lookup->m_module.size()));
    lua_gettable(L, -2);
    if (!lookup->m_inModule) return 1;
    if (!lua_istable(L, -1)) {
        // Indexing a nil module would raise; answering nil instead lets the caller report a
        // missing function.
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, lookup->m_field.constData(), size_t(lookup->m_field.size()));
    lua_gettable(L, -2);
    return 1;
}

// [-0, +1] The value found, or the lookup's error message; answers the status.
int BridgeProtectedLookUp(lua_State* L, const S_TBridgeLookup& lookup)
{
    lua_pushcfunction(L, &BridgeLookUp);
    // The struct goes by address and is not copied: it has to live until lua_pcall returns, which
    // a temporary in the caller's expression does.
    lua_pushlightuserdata(L, const_cast<S_TBridgeLookup*>(&lookup));
    return lua_pcall(L, 1, 1, 0);
}

int BridgePushGlobal(lua_State* L, const char* name)
{
    return BridgeProtectedLookUp(L, S_TBridgeLookup{QByteArray(name), QByteArray(), false});
}

// [-1, +0] protected body: _G[name] = value (light userdata name, then the value).
int BridgeSetGlobalBody(lua_State* L)
{
    // lua_setglobal takes the value on top of the stack and honours a __newindex, hence the
    // protected call around this body.
    lua_setglobal(L, static_cast<const char*>(lua_touserdata(L, 1)));
    return 0;
}

// [-1, +0] Pops the value into the global; a raising __newindex is logged, not fatal.
void BridgeSetGlobal(lua_State* L, const char* name)
{
    lua_pushcfunction(L, &BridgeSetGlobalBody);
    // The value is already on the stack, so the function and then the name are slipped under it.
    // The stack becomes function, name, value, the order lua_pcall needs for two arguments.
    lua_insert(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(name));
    lua_insert(L, -2);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge::Init() > cannot set ") + QLatin1String(name) + LuaStackToText(L));
        lua_pop(L, 1);
    }
}

// The closure that stands for a function whose lookup raised: calling it raises the
// lookup's error (upvalue 1), so that the caller's failure path reports it.
int BridgeRaiseLookupError(lua_State* L)
{
    // The stored error is raised unchanged, and the arguments the caller pushed are ignored.
    lua_pushvalue(L, lua_upvalueindex(1));
    return lua_error(L);
}

// ---- sandbox without developer mode ----------------------------------------------------

// load(chunk [, name [, mode [, env]]]) with the mode forced to text (upvalue 1: the library's load).
int BridgeTextOnlyLoad(lua_State* L)
{
    // Padding stops at 3 so that index 3 exists for the mode while an omitted env stays omitted; a
    // nil fourth argument would count as an environment of nil. load(s) becomes load(s, nil, "t").
    if (lua_gettop(L) < 3) lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    // The library function goes below the arguments, so gettop - 1 is the argument count: three
    // arguments make a stack of four.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// loadfile([file [, mode [, env]]]) with the mode forced to text (upvalue 1: the library's loadfile).
int BridgeTextOnlyLoadFile(lua_State* L)
{
    // Here the mode is the second argument, so the padding stops at 2 and an omitted env is again
    // left out.
    if (lua_gettop(L) < 2) lua_settop(L, 2);
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int BridgeDoFileResults(lua_State* L)
{
    // The file name stays at index 1 below the results, so a chunk that returns two values leaves
    // a stack of three and gives 2.
    return lua_gettop(L) - 1;
}

// dofile([file]) of text chunks only; otherwise the library's.
int BridgeTextOnlyDoFile(lua_State* L)
{
    const char* file = luaL_optstring(L, 1, nullptr);
    // Keeps exactly one slot, the name or nil, which BridgeDoFileResults later subtracts. Without
    // a name, file is null and luaL_loadfilex reads standard input.
    lua_settop(L, 1);
    if (luaL_loadfilex(L, file, "t") != LUA_OK) return lua_error(L);
    // The continuation lets the chunk yield; after a resume Lua calls BridgeDoFileResults in place
    // of the return below.
    lua_callk(L, 0, LUA_MULTRET, 0, &BridgeDoFileResults);
    return BridgeDoFileResults(L);
}

// The Lua searcher of require, for text files only (upvalue 1: the package table).
int BridgeTextOnlyLuaSearcher(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // searchpath and path are read from the package table at each require, so a script's change to
    // package.path takes effect.
    lua_getfield(L, lua_upvalueindex(1), "searchpath");
    lua_pushstring(L, name);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    // On failure searchpath gives nil and a message; on success it gives the file name alone,
    // padded here with nil to two results. So nil at -2 means failure, and the message on top is
    // what require adds to its own error.
    if (lua_isnil(L, -2)) return 1;  // the "no file" list
    lua_pop(L, 1);
    const char* file = lua_tostring(L, -1);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
    // The loader is the chunk itself; the file name goes with it as the extra value that require
    // passes to the loader.
    lua_pushstring(L, file);
    return 2;
}

void BridgeWrapGlobal(lua_State* L, const char* name, lua_CFunction wrapper)
{
    lua_getglobal(L, name);
    // A name the libraries do not define stays undefined; a closure around nil would exist as a
    // function and fail only when called.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // lua_pushcclosure pops the library's function into upvalue 1, where the wrapper finds it
    // after the global has been replaced.
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

// Protected body: no native loading and no binary chunks, on a state no script has run in.
int BridgeApplySandbox(lua_State* L)
{
    BridgeWrapGlobal(L, "load", &BridgeTextOnlyLoad);
    BridgeWrapGlobal(L, "loadstring", &BridgeTextOnlyLoad);
    BridgeWrapGlobal(L, "loadfile", &BridgeTextOnlyLoadFile);
    lua_pushcfunction(L, &BridgeTextOnlyDoFile);
    lua_setglobal(L, "dofile");

    lua_getglobal(L, LUA_LOADLIBNAME);
    if (!lua_istable(L, -1)) return 0;
    const int package = lua_gettop(L);
    lua_pushnil(L);
    lua_setfield(L, package, "loadlib");
    lua_getfield(L, package, "searchers");
    if (lua_istable(L, -1)) {
        // 1 preload, 2 Lua files; the C and all-in-one searchers go.
        lua_pushvalue(L, package);
        lua_pushcclosure(L, &BridgeTextOnlyLuaSearcher, 1);
        lua_rawseti(L, -2, 2);
        // Counts down from the end so that the list has no hole while it shrinks: with four
        // searchers, 4 goes and then 3. require stops at the first nil entry, so preload and the
        // text searcher are what it still tries.
        for (int index = int(lua_rawlen(L, -1)); index > 2; --index) {
            lua_pushnil(L);
            lua_rawseti(L, -2, index);
        }
    }
    return 0;
}

// [-0, +1 on failure] Loads a script's contents as one chunk: the contents are the chunk name
// and end at the first zero byte; without developer mode only text chunks load.
int BridgeLoadContents(lua_State* L, const QByteArray& contents, bool devMode)
{
    const char* text = contents.constData();
    // With the contents as chunk name, Lua's messages quote the start of the script's text instead
    // of a file name.
    return luaL_loadbufferx(L, text, std::strlen(text), text, devMode ? nullptr : "t");
}

// Reads a file whole; false when it does not open.
bool BridgeReadFile(const QString& path, QByteArray& contents)
{
    QFile file(path);
    // contents is untouched when the open fails, so callers test the result first; a reused buffer
    // could still hold the previous file.
    if (!file.open(QIODevice::ReadOnly)) return false;
    contents = file.readAll();
    return true;
}

// Protected body: the constants, which follow the scripts that may have guarded _G.
int BridgeSetConstants(lua_State* L)
{
    SetScriptConstants(L);
    return 0;
}

// An integer result as Lua converts it; what does not convert, or lies outside 64 bits, is 0.
int BridgeIntegerResult(lua_State* L)
{
    int isNumber = 0;
    // lua_tonumberx also accepts a numeric string, so "12" gives 12. A fraction is cut toward
    // zero, 3.9 giving 3.
    const lua_Number value = lua_tonumberx(L, -1, &isNumber);
    // The range is tested first because converting a double outside 64 bits is undefined in C++.
    // The upper bound is 2 to the power 63, which qint64 cannot hold, so it is excluded; the lower
    // bound is the smallest qint64 and is let through.
    if (!isNumber || !std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return 0;
    // The last step to int keeps the low 32 bits, so 4294967301 gives 5.
    return int(qint64(value));
}

QString BridgeJoinedValues(const QString& name, const QVariantList& values)
{
    QStringList args{name};
    for (const QVariant& value : values) args << value.toString();  // a bool reads "true"/"false"
    return args.join(QLatin1Char(','));
}

// One row of the entry-point table.
struct S_TBridgeRow
{
    const char* m_function;    // the script's global
    const char* m_statusName;  // null: no status report
    const char* m_errorText;   // before the stack text
};

// The common shape of an entry point: look the function up (protected), push the arguments,
// call. On failure the row's error line and status report are written and the error popped.
// results is 0 or 1; on success with 1 the result is left on top for the caller.
template <typename T_Push>
bool BridgeCall(lua_State* L, const S_TBridgeRow& row, int results, T_Push&& push)
{
    // Checked before anything is pushed, so a refusal leaves the stack untouched.
    if (!lua_checkstack(L, kBridgeEntryRoom)) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge > no stack room to call ") + QLatin1String(row.m_function));
        return false;
    }
    int status = BridgePushGlobal(L, row.m_function);
    // push() runs while the arguments of lua_pcall are evaluated, so its values land on top of the
    // function and their count is known before the call. A missing global is nil here; calling it
    // fails inside lua_pcall and takes the same failure path.
    if (status == LUA_OK) status = lua_pcall(L, push(), results, 0);
    if (status == LUA_OK) return true;
    BridgeLogScriptErrorWithStack(L, QLatin1String(row.m_errorText));
    // TSetSelectedRoom and TIsTableOpen have a null status name and get the error line only.
    if (row.m_statusName) C_TLUABridge::ReportLuaStatus(QLatin1String(row.m_statusName), status);
    lua_pop(L, 1);
    return false;
}

int BridgeNoArguments()
{
    return 0;
}

// Truth of the one result, popped; the failure value when the call failed.
template <typename T_Push>
bool BridgeCallForTruth(lua_State* L, const S_TBridgeRow& row, bool failure, T_Push&& push)
{
    if (!BridgeCall(L, row, 1, push)) return failure;
    // This is Lua truth, where only nil and false are false: a script that returns 0 answers true.
    // One that returns nothing answers false, as lua_pcall pads the missing result with nil.
    const bool result = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return result;
}

template <typename T_Push>
int BridgeCallForInteger(lua_State* L, const S_TBridgeRow& row, T_Push&& push)
{
    if (!BridgeCall(L, row, 1, push)) return 0;
    // Read before the pop, since the conversion looks at the top of the stack. A failed call and a
    // result that does not convert both give 0.
    const int result = BridgeIntegerResult(L);
    lua_pop(L, 1);
    return result;
}

template <typename T_Push>
void BridgeCallDiscarding(lua_State* L, const S_TBridgeRow& row, int results, T_Push&& push)
{
    // After a failure BridgeCall has already popped the error, so the results are popped only on
    // success.
    if (BridgeCall(L, row, results, push)) lua_pop(L, results);
}

// The globals' check before InitGlobal, InitGlobalRes and Start: true with the function on
// top. A missing one logs missing; a lookup that raised takes the row's failure path.
bool BridgePushEntryFunction(lua_State* L, const S_TBridgeRow& row, const QString& missing)
{
    if (!lua_checkstack(L, kBridgeEntryRoom)) return false;
    const int status = BridgePushGlobal(L, row.m_function);
    if (status != LUA_OK) {
        BridgeLogScriptErrorWithStack(L, QLatin1String(row.m_errorText));
        // The status name is used untested here and in BridgeCallPushed, so a row passed to either
        // needs one.
        C_TLUABridge::ReportLuaStatus(QLatin1String(row.m_statusName), status);
        lua_pop(L, 1);
        return false;
    }
    // Asks for a real function: a table with a __call would run through BridgeCall but is reported
    // as missing here.
    if (!lua_isfunction(L, -1)) {
        TLOG_ERROR(missing);
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Calls the function on top below its arguments for one result; false with the row's failure
// path, else the truth of the result (popped) in result.
bool BridgeCallPushed(lua_State* L, const S_TBridgeRow& row, int arguments, bool& result)
{
    // result is written only on success, so callers test the return value first; that separates a
    // failed call from a script that answered false.
    const int status = lua_pcall(L, arguments, 1, 0);
    if (status != LUA_OK) {
        BridgeLogScriptErrorWithStack(L, QLatin1String(row.m_errorText));
        C_TLUABridge::ReportLuaStatus(QLatin1String(row.m_statusName), status);
        lua_pop(L, 1);
        return false;
    }
    result = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return true;
}

// The global called, the name reported and the words of the error line can differ: TSessionError
// is reported as "Error", TCheckExcelFile as "CheckExcelFile".
const S_TBridgeRow kBridgeInitGlobal{"TInitGlobal", "TInitGlobal", "SYSTEM > LUA error during TInitGlobal() execution : "};
const S_TBridgeRow kBridgeInitGlobalRes{"TInitGlobalRes", "TInitGlobalRes",
                                        "SYSTEM > LUA error during TInitGlobalRes() execution : "};
const S_TBridgeRow kBridgeStart{"TStartSession", "TStartSession", "SYSTEM > LUA error during TStartSession() execution : "};
const S_TBridgeRow kBridgeExport{"TExport", "TExport", "SYSTEM > LUA error during TExport() execution : "};
const S_TBridgeRow kBridgeTryToQuit{"TTryToQuit", "TTryToQuit", "SYSTEM > LUA error during TryToQuit() execution : "};
const S_TBridgeRow kBridgeCancelQuit{"TCancelQuit", "TCancelQuit", "SYSTEM > LUA error during TCancelQuit execution : "};
const S_TBridgeRow kBridgeShut{"TShut", "TShut", "SYSTEM > LUA error during TShut() execution : "};
const S_TBridgeRow kBridgeFrameUpdate{"TFrameUpdate", "TFrameUpdate", "SYSTEM > LUA error during TFrameUpdate() execution : "};
const S_TBridgeRow kBridgeSessionError{"TSessionError", "Error", "SYSTEM > LUA error during Error() execution : "};
const S_TBridgeRow kBridgeCreateATxtDoc{"TCreateATxtDoc", "TCreateATxtDoc",
                                        "SYSTEM > LUA error during CreateATxtDocument() execution : "};
const S_TBridgeRow kBridgeDeployADocument{"TDeployADocument", "TDeployADocument",
                                          "SYSTEM > LUA error during DeployADocument() execution : "};
const S_TBridgeRow kBridgeCreateADocument{"TCreateADocument", "TCreateADocument",
                                          "SYSTEM > LUA error during CreateADocument() execution : "};
const S_TBridgeRow kBridgeCheckExcelFile{"TCheckExcelFile", "CheckExcelFile",
                                         "SYSTEM > LUA error during CheckExcelFile() execution : "};
const S_TBridgeRow kBridgeAddPageToDocument{"TAddPageToDocument", "TAddPageToDocument",
                                            "SYSTEM > LUA error during AddAPageToDocument() execution : "};
const S_TBridgeRow kBridgeEndDocument{"TEndDocument", "TEndDocument", "SYSTEM > LUA error during EndDocument() execution : "};
const S_TBridgeRow kBridgePlateformCallBack{"TPlateformCallBack", "TPlateformCallBack",
                                            "SYSTEM > LUA error during TPlateformCallBack() execution : "};
const S_TBridgeRow kBridgeProjectorUpdate{"TProjectorUpdate", "TProjectorUpdate",
                                          "SYSTEM > LUA error during ProjectorCallbAck() execution : "};
const S_TBridgeRow kBridgeLoadItem{"TLoadItem", "TLoadItem", "SYSTEM > LUA error during LoadItem() execution : "};
const S_TBridgeRow kBridgeSetSelectedRoom{"TSetSelectedRoom", nullptr, "SYSTEM > LUA error during TSetSelectedRoom execution: "};
const S_TBridgeRow kBridgeIsTableOpen{"TIsTableOpen", nullptr, "SYSTEM > LUA error during TIsTableOpen execution: "};

}  // namespace

C_TLUABridge::C_TLUABridge(C_TPackage* package)
    : m_package(package)
{
}

C_TLUABridge::~C_TLUABridge()
{
    TTRACE(QStringLiteral("C_TLUABridge::~C_TLUABridge"));
    // Covers a state that Shut left open. lua_close collects what the scripts still hold, so
    // finalizers run during this call.
    if (m_state) lua_close(m_state);
    m_state = nullptr;
}

// ---- start-up ----------------------------------------------------------------------------

bool C_TLUABridge::Init(const QString& scriptPath)
{
    TASSERT_GUI_THREAD();
    // The flag starts off here; InitGlobal, InitGlobalRes and SetGlobalMode turn it on, and Shut
    // turns it off again.
    s_globalMode = false;
    m_scriptPath = scriptPath;

    lua_State* L = luaL_newstate();
    // Stored at once, so a later failure that returns false leaves the state for Shut or the
    // destructor to close. Init must start on a bridge without a state, since this overwrites the
    // pointer.
    m_state = L;
    if (!L) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge::Init() > cannot create the LUA state"));
        BridgeSendFilesUnreadable();
        return false;
    }
    OLK::Manager::getInstance()->registerInLua(L);

    static const luaL_Reg kLibraries[] = {{"base", luaopen_base},           {LUA_STRLIBNAME, luaopen_string},
                                          {LUA_MATHLIBNAME, luaopen_math}, {LUA_TABLIBNAME, luaopen_table},
                                          {LUA_LOADLIBNAME, luaopen_package}, {LUA_COLIBNAME, luaopen_coroutine}};
    static const luaL_Reg kDevLibraries[] = {{LUA_IOLIBNAME, luaopen_io},   {LUA_OSLIBNAME, luaopen_os},
                                             {LUA_DBLIBNAME, luaopen_debug}, {LUA_BITLIBNAME, luaopen_bit32},
                                             {"socket.core", luaopen_socket_core}, {"mime", luaopen_mime_core}};
    int opened = 0;
    for (const luaL_Reg& library : kLibraries) {
        // The last argument also makes the module a global under the name given here. Each call
        // leaves the module on the stack, so opened counts what the lua_pop below removes: 6
        // without developer mode, 12 with it.
        luaL_requiref(L, library.name, library.func, 1);
        ++opened;
    }
    C_TMain* main = C_TMain::Get();
    // Without a controller developer mode counts as off, so the restricted setup applies.
    const bool devMode = main && main->GetConfOption(TConfOption::DEV_MODE) >= 1;
    if (devMode) {
        for (const luaL_Reg& library : kDevLibraries) {
            luaL_requiref(L, library.name, library.func, 1);
            ++opened;
        }
    }
    lua_pop(L, opened);
    if (!devMode) {
        // Comes after the libraries and before the first script file: the wrappers capture library
        // functions, which must already exist and must not yet have been replaced by a script.
        lua_pushcfunction(L, &BridgeApplySandbox);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
            TLOG_ERROR(QStringLiteral("C_TLUABridge::Init() > cannot restrict the script libraries") + LuaStackToText(L));
            lua_pop(L, 1);
        }
    }
    lua_checkstack(L, 32);

    RegisterScriptGlobals(L);

    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString librariesFolder =
        QDir(paths ? paths->GetLibrariesFolder() : QString()).canonicalPath() + QLatin1Char('/');
    // canonicalPath resolves links and normally ends without a slash, so one is added for the
    // names joined to it. For a folder that does not exist it is empty, which leaves just "/".
    const QString packageFolder = QDir(GetFileDirectory(scriptPath)).canonicalPath() + QLatin1Char('/');

    const QString utf8FailText = QStringLiteral("C_TLUABridge::Init() fail to load utf8_filenames ");
    QByteArray contents;
    if (BridgeReadFile(librariesFolder + QStringLiteral("utf8_filenames.lua"), contents)) {
        // The || keeps lua_pcall from running when loading failed, since the top then holds a
        // message and not a chunk. LUA_MULTRET may leave results, hence the lua_settop that
        // follows. A file that does not open is passed over without a log line.
        if (BridgeLoadContents(L, contents, devMode) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            TLOG_ERROR(utf8FailText + LuaStackToText(L));
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
    }

    // Both UTF-8 names must be set before the folder chunk runs, as it reads them to make
    // LIBRARIES_DIR and PACKAGE_DIR.
    lua_pushstring(L, librariesFolder.toUtf8().constData());
    BridgeSetGlobal(L, "LIBRARIES_DIR_UTF8");
    lua_pushstring(L, packageFolder.toUtf8().constData());
    BridgeSetGlobal(L, "PACKAGE_DIR_UTF8");

    static const char kFolderChunk[] =
        "if REAL_DEV == true then CONFIG_DIR = convertFromUtf8(CONFIG_DIR_UTF8) end "
        "LIBRARIES_DIR = convertFromUtf8(LIBRARIES_DIR_UTF8) "
        "PACKAGE_DIR = convertFromUtf8(PACKAGE_DIR_UTF8)";
    // convertFromUtf8 has to be a global by now. A failure is logged and start-up goes on, but the
    // chunk's statements after the failing one have not run.
    if (luaL_loadstring(L, kFolderChunk) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        TLOG_ERROR(utf8FailText + LuaStackToText(L));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);

    // Set before the kit library and the main script, so that code at the top level of those two
    // can already read the constants.
    lua_pushcfunction(L, &BridgeSetConstants);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge::Init() > cannot set the constants") + LuaStackToText(L));
        lua_pop(L, 1);
    }

    // Registered before OLK.lua and the main script run, so that their top-level code finds the
    // classes.
    RegisterScriptClasses();

    // The kit library's own errors stay silent.
    if (BridgeReadFile(librariesFolder + QStringLiteral("TSystem/OLK.lua"), contents)) {
        if (BridgeLoadContents(L, contents, devMode) == LUA_OK) lua_pcall(L, 0, LUA_MULTRET, 0);
        lua_settop(L, 0);
    }

    BridgeLogScript(QStringLiteral("SYSTEM > Load script ") + scriptPath);

    // A script that does not open is not reported at this point. Unless a library defined
    // TInitLocal, the lookup below then finds nil, sends the unreadable-files message and returns
    // false.
    if (BridgeReadFile(scriptPath, contents)) {
        if (BridgeLoadContents(L, contents, devMode) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            BridgeSendFilesUnreadable();
            TLOG_ERROR(QStringLiteral("C_TLUABridge::Init() fail to open LUA script ") + LuaStackToText(L));
            lua_pop(L, 1);
            return false;
        }
        lua_settop(L, 0);
    }

    const QString initLocalError = QStringLiteral("C_TLUABridge::Init() > LUA error during TInitLocal() execution : ");
    // A lookup that raised skips the call and lands in the shared failure block below, with the
    // error message on top just as after a failed call.
    int status = BridgePushGlobal(L, "TInitLocal");
    if (status == LUA_OK) {
        if (!lua_isfunction(L, -1)) {
            BridgeSendFilesUnreadable();
            TLOG_ERROR(QStringLiteral("C_TLUABridge::Init() the TInitLocal() LUA function doesn't exists"));
            lua_pop(L, 1);
            return false;
        }
        TLOG_SIGNIFICANT(BridgeBanner("+++--- InitLocal ---+++"));
        const QByteArray startText = main ? main->GetPackageStartText().toLocal8Bit() : QByteArray();
        // Pushed with its length, so a zero byte would not cut it short; without a controller the
        // script receives an empty string.
        lua_pushlstring(L, startText.constData(), size_t(startText.size()));
        status = lua_pcall(L, 1, 0, 0);
    }
    if (status != LUA_OK) {
        BridgeSendFilesUnreadable();
        TLOG_ERROR(initLocalError + LuaStackToText(L));
        ReportLuaStatus(QStringLiteral("TInit"), status);
        lua_pop(L, 1);
        return false;
    }
    if (main) main->ForceNewRender();
    return true;
}

// ---- entry points --------------------------------------------------------------------------

bool C_TLUABridge::InitGlobal(bool savedTable)
{
    TASSERT_GUI_THREAD();
    // Set before the state is tested, so the mode changes even when there is no script to call.
    s_globalMode = true;
    if (!m_state) return false;
    lua_State* L = m_state;
    TLOG_SIGNIFICANT(BridgeBanner("+++--- InitGlobal ---+++"));
    if (!BridgePushEntryFunction(L, kBridgeInitGlobal,
                                 QStringLiteral("C_TLUABridge::InitGlobal() the TInitGlobal() LUA function doesn't exists")))
        return false;
    lua_pushboolean(L, savedTable);
    bool result = false;
    if (!BridgeCallPushed(L, kBridgeInitGlobal, 1, result)) return false;
    // Reached only when the call worked and answered false; a failed call has returned above,
    // after its own error line.
    if (!result) BridgeLogScriptError(QStringLiteral("C_TLUABridge::Init() > TInitGlobal() LUA function return false"));
    return result;
}

bool C_TLUABridge::InitGlobalRes(bool savedTable)
{
    TASSERT_GUI_THREAD();
    s_globalMode = true;
    if (!m_state) return false;
    lua_State* L = m_state;
    TLOG_SIGNIFICANT(BridgeBanner("+++--- InitGlobalRes ---+++"));
    if (!BridgePushEntryFunction(
            L, kBridgeInitGlobalRes,
            QStringLiteral("C_TLUABridge::InitGlobalRes() the TInitGlobalRes() LUA function doesn't exists")))
        return false;
    lua_pushboolean(L, savedTable);
    bool result = false;
    if (!BridgeCallPushed(L, kBridgeInitGlobalRes, 1, result)) return false;
    if (!result)
        BridgeLogScriptError(QStringLiteral("C_TLUABridge::InitGlobalRes() > TInitGlobalRes() LUA function return false"));
    return result;
}

void C_TLUABridge::SetGlobalMode()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::SetGlobalMode"));
    s_globalMode = true;
}

void C_TLUABridge::Start()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::Start"));
    // The script learns whether a session had started before: the first Start passes false and a
    // later one true, until Shut clears the flag. The flag is set even without a state or when the
    // call fails.
    const bool startedBefore = m_sessionStarted;
    m_sessionStarted = true;
    if (!m_state) return;
    lua_State* L = m_state;
    TLOG_SIGNIFICANT(BridgeBanner("+++--- StartSession ---+++"));
    if (!BridgePushEntryFunction(L, kBridgeStart,
                                 QStringLiteral("C_TLUABridge::Start() the TStartSession() LUA function doesn't exists")))
        return;
    lua_pushboolean(L, startedBefore);
    bool result = false;
    // BridgeCallPushed logs its own failure, so this line is kept for a call that worked and
    // answered false.
    if (BridgeCallPushed(L, kBridgeStart, 1, result) && !result)
        BridgeLogScriptError(QStringLiteral("C_TLUABridge::Init() > TStartSession() LUA function return false"));
}

bool C_TLUABridge::Export()
{
    TASSERT_GUI_THREAD();
    // No state and a failed call both give true, the same as a true answer from the script.
    if (!m_state) return true;
    return BridgeCallForTruth(m_state, kBridgeExport, true, &BridgeNoArguments);
}

bool C_TLUABridge::TryToQuit(int value)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::TryToQuit(%1)").arg(value));
    if (!m_state) return true;
    lua_State* L = m_state;
    // The lambda returns the number of values it pushed. lua_pcall looks for the function just
    // below that many, so a count that differs from the pushes would make it call the wrong slot.
    return BridgeCallForTruth(L, kBridgeTryToQuit, true, [&] {
        lua_pushinteger(L, value);
        return 1;
    });
}

void C_TLUABridge::CancelQuit()
{
    TASSERT_GUI_THREAD();
    if (!m_state) return;
    // One result is asked for and dropped, so what TCancelQuit returns has no effect.
    BridgeCallDiscarding(m_state, kBridgeCancelQuit, 1, &BridgeNoArguments);
}

bool C_TLUABridge::Shut()
{
    TASSERT_GUI_THREAD();
    TLOG_SIGNIFICANT(BridgeBanner("+++--- Lua Shut ---+++"));
    // These resets come before the script is asked, so they hold even when TShut fails or answers
    // false.
    s_globalMode = false;
    m_sessionStarted = false;
    s_centring.Clear();
    BridgeLogScript(QStringLiteral("SYSTEM > Unload script ") + m_scriptPath);
    if (!m_state) return false;
    if (!BridgeCall(m_state, kBridgeShut, 1, &BridgeNoArguments)) return false;
    const bool result = lua_toboolean(m_state, -1);
    lua_pop(m_state, 1);
    // A false or nil answer keeps the state open and m_state set, so later entry points still
    // reach the script and Shut can be called again. A TShut without a return statement counts as
    // false.
    if (!result) {
        BridgeLogScriptError(QStringLiteral("SYSTEM > TShut() LUA function return false"));
        return false;
    }
    lua_close(m_state);
    // Cleared so that later calls find no script and give their defaults, and so that the
    // destructor does not close the state twice.
    m_state = nullptr;
    return true;
}

bool C_TLUABridge::FrameUpdate()
{
    TASSERT_GUI_THREAD();
    // Held for the whole script frame; PlateformCallBack tries the same mutex without waiting and
    // gives up when it is taken.
    QMutexLocker locker(&m_callMutex);
    if (!m_state) return false;
    if (!BridgeCall(m_state, kBridgeFrameUpdate, 1, &BridgeNoArguments)) return false;
    const bool result = lua_toboolean(m_state, -1);
    lua_pop(m_state, 1);
    // Nil counts as false, so a TFrameUpdate that returns nothing logs this line at each call.
    if (!result) BridgeLogScriptError(QStringLiteral("SYSTEM > TFrameUpdate() LUA function return false"));
    return result;
}

void C_TLUABridge::SessionError(int code)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::SessionError(%1)").arg(code));
    if (!m_state) return;
    lua_State* L = m_state;
    // Asking for zero results makes Lua discard whatever TSessionError returns.
    BridgeCallDiscarding(L, kBridgeSessionError, 0, [&] {
        lua_pushinteger(L, code);
        return 1;
    });
}

int C_TLUABridge::CreateATxtDoc(const QString& first, const QString& second)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return 0;
    lua_State* L = m_state;
    return BridgeCallForInteger(L, kBridgeCreateATxtDoc, [&] {
        // Lua copies the text up to its first zero byte, so the temporary byte array may go at the
        // end of the statement.
        lua_pushstring(L, first.toUtf8().constData());
        lua_pushstring(L, second.toUtf8().constData());
        return 2;
    });
}

int C_TLUABridge::DeployADocument(const QString& name, int a, int b, int c, int d, int e, int f, int g, int h,
                                  bool flag)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return 0;
    lua_State* L = m_state;
    return BridgeCallForInteger(L, kBridgeDeployADocument, [&] {
        lua_pushstring(L, name.toUtf8().constData());
        for (int value : {a, b, c, d, e, f, g, h}) lua_pushinteger(L, value);
        lua_pushboolean(L, flag);
        // One name, eight integers and one flag make 10; with the function that is 11 slots,
        // inside the 16 that BridgeCall reserves.
        return 10;
    });
}

int C_TLUABridge::CreateADocument(const QString& name, int a, int b, int c, int d, bool flag, int kind, bool alpha)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return 0;
    lua_State* L = m_state;
    return BridgeCallForInteger(L, kBridgeCreateADocument, [&] {
        lua_pushstring(L, name.toUtf8().constData());
        for (int value : {a, b, c, d}) lua_pushinteger(L, value);
        lua_pushboolean(L, flag);
        lua_pushinteger(L, kind);
        lua_pushboolean(L, alpha);
        // The name, four integers, flag, kind and alpha make 8. Arguments are positional, so a
        // change of order here has to be matched in the script.
        return 8;
    });
}

bool C_TLUABridge::CheckExcelFile(const QString& path)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return false;
    lua_State* L = m_state;
    // The failure value is false here, unlike in Export, TryToQuit and IsTableOpen.
    return BridgeCallForTruth(L, kBridgeCheckExcelFile, false, [&] {
        lua_pushstring(L, path.toUtf8().constData());
        return 1;
    });
}

bool C_TLUABridge::AddPageToDocument(int document, int resource)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return false;
    lua_State* L = m_state;
    return BridgeCallForTruth(L, kBridgeAddPageToDocument, false, [&] {
        lua_pushinteger(L, document);
        lua_pushinteger(L, resource);
        return 2;
    });
}

void C_TLUABridge::EndDocument(int document)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return;
    lua_State* L = m_state;
    BridgeCallDiscarding(L, kBridgeEndDocument, 0, [&] {
        lua_pushinteger(L, document);
        return 1;
    });
}

bool C_TLUABridge::PlateformCallBack(const QString& name, const QVariantList& values)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::PlateformCallBack(%1)").arg(BridgeJoinedValues(name, values)));
    // tryLock(0) refuses at once instead of waiting; a callback made from inside the script frame
    // could otherwise wait on a mutex that its own thread holds.
    if (!m_callMutex.tryLock(0)) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge::PlateformCallBack Lua is in use !!!"));
        return false;
    }
    bool result = false;
    if (lua_State* L = m_state) {
        // The argument count depends on the caller, so the fixed room is enlarged by the number of
        // values: three values ask for 19 slots.
        if (lua_checkstack(L, kBridgeEntryRoom + values.size())) {
            result = BridgeCallForTruth(L, kBridgePlateformCallBack, false, [&] {
                const QByteArray localName = name.toLocal8Bit();
                lua_pushlstring(L, localName.constData(), size_t(localName.size()));
                int pushed = 1;
                for (const QVariant& value : values) {
                    switch (value.userType()) {
                    case QMetaType::Bool: lua_pushboolean(L, value.toBool()); break;
                    case QMetaType::Int: lua_pushinteger(L, value.toInt()); break;
                    case QMetaType::Double: lua_pushnumber(L, value.toDouble()); break;
                    case QMetaType::QString: {
                        const QByteArray text = value.toString().toUtf8();
                        lua_pushlstring(L, text.constData(), size_t(text.size()));
                        break;
                    }
                    default:
                        TLOG_ERROR(QStringLiteral("C_TLUABridge::PlateformCallBack() > param type %1 not managed")
                                       .arg(value.userType()));
                        // Skips the increment below, so an unsupported value leaves no gap: 5, a
                        // list and "x" reach the script as the name, 5 and "x", and pushed is 3.
                        continue;
                    }
                    ++pushed;
                }
                return pushed;
            });
        } else {
            TLOG_ERROR(QStringLiteral("C_TLUABridge::PlateformCallBack() > too many arguments"));
        }
    }
    // The lock was taken by hand, so each path after tryLock has to reach this line; an early
    // return in between would leave later callbacks refused.
    m_callMutex.unlock();
    return result;
}

void C_TLUABridge::ProjectorUpdate(int x, int y, bool shown)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::ProjectorUpdate(%1,%2,%3)").arg(x).arg(y).arg(C_TCallTrace::Bool(shown)));
    if (!m_state) return;
    lua_State* L = m_state;
    BridgeCallDiscarding(L, kBridgeProjectorUpdate, 0, [&] {
        lua_pushinteger(L, x);
        lua_pushinteger(L, y);
        lua_pushboolean(L, shown);
        return 3;
    });
}

bool C_TLUABridge::LoadItem(int id, int type, const QString& folder)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return false;
    lua_State* L = m_state;
    return BridgeCallForTruth(L, kBridgeLoadItem, false, [&] {
        lua_pushinteger(L, id);
        lua_pushinteger(L, type);
        // The folder goes in the local 8-bit encoding, like the callback's name and unlike the
        // UTF-8 texts of the document calls.
        const QByteArray text = folder.toLocal8Bit();
        lua_pushlstring(L, text.constData(), size_t(text.size()));
        return 3;
    });
}

void C_TLUABridge::SetSelectedRoom(int room)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return;
    lua_State* L = m_state;
    BridgeCallDiscarding(L, kBridgeSetSelectedRoom, 1, [&] {
        lua_pushinteger(L, room);
        return 1;
    });
}

bool C_TLUABridge::IsTableOpen(int zone)
{
    TASSERT_GUI_THREAD();
    // True is the default, both without a state and after a failed call.
    if (!m_state) return true;
    lua_State* L = m_state;
    return BridgeCallForTruth(L, kBridgeIsTableOpen, true, [&] {
        lua_pushinteger(L, zone);
        return 1;
    });
}

// ---- calls by name ---------------------------------------------------------------------------

bool C_TLUABridge::CallFunction(const QString& function, C_TProperty* property, int index, const void* value1,
                                const void* value2)
{
    TASSERT_GUI_THREAD();
    if (!m_state) return false;
    lua_State* L = m_state;
    if (!property) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge::CallPropertyEvent() > property ptr NULL"));
        return false;
    }
    // Remembered so that the function and the arguments pushed so far can be dropped together if
    // the property's type is not handled.
    const int top = lua_gettop(L);
    int count = 0;
    // Room for five more values: owner, property, index and up to two values. The numbers written
    // in the name come before these, so "M.F(7,8)" with both values given is called with 2 + 5 = 7
    // arguments.
    if (!PutLuaFunctionOnStack(L, function, count, 5)) return false;
    I_TItem* owner = property->GetItem();
    lua_pushinteger(L, owner ? lua_Integer(owner->GetID()) : 0);
    lua_pushinteger(L, property->GetID());
    lua_pushnumber(L, index);
    int pushed = 3;
    for (const void* value : {value1, value2}) {
        // A null value is left out rather than passed as nil, so when value1 is null, value2 takes
        // its place in the script's parameters.
        if (!value) continue;
        // The property's type alone decides how the pointer is read: qint32, float, bool or
        // QString. A caller must pass pointers to that same type, or other memory is read.
        switch (property->GetType()) {
        case I_TProperty::TLong: lua_pushinteger(L, *static_cast<const qint32*>(value)); break;
        case I_TProperty::TDouble: lua_pushnumber(L, double(*static_cast<const float*>(value))); break;
        case I_TProperty::TBool: lua_pushboolean(L, *static_cast<const bool*>(value)); break;
        case I_TProperty::TString: {
            const QByteArray text = static_cast<const QString*>(value)->toUtf8();
            lua_pushlstring(L, text.constData(), size_t(text.size()));
            break;
        }
        default:
            TLOG_ERROR(QStringLiteral("C_TLUABridge::CallFunction() > unknow type"));
            lua_settop(L, top);
            return false;
        }
        ++pushed;
    }
    const int status = lua_pcall(L, count + pushed, 0, 0);
    if (status == LUA_OK) return true;
    BridgeLogScriptErrorWithStack(L, QStringLiteral("SYSTEM > LUA error during ") + function +
                                         QStringLiteral("()+ execution : "));
    ReportLuaStatus(function, status);
    lua_pop(L, 1);
    return false;
}

bool C_TLUABridge::CallPropertyEvent(const QString& function, quint32 itemId)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TLUABridge::CallPropertyEvent(%1,%2)").arg(function).arg(itemId));
    if (!m_state) return false;
    lua_State* L = m_state;
    // Item number 0 is refused before the lookup, so the script function is not called for it.
    if (itemId == 0) {
        TLOG_ERROR(QStringLiteral("C_TLUABridge::CallPropertyEvent() > par_itemID = 0"));
        return false;
    }
    int count = 0;
    if (!PutLuaFunctionOnStack(L, function, count, 2)) return false;
    lua_pushinteger(L, lua_Integer(itemId));
    const int status = lua_pcall(L, count + 1, 1, 0);
    if (status != LUA_OK) {
        BridgeLogScriptErrorWithStack(L, QStringLiteral("SYSTEM > LUA error during ") + function +
                                             QStringLiteral("()+ execution : "));
        ReportLuaStatus(function, status);
        lua_pop(L, 1);
        return false;
    }
    // False can also come from a failed call or an unknown function, both of which return above;
    // the log is what tells them from the script's own answer.
    const bool result = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return result;
}

bool C_TLUABridge::PutLuaFunctionOnStack(lua_State* L, const QString& name, int& count)
{
    // Callers that state no room get Lua's usual minimum of 20 slots.
    return PutLuaFunctionOnStack(L, name, count, LUA_MINSTACK);
}

bool C_TLUABridge::PutLuaFunctionOnStack(lua_State* L, const QString& name, int& count, int room)
{
    count = 0;
    if (name.isEmpty()) {
        BridgeLogScriptError(QStringLiteral("PutLuaFunctionOnStack() > function name empty"));
        return false;
    }
    const int dot = name.indexOf(QLatin1Char('.'));
    // The first dot parts module from function, and neither side may be empty. A further dot stays
    // in the function part: "A.B.C" looks for the key "B.C" in A.
    if (dot <= 0 || dot == name.size() - 1) {
        TLOG_ERROR(QStringLiteral("PutLuaFunctionOnStack() > ") + name + QStringLiteral(" no module specify"));
        return false;
    }
    const QString module = name.left(dot);
    QString function = name.mid(dot + 1);
    QString arguments;
    // With "Deck.Draw(3,12)" the function part is "Draw(3,12)": open is 4, close is 9, the
    // arguments become the 4 characters "3,12" and the function becomes "Draw". "Draw()" gives an
    // empty argument text.
    if (function.endsWith(QLatin1Char(')'))) {
        const int open = function.indexOf(QLatin1Char('('));
        const int close = function.indexOf(QLatin1Char(')'));
        if (open >= 0) {
            if (close > open) arguments = function.mid(open + 1, close - open - 1);
            function = function.left(open);
        }
    }
    // The empty text is handled apart because splitting it would give one empty piece, which would
    // reach the script as an extra 0.
    const QStringList pieces = arguments.isEmpty() ? QStringList() : arguments.split(QLatin1Char(','));

    // The function, its numbers and what the caller pushes after them.
    if (room < 0 || pieces.size() > INT_MAX - 2 - room || !lua_checkstack(L, pieces.size() + room + 2)) {
        TLOG_ERROR(QStringLiteral("PutLuaFunctionOnStack() > ") + name + QStringLiteral(" too many arguments"));
        return false;
    }
    const int status = BridgeProtectedLookUp(L, S_TBridgeLookup{module.toUtf8(), function.toUtf8(), true});
    if (status != LUA_OK) {
        // The lookup raised: the caller's call reports the error as that of the function.
        lua_pushcclosure(L, &BridgeRaiseLookupError, 1);
        return true;
    }
    if (!lua_isfunction(L, -1)) {
        TLOG_ERROR(QStringLiteral("PutLuaFunctionOnStack() the ") + name + QStringLiteral(" LUA function doesn't exists"));
        lua_pop(L, 1);
        return false;
    }
    // toULongLong gives 0 for text that is not an unsigned whole number, so "-1", "1.5" and "x"
    // all arrive as 0.
    for (const QString& piece : pieces) lua_pushnumber(L, lua_Number(piece.toULongLong()));
    count = pieces.size();
    return true;
}

void C_TLUABridge::ReportLuaStatus(const QString& name, int status)
{
    I_TLog* log = C_TLogFile::GetInstance();
    if (!log) return;
    // The range is tested before the table is indexed. Status 2 ends the line with LUA_ERRRUN;
    // status 5 has a null slot and ends it with the number.
    const char* text = status >= 0 && status < int(std::size(kBridgeStatusNames)) ? kBridgeStatusNames[status] : nullptr;
    const QString suffix = text ? QLatin1String(text) : QStringLiteral("unknow error code=") + QString::number(status);
    log->LogScriptError(QStringLiteral("SYSTEM > ") + name + QStringLiteral("() LUA function internal error: ") + suffix);
}

int C_TLUABridge::TCallFunction(lua_State* L)
{
    // Index 1 is the function's name and the rest are its arguments. The count is read now because
    // the lookup below pushes more.
    const int arguments = lua_gettop(L);
    if (arguments < 1) return 0;
    const QString name = LuaGetString(L, 1);
    int count = 0;
    if (!PutLuaFunctionOnStack(L, name, count, arguments + 1)) return 0;
    // The originals lie below the function, so they are copied above it. For
    // TCallFunction("M.F(1)", a, b), arguments is 3 and count is 1, and the function gets 1 + 3 -
    // 1 = 3 arguments: 1, a, b.
    for (int index = 2; index <= arguments; ++index) lua_pushvalue(L, index);
    // Returning 1 hands the result on top to the calling script; on the failure paths the script
    // receives no value and no error is raised.
    if (lua_pcall(L, count + arguments - 1, 1, 0) == LUA_OK) return 1;
    if (I_TLog* log = C_TLogFile::GetInstance()) {
        // An error value that is not a string, such as a table, is logged as empty text.
        const QString error = lua_type(L, -1) == LUA_TSTRING ? QString::fromUtf8(lua_tostring(L, -1)) : QString();
        log->LogError(QStringLiteral("TCallFunction() > LUA error during ") + name + QStringLiteral("() execution : ") + error,
                      TLOG_SITE);
    }
    lua_pop(L, 1);
    return 0;
}
