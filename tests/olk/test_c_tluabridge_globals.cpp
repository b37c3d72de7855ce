// The global functions' registry and their shared frame, in a plain state made for them:
// the rows and their functions, the count test, the debug call line, and the item and text
// arguments as a body reads them.
#include "../manager/c_tcontrollertest.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tscopedscriptglobalbody.h"
#include "testsupport.h"
#include "tscriptglobals.h"
#include "tloglevellines.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <utility>

namespace {
// This constant and the next are both -1, so the field decides the meaning: in m_max it lifts the
// upper limit, in m_min it switches the test off. The loops below therefore check m_min against
// kUntested before they look at m_max.
constexpr int kAny = -1;       // no upper limit
constexpr int kUntested = -1;  // as the minimum: the count is not tested

// One row as the tests expect it. The table below fills it by position, so the order of the fields
// here is the order of the columns there.
struct S_TExpectedGlobal
{
    // The name a script calls, and the key into the name sets below. It is not unique:
    // TExcelFileChosenByUser stands in two rows.
    const char* m_name;
    // The name as log lines print it. It cannot be derived from m_name: TLoadMeeting is logged
    // without parentheses, and TGetFingerStatus is logged as TGetfingerStatus().
    const char* m_logName;
    // Both limits are inclusive. A minimum of 0 is still a rule: TGetNextChar, with 0 and 0,
    // refuses a call with one argument.
    int m_min;
    int m_max;
    // Whether debug mode writes a call line for this row. It does not follow from the count rule:
    // TDump has a tested range of 1 to 3 and still writes no call line.
    bool m_callLine;
};

// The registry as scripts rely on it, in registration order.
const S_TExpectedGlobal kExpectedRegistry[] = {
    {"TLoadCustomMeeting", "TLoadCustomMeeting()", kUntested, kUntested, false},
    {"TLoadMeeting", "TLoadMeeting", 1, 1, true},
    {"TDeleteMeeting", "TDeleteMeeting", 1, 1, true},
    {"TRenameMeeting", "TRenameMeeting", 2, 2, true},
    {"Tr", "Tr()", 1, kAny, true},
    {"TLog", "TLog()", 1, 1, true},
    {"TUsage", "TUsage()", 2, 2, true},
    {"TCreateItem", "TCreateItem()", 1, kAny, true},
    {"TSetParent", "TSetParent()", 2, 2, true},
    {"TSetZone", "TSetZone()", 2, 2, true},
    {"TGetParent", "TGetParent()", 1, 1, true},
    {"TGetChildren", "TGetChildren()", 1, 1, true},
    {"TGetOwner", "TGetOwner()", 1, 1, true},
    {"TGetLockers", "TGetLockers()", 1, 1, true},
    {"TDeleteItem", "TDeleteItem()", 1, 1, true},
    {"TItemExists", "TItemExists()", 1, 1, true},
    {"TAddItemProperty", "TAddItemProperty()", 5, kAny, true},
    {"TGenerateProperty", "TGenerateProperty()", 1, 1, true},
    {"TCreateForAll", "TCreateForAll()", 2, kAny, true},
    {"TGetItemForAll", "TGetItemForAll()", 2, 2, true},
    {"TGetGlobalPos", "TGetGlobalPos()", 1, 1, true},
    {"TGetPropertyValue", "TGetPropertyValue()", 3, 3, true},
    {"TSetPropertyValue", "TSetPropertyValue()", 4, kAny, true},
    {"TGetPropertySize", "TGetPropertySize()", 2, 2, true},
    {"TSetPropertySize", "TSetPropertySize()", 3, 3, true},
    {"TPropertyExists", "TPropertyExists()", 2, 2, true},
    {"TDeleteProperty", "TDeleteProperty()", 2, 2, true},
    {"TGetSceneBBox", "TGetSceneBBox()", 1, 1, true},
    {"TSetFlag", "TSetFlag()", 2, kAny, true},
    {"TGetFlag", "TGetFlag()", 2, 2, true},
    {"TAcquire", "TAcquire()", 1, kAny, true},
    {"TRelease", "TRelease()", 1, kAny, true},
    {"TLock", "TLock()", 1, kAny, true},
    {"TUnlock", "TUnlock()", 1, kAny, true},
    {"TBeginMove", "TBeginMove()", 4, 4, true},
    {"TFollow", "TFollow()", 7, 7, true},
    {"TEndMove", "TEndMove()", 1, kAny, true},
    {"TGetNItemAt", "TGetNItemAt()", 6, kAny, true},
    {"TScreenToScene", "TScreenToScene()", 3, 3, true},
    {"TSceneToScreen", "TSceneToScreen()", 3, 3, true},
    {"TFindNotOverllapingArea", "TFindNotOverllapingArea()", 5, 5, true},
    {"TSetScrollArea", "TSetScrollArea()", 12, 12, true},
    {"TScrollInProgress", "TScrollInProgress()", kUntested, kUntested, false},
    {"TSetConf", "TSetConf()", 2, 2, true},
    {"TGetConf", "TGetConf()", 1, 1, true},
    {"TGetFingerStatus", "TGetfingerStatus()", 1, 1, true},
    {"TIsKeyDown", "TIsKeyDown()", 1, 1, true},
    {"TIsKeyboardVisible", "TIsKeyboardVisible()", kUntested, kUntested, false},
    {"TGetNextChar", "TGetNextChar()", 0, 0, true},
    {"TWasKeyPressed", "TWasKeyPressed()", 1, 1, true},
    {"TGetElapsedMillisecond", "TGetElapsedMillisecond()", kUntested, kUntested, false},
    {"TGetDeltaMsecSinceLastFrame", "TGetDeltaMsecSinceLastFrame()", kUntested, kUntested, false},
    {"TCreateResource", "TCreateResource()", 4, kAny, true},
    {"TCreateSubResource", "TCreateSubResource()", 6, kAny, true},
    {"TCreateColoredResource", "TCreateColoredResource()", 3, kAny, true},
    {"TGetResourceSize", "TGetResourceSize()", 1, 1, true},
    {"TMigrateShiftGlobalResource", "TMigrateShiftGlobalResource()", kUntested, kUntested, false},
    {"TDeleteResource", "TDeleteResource()", 1, 1, true},
    {"TGetSystemItem", "TGetSystemItem()", 1, 1, true},
    {"TExit", "TExit()", kUntested, kUntested, false},
    {"TDump", "TDump()", 1, 3, false},
    {"TSetDebugMode", "TSetDebugMode()", 1, 1, true},
    {"TGetAString", "TGetAString()", 1, kAny, true},
    {"TPutStringInClipboard", "TPutStringInClipboard()", 1, 1, true},
    {"TPutImageInClipboard", "TPutImageInClipboard()", 1, 1, true},
    {"TSaveImage", "TSaveImage()", 1, 1, true},
    {"TSaveObject", "TSaveObject()", 1, 1, true},
    {"TDupplicateObject", "TDupplicateObject()", 1, 1, true},
    {"TGetStringSize", "TGetStringSize()", 2, kAny, true},
    {"TActiveKeyboard", "TActiveKeyboard()", 1, kAny, true},
    {"TIsLogged", "TIsLogged()", kUntested, kUntested, false},
    {"TResetPassword", "TResetPassword()", 1, 1, true},
    {"TCreateMeeting", "TCreateMeeting()", 5, kAny, true},
    {"TGetMeetingInfo", "TGetMeetingInfo()", 1, 1, true},
    {"TDisconnect", "TDisconnect()", kUntested, kUntested, false},
    {"TCallFunction", "TCallFunction()", 1, kAny, true},
    {"TSetWebViewUrl", "TSetWebViewUrl()", 1, 1, true},
    {"TShowWebView", "TShowWebView()", 1, 1, true},
    {"TSetFading", "TSetFading()", 3, 3, true},
    {"TOpenUrl", "TOpenUrl()", 1, 1, true},
    {"TCheckUrl", "TCheckUrl()", 1, 1, true},
    {"TOpenFile", "TOpenFile()", 1, 1, true},
    {"TTSendMessage", "TTSendMessage()", 2, 2, true},
    {"TGetLastMessages", "TGetLastMessages()", kUntested, kUntested, false},
    {"TGetAppInfo", "TGetAppInfo()", kUntested, kUntested, false},
    {"TGetOS", "TGetOS()", kUntested, kUntested, false},
    {"THasUpgradeFailed", "THasUpgradeFailed()", kUntested, kUntested, false},
    {"TMoveCamera", "TMoveCamera()", 3, 3, true},
    {"TCenterOnItem", "TCenterOnItem()", 2, kAny, true},
    {"TCameraFollowItem", "TCameraFollowItem()", 3, kAny, true},
    {"TUncenterFromItem", "TUncenterFromItem()", kUntested, kUntested, false},
    {"TSendEmail", "TSendEmail()", 3, 3, true},
    {"TChooseAFille", "TChooseAFille()", kUntested, kUntested, false},
    {"TShowMemebersUI", "TShowMemebersUI()", kUntested, kUntested, false},
    {"TSetOptionVisible", "TSetOptionVisible()", 1, 1, true},
    {"TOpenImageFolder", "TOpenImageFolder()", kUntested, kUntested, false},
    {"TExcelFileChosenByUser", "TExcelFileChosenByUser()", kUntested, kUntested, false},
    {"TOpenExportFolder", "TOpenExportFolder()", kUntested, kUntested, false},
    {"TOpenDemoFolder", "TOpenDemoFolder()", kUntested, kUntested, false},
    {"TTakeScreenShot", "TTakeScreenShot()", kUntested, kUntested, false},
    {"TBreakPoint", "TBreakPoint()", 1, kAny, true},
    {"ZErizeWebcam", "ZErizeWebcam()", 4, 4, true},
    {"ZErizeCustomDevice", "ZErizeCustomDevice()", 5, 5, true},
    {"TTakeResourceSnapshot", "TTakeResourceSnapshot()", 1, kAny, true},
    {"TIsPanelContactVisible", "TIsPanelContactVisible()", kUntested, kUntested, false},
    {"TStartDraw", "TStartDraw()", 5, 5, true},
    {"TEndDraw", "TEndDraw()", 2, 2, true},
    {"TIsUnplugged", "TIsUnplugged()", kUntested, kUntested, false},
    {"TSetDebug", "TSetDebug()", 3, 3, true},
    {"TSetDebugItem", "TSetDebugItem()", 3, 3, true},
    {"TBreak", "TBreak()", kUntested, kUntested, false},
    {"TAddProfilerInfo", "TAddProfilerInfo()", 3, 3, true},
    {"TAddProfilerStack", "TAddProfilerStack()", kUntested, kUntested, false},
    {"TGetPublicRooms", "TGetPublicRooms()", kUntested, kUntested, false},
    {"TCreateMyPrivateRoom", "TCreateMyPrivateRoom()", 1, 1, true},
    {"TCloseProfilerStack", "TCloseProfilerStack()", kUntested, kUntested, false},
    {"TExtractHDPage", "TExtractHDPage()", 2, 2, true},
    {"TSecToString", "TSecToString()", 1, 1, true},
    {"TGetRendererInfo", "TGetRendererInfo()", kUntested, kUntested, false},
    {"TGetGlobal", "TGetGlobal()", 1, 1, true},
    {"TGetActiveMeetings", "TGetActiveMeetings()", 1, 1, true},
    {"TSendDllMsg", "TSendDllMsg()", 3, 3, true},
    {"TGetMyUID", "TGetMyUID()", kUntested, kUntested, false},
    {"TCreateAgenda", "TCreateAgenda()", 6, 6, true},
    {"ForceNewRender", "ForceNewRender()", kUntested, kUntested, false},
    {"TGetCodepage", "TGetCodepage()", kUntested, kUntested, false},
    {"TExcelFileChosenByUser", "TExcelFileChosenByUser()", kUntested, kUntested, false},
};

// The globals that have their bodies.
const QSet<QString> kBuiltGlobals = {
    QStringLiteral("TCallFunction"),
    // item, property and flag globals
    QStringLiteral("TCreateItem"), QStringLiteral("TSetParent"), QStringLiteral("TSetZone"),
    QStringLiteral("TGetParent"), QStringLiteral("TGetChildren"), QStringLiteral("TGetOwner"),
    QStringLiteral("TDeleteItem"), QStringLiteral("TItemExists"), QStringLiteral("TCreateForAll"),
    QStringLiteral("TGetItemForAll"), QStringLiteral("TGetGlobal"), QStringLiteral("TGetSystemItem"),
    QStringLiteral("TGetMyUID"), QStringLiteral("TSendDllMsg"), QStringLiteral("ForceNewRender"),
    QStringLiteral("TAddItemProperty"), QStringLiteral("TGenerateProperty"), QStringLiteral("TGetPropertyValue"),
    QStringLiteral("TSetPropertyValue"), QStringLiteral("TGetPropertySize"), QStringLiteral("TSetPropertySize"),
    QStringLiteral("TPropertyExists"), QStringLiteral("TDeleteProperty"), QStringLiteral("TSetFlag"),
    QStringLiteral("TGetFlag"),
    // end of item, property and flag globals
    // lock, move and draw globals
    QStringLiteral("TAcquire"), QStringLiteral("TRelease"), QStringLiteral("TLock"), QStringLiteral("TUnlock"),
    QStringLiteral("TGetLockers"), QStringLiteral("TBeginMove"), QStringLiteral("TFollow"), QStringLiteral("TEndMove"),
    QStringLiteral("TGetSceneBBox"), QStringLiteral("TSetFading"), QStringLiteral("TStartDraw"), QStringLiteral("TEndDraw"),
    QStringLiteral("TCreateAgenda"),
    // end of lock, move and draw globals
    // camera and coordinate globals
    QStringLiteral("TGetGlobalPos"), QStringLiteral("TGetNItemAt"), QStringLiteral("TScreenToScene"),
    QStringLiteral("TSceneToScreen"), QStringLiteral("TFindNotOverllapingArea"), QStringLiteral("TSetScrollArea"),
    QStringLiteral("TScrollInProgress"), QStringLiteral("TMoveCamera"), QStringLiteral("TCenterOnItem"),
    QStringLiteral("TCameraFollowItem"), QStringLiteral("TUncenterFromItem"),
    // end of camera and coordinate globals
    // resource globals
    QStringLiteral("TCreateResource"), QStringLiteral("TCreateSubResource"), QStringLiteral("TCreateColoredResource"),
    QStringLiteral("TGetResourceSize"), QStringLiteral("TMigrateShiftGlobalResource"), QStringLiteral("TDeleteResource"),
    QStringLiteral("TTakeResourceSnapshot"),
    // end of resource globals
    // input, text and configuration globals
    QStringLiteral("Tr"), QStringLiteral("TSetConf"), QStringLiteral("TGetConf"), QStringLiteral("TGetFingerStatus"),
    QStringLiteral("TIsKeyDown"), QStringLiteral("TIsKeyboardVisible"), QStringLiteral("TGetNextChar"),
    QStringLiteral("TWasKeyPressed"), QStringLiteral("TGetElapsedMillisecond"), QStringLiteral("TGetDeltaMsecSinceLastFrame"),
    QStringLiteral("TGetAString"), QStringLiteral("TGetStringSize"), QStringLiteral("TSecToString"),
    QStringLiteral("TGetCodepage"), QStringLiteral("TActiveKeyboard"),
    // end of input, text and configuration globals
    // session, meeting and web globals
    QStringLiteral("TLoadCustomMeeting"), QStringLiteral("TLoadMeeting"), QStringLiteral("TRenameMeeting"),
    QStringLiteral("TDeleteMeeting"), QStringLiteral("TIsLogged"), QStringLiteral("TResetPassword"),
    QStringLiteral("TCreateMeeting"), QStringLiteral("TGetMeetingInfo"), QStringLiteral("TDisconnect"),
    QStringLiteral("TSetWebViewUrl"), QStringLiteral("TShowWebView"), QStringLiteral("TOpenUrl"),
    QStringLiteral("TCheckUrl"), QStringLiteral("TOpenFile"), QStringLiteral("TTSendMessage"),
    QStringLiteral("TGetLastMessages"), QStringLiteral("TGetAppInfo"), QStringLiteral("TGetOS"),
    QStringLiteral("THasUpgradeFailed"), QStringLiteral("TSendEmail"), QStringLiteral("TGetPublicRooms"),
    QStringLiteral("TCreateMyPrivateRoom"), QStringLiteral("TGetRendererInfo"), QStringLiteral("TGetActiveMeetings"),
    // end of session, meeting and web globals
    // debugging, profiling and saving globals
    QStringLiteral("TLog"), QStringLiteral("TUsage"), QStringLiteral("TExit"), QStringLiteral("TDump"),
    QStringLiteral("TSetDebugMode"), QStringLiteral("TBreakPoint"), QStringLiteral("TIsUnplugged"),
    QStringLiteral("TSetDebug"), QStringLiteral("TSetDebugItem"), QStringLiteral("TBreak"),
    QStringLiteral("TAddProfilerInfo"), QStringLiteral("TAddProfilerStack"), QStringLiteral("TCloseProfilerStack"),
    QStringLiteral("TSaveObject"), QStringLiteral("TDupplicateObject"),
    // end of debugging, profiling and saving globals
    // clipboard, image, folder and sharing globals
    QStringLiteral("TPutStringInClipboard"), QStringLiteral("TPutImageInClipboard"), QStringLiteral("TSaveImage"),
    QStringLiteral("TTakeScreenShot"), QStringLiteral("TChooseAFille"), QStringLiteral("TShowMemebersUI"),
    QStringLiteral("TSetOptionVisible"), QStringLiteral("TOpenImageFolder"), QStringLiteral("TExcelFileChosenByUser"),
    QStringLiteral("TOpenExportFolder"), QStringLiteral("TOpenDemoFolder"), QStringLiteral("ZErizeWebcam"),
    QStringLiteral("ZErizeCustomDevice"), QStringLiteral("TIsPanelContactVisible"), QStringLiteral("TExtractHDPage"),
    // end of clipboard, image, folder and sharing globals
};

// The globals that do nothing at all, not even their count test or call line, while the
// developer tools window is hidden, as it is in these states (no controller).
const QSet<QString> kDevToolsGlobals = {QStringLiteral("TSetDebug"), QStringLiteral("TSetDebugItem")};

// A state as the host makes it for the globals.
class C_TGlobalsState
{
public:
    // The test scripts need the standard libraries as well as the script globals: select counts
    // results, and math.huge and print serve as argument values.
    C_TGlobalsState()
    {
        m_L = luaL_newstate();
        luaL_openlibs(m_L);
        RegisterScriptGlobals(m_L);
        SetScriptConstants(m_L);
    }
    // Closing the state frees everything in it, so a pointer taken from L() or a string still on
    // its stack must not be used once this object is gone.
    ~C_TGlobalsState() { lua_close(m_L); }
    // The object owns its state; a copy would close the same state a second time.
    C_TGlobalsState(const C_TGlobalsState&) = delete;
    C_TGlobalsState& operator=(const C_TGlobalsState&) = delete;

    // Lends the state without giving it away. Callers take off what they push, since several tests
    // end by checking that the stack is empty.
    lua_State* L() const { return m_L; }

    // Runs one line of script named "globals"; the error text, or "" when it ran.
    QString Run(const QString& code)
    {
        // The bytes are kept in a local because loadbuffer gets only a pointer to them. Lua drops
        // the leading "=" of the chunk name and uses the rest as the source name, which is the
        // "file=globals" that StackText expects.
        const QByteArray bytes = code.toUtf8();
        // The call is made only if the chunk compiled. Whichever step fails leaves one error value
        // on top of the stack, so one branch serves syntax and runtime errors alike. The chunk's
        // own results are dropped, as zero are asked for.
        if (luaL_loadbuffer(m_L, bytes.constData(), size_t(bytes.size()), "=globals") != LUA_OK ||
            lua_pcall(m_L, 0, 0, 0) != LUA_OK) {
            // The text is copied into a QString before the stack is cleared, because Lua may free
            // its string once nothing refers to it.
            const QString error = QString::fromUtf8(lua_tostring(m_L, -1));
            // This empties the whole stack, not just the error, so a value a test left there does
            // not survive a failed run.
            lua_settop(m_L, 0);
            // Callers take an empty text as success. An error without text, such as a table raised
            // as an error, must therefore still give something that is not empty.
            return error.isEmpty() ? QStringLiteral("error") : error;
        }
        return QString();
    }

    // A global read as an integer; -999 when it is not a number.
    lua_Integer Integer(const char* name)
    {
        lua_getglobal(m_L, name);
        // A numeric string passes lua_isnumber too. The fallback is -999 and not 0 because 0 is a
        // result the tests look for, for instance as the number of values a refused call returned.
        const lua_Integer value = lua_isnumber(m_L, -1) ? lua_tointeger(m_L, -1) : -999;
        lua_pop(m_L, 1);
        return value;
    }

private:
    lua_State* m_L;
};

// "LEVEL text" of each line logged since the last call; texts span several lines here.
QStringList TakeLines()
{
    return TestLogLines::TakeLevelAndText();
}

// Keeps the order and any repeats, so comparing the result with a list of one line also proves
// that the line was logged just once.
QStringList LinesContaining(const QStringList& lines, const QString& part)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.contains(part)) found << line;
    return found;
}

// The stack text of a global called from the chunk's first line, with these values.
QString StackText(const QString& values)
{
    // The line number is fixed at 1, so this fits only scripts that make the call on their first
    // line. Without values the text still ends in " : ".
    return QStringLiteral("\r\n callstack:\r\n file=globals line=1 : ") + values;
}

// n arguments, each 1: as script text and as the stack text writes them.
QString Ones(int n)
{
    // Ones(3) gives "1, 1, 1" and Ones(0) an empty text. The separator must stay a comma and a
    // space, since the same text is used as script source and as the expected stack text.
    QStringList ones;
    for (int i = 0; i < n; ++i) ones << QStringLiteral("1");
    return ones.join(QStringLiteral(", "));
}

// Calls the global with n arguments; the next statement stores how many results it gave.
QString CallWith(const char* name, int n)
{
    // CallWith("TSetParent", 2) gives "after = select('#', TSetParent(1, 1))". Being the last
    // argument, the call passes on all its results, so select tells no result (0) from a single
    // nil (1).
    return QStringLiteral("after = select('#', %1(%2))").arg(QLatin1String(name), Ones(n));
}

// The expected line of a refused call. The log name brings its own parentheses where the row has
// them, so none are added here.
QString CountError(const char* logName, const QString& values)
{
    return QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + QLatin1String(logName) +
           QStringLiteral(" > bad argument list size") + StackText(values);
}

// Debug mode for one scope.
class C_TDebugMode
{
public:
    // The flag is static and shared by every state, so the old value is kept and put back in the
    // destructor. That also happens when a failed ASSERT leaves the test early, and keeps debug
    // mode from leaking into later tests.
    explicit C_TDebugMode(bool on) : m_before(C_TLUABridge::s_scriptDebugMode) { C_TLUABridge::s_scriptDebugMode = on; }
    ~C_TDebugMode() { C_TLUABridge::s_scriptDebugMode = m_before; }

private:
    bool m_before;
};

// These two are fragments to search for with LinesContaining. They fit any row, because the name
// comes before the first and after the second.
const QString kCountErrorText = QStringLiteral(" > bad argument list size");
const QString kCallLineText = QStringLiteral("SCRIPT CALL to ");
}  // namespace

// Checks the registry first as rows and then as the globals of a fresh state. The count limits are
// not compared here; the frame tests below check them by calling the functions.
TEST(ScriptGlobalsRegistry, RowsStandInRegistrationOrderAndEachNameHoldsItsOwnCFunction)
{
    // Both counts must hold before the loop, which uses a row number of the registry as an index
    // into the expected table and would otherwise read past its end.
    ASSERT_EQ(ScriptGlobalCount(), 127);
    ASSERT_EQ(int(std::size(kExpectedRegistry)), 127);
    for (int row = 0; row < ScriptGlobalCount(); ++row) {
        const S_TScriptGlobal& global = ScriptGlobal(row);
        EXPECT_STREQ(global.m_name, kExpectedRegistry[row].m_name) << "row " << row;
        EXPECT_STREQ(global.m_logName, kExpectedRegistry[row].m_logName) << "row " << row;
    }
    // Only the globals built so far have their bodies.
    for (int row = 0; row < ScriptGlobalCount(); ++row) {
        // Compared as a yes or no on both sides, so a body missing for a listed name fails, and so
        // does a body present for a name that is not listed.
        const bool built = kBuiltGlobals.contains(QLatin1String(ScriptGlobal(row).m_name));
        EXPECT_EQ(ScriptGlobal(row).m_body != nullptr, built) << ScriptGlobal(row).m_name;
        // Likewise for the gate: it must be set for the developer tools globals and be null for
        // every other row.
        EXPECT_EQ(ScriptGlobal(row).m_gate != nullptr, kDevToolsGlobals.contains(QLatin1String(ScriptGlobal(row).m_name)))
            << ScriptGlobal(row).m_name;
    }
    // Sets the body this row is expected to have already, so the registry stays as it was for the
    // tests that follow while the returned pointer can still be checked.
    EXPECT_EQ(SetScriptGlobalBody("TCallFunction", &C_TLUABridge::TCallFunction), &C_TLUABridge::TCallFunction);

    C_TGlobalsState state;
    lua_State* L = state.L();
    // Two sets, so that repeats collapse: the sizes at the end show how many different names and
    // how many different functions there are.
    QSet<QString> names;
    QSet<quintptr> functions;
    for (const S_TExpectedGlobal& expected : kExpectedRegistry) {
        lua_getglobal(L, expected.m_name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << expected.m_name;
        // A function is recorded only the first time its name comes up, so the name must be added
        // to the set after this test and not before.
        if (!names.contains(QLatin1String(expected.m_name)))
            functions.insert(quintptr(reinterpret_cast<void*>(lua_tocfunction(L, -1))));
        names.insert(QLatin1String(expected.m_name));
        lua_pop(L, 1);
    }
    // 127 rows with one name used twice leave 126 names. If two names shared a function, the
    // function set would be smaller than that.
    EXPECT_EQ(names.size(), 126);
    EXPECT_EQ(functions.size(), 126);  // one function per name, none shared between names
    EXPECT_EQ(lua_gettop(L), 0);

    // The name registered twice holds the function of its first row.
    int excelRows = 0;
    for (int row = 0; row < ScriptGlobalCount(); ++row)
        if (QLatin1String(ScriptGlobal(row).m_name) == QLatin1String("TExcelFileChosenByUser")) ++excelRows;
    EXPECT_EQ(excelRows, 2);
    // Rows count from 0, so 126 is the last of the 127: the second row of this name closes the
    // registry.
    EXPECT_EQ(QLatin1String(ScriptGlobal(126).m_name), QLatin1String("TExcelFileChosenByUser"));
}

// Lets a script overwrite TLog in one state, then checks that a state made afterwards has the
// native function again.
TEST(ScriptGlobalsRegistry, AGlobalAScriptAssignsChangesOnlyItsOwnState)
{
    // Declared outside the inner block because it must outlive the first state. It is the address
    // of a C function, not an object of Lua, so it stays valid after that state is closed.
    lua_CFunction native = nullptr;
    {
        C_TGlobalsState first;
        lua_getglobal(first.L(), "TLog");
        native = lua_tocfunction(first.L(), -1);
        lua_pop(first.L(), 1);
        ASSERT_NE(native, nullptr);
        // The replacement is called in the same chunk, so the 7 proves that the assignment took
        // effect before the next state is examined.
        EXPECT_EQ(first.Run(QStringLiteral("TLog = function() return 7 end; seen = TLog()")), QString());
        EXPECT_EQ(first.Integer("seen"), 7);
    }
    C_TGlobalsState next;
    lua_getglobal(next.L(), "TLog");
    EXPECT_TRUE(lua_iscfunction(next.L(), -1));
    // The pointer is the same as before, so registration hands the same C function to each of the
    // two states.
    EXPECT_EQ(lua_tocfunction(next.L(), -1), native);
    lua_pop(next.L(), 1);
}

// The issue's own cases, their lines written out in full.
TEST(ScriptGlobalsFrame, CountErrorsLogTheirLineReturnNothingAndTheScriptGoesOn)
{
    struct S_TCase
    {
        const char* call;
        // The line up to the stack text, which the test adds itself from the arguments of the
        // call.
        const char* line;
    };
    // The cases cover a count below the minimum, a count above the maximum, both ends of TDump's
    // range of 1 to 3, a log name without parentheses and one spelled differently from the script
    // name.
    const S_TCase cases[] = {
        {"TSetFading(1, 2)", "ERROR <SCRIPT> SYSTEM > TSetFading() > bad argument list size"},
        {"TGetNextChar(1)", "ERROR <SCRIPT> SYSTEM > TGetNextChar() > bad argument list size"},
        {"TDump()", "ERROR <SCRIPT> SYSTEM > TDump() > bad argument list size"},
        {"TDump(1, 2, 3, 4)", "ERROR <SCRIPT> SYSTEM > TDump() > bad argument list size"},
        {"TLoadMeeting(1, 2)", "ERROR <SCRIPT> SYSTEM > TLoadMeeting > bad argument list size"},
        {"TGetFingerStatus()", "ERROR <SCRIPT> SYSTEM > TGetfingerStatus() > bad argument list size"},
        {"TCallFunction()", "ERROR <SCRIPT> SYSTEM > TCallFunction() > bad argument list size"},
        {"TSetScrollArea(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)", "ERROR <SCRIPT> SYSTEM > TSetScrollArea() > bad argument list size"},
    };
    C_TGlobalsState state;
    // The result is dropped on purpose: it clears lines logged earlier, so that each later
    // comparison sees only what its own call logged.
    TakeLines();
    for (const S_TCase& test : cases) {
        const QString call = QLatin1String(test.call);
        // Cuts out what stands between the parentheses: "TSetFading(1, 2)" gives "1, 2" and
        // "TDump()" gives an empty text. It relies on the closing parenthesis being the last
        // character and on arguments being parted by a comma and a space.
        const QString values = call.mid(call.indexOf(QLatin1Char('(')) + 1).chopped(1);
        // The variable is set to nil first, so a count left by the previous case cannot pass for
        // this one. An empty text from Run shows that the refusal did not raise a Lua error and
        // the rest of the chunk ran.
        EXPECT_EQ(state.Run(QStringLiteral("after = nil; local n = select('#', %1); after = n").arg(call)), QString()) << test.call;
        EXPECT_EQ(state.Integer("after"), 0) << test.call;
        // The whole list is compared, so a second line of any kind would fail the case too.
        EXPECT_EQ(TakeLines(), QStringList{QLatin1String(test.line) + StackText(values)}) << test.call;
        EXPECT_EQ(lua_gettop(state.L()), 0);
    }
}

// Derives the refused counts from each row's limits and expects the same for each: one error line,
// no results and no Lua error.
TEST(ScriptGlobalsFrame, EveryRowWithACountRuleRefusesEachCountOutsideIt)
{
    C_TGlobalsState state;
    TakeLines();
    int refusals = 0;
    for (const S_TExpectedGlobal& row : kExpectedRegistry) {
        // Untested rows have no count to refuse. The developer tools globals have a rule, but
        // their gate stops the call before the count is tested, so no error line would come.
        if (row.m_min == kUntested || kDevToolsGlobals.contains(QLatin1String(row.m_name))) continue;
        QList<int> outside;
        // Nothing lies below a minimum of 0. For TSetFading, with 3 and 3, the two lines give 0,
        // 2, 4 and 7; for a minimum of 1 the count 0 is simply tried twice.
        if (row.m_min > 0) outside << 0 << row.m_min - 1;
        if (row.m_max != kAny) outside << row.m_max + 1 << row.m_max + 4;
        for (int count : outside) {
            ASSERT_EQ(state.Run(QStringLiteral("after = nil; ") + CallWith(row.m_name, count)), QString()) << row.m_name;
            EXPECT_EQ(state.Integer("after"), 0) << row.m_name << " with " << count;
            EXPECT_EQ(TakeLines(), QStringList{CountError(row.m_logName, Ones(count))}) << row.m_name << " with " << count;
            ++refusals;
        }
    }
    // A floor on the number of calls made. Without it the test would still pass if the loops
    // skipped nearly every row.
    EXPECT_GT(refusals, 150);
}

// The counterpart of the test above. The real bodies run here with arguments that are all 1 and no
// controller, so they may log lines of their own; only the count error must be absent.
TEST(ScriptGlobalsFrame, CountsInsideTheRuleAndUntestedRowsNeverLogTheCountError)
{
    C_TGlobalsState state;
    TakeLines();
    for (const S_TExpectedGlobal& row : kExpectedRegistry) {
        // Untested rows get 0, 1 and 5 arguments. A row without an upper limit gets its minimum,
        // one more and six more, so TFollow's open-ended neighbour TEndMove gets 1, 2 and 7. A
        // closed range is tried in full, as 1, 2 and 3 for TDump.
        QList<int> inside;
        if (row.m_min == kUntested)
            inside << 0 << 1 << 5;
        else if (row.m_max == kAny)
            inside << row.m_min << row.m_min + 1 << row.m_min + 6;
        else
            for (int count = row.m_min; count <= row.m_max; ++count) inside << count;
        for (int count : inside) {
            // An assertion, so the first call that raises a Lua error ends the test instead of
            // leaving its effects to the rows after it.
            ASSERT_EQ(state.Run(CallWith(row.m_name, count)), QString()) << row.m_name << " with " << count;
            const QStringList lines = TakeLines();
            EXPECT_TRUE(LinesContaining(lines, kCountErrorText).isEmpty()) << row.m_name << " with " << count;
        }
    }
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

// Tries the call line with debug mode on, first in single calls and then for the rows in turn, and
// afterwards makes sure that none is written with it off.
TEST(ScriptGlobalsFrame, DebugModeWritesTheCallLineOfRowsMarkedYesBeforeTheCountTest)
{
    C_TGlobalsState state;
    TakeLines();
    {
        // Lives only to the end of this block, so the flag is restored before the second part sets
        // it to off.
        C_TDebugMode debug(true);
        ASSERT_EQ(state.Run(QStringLiteral("TSetFading(5, 0.5, 1)")), QString());
        // The body's own lines (no item 5 here) come after it.
        EXPECT_EQ(LinesContaining(TakeLines(), kCallLineText),
                  QStringList{QStringLiteral("SCRIPT CALL to TSetFading() : ") + StackText(QStringLiteral("5, 0.5, 1"))});

        // The call line comes first, then the count error; a row marked no writes only the error.
        ASSERT_EQ(state.Run(QStringLiteral("TSetFading(1, 2)")), QString());
        // Compared as a whole and in order: this is what proves that the call line is written
        // before the count is tested, and that a refused call gets one as well.
        EXPECT_EQ(TakeLines(), (QStringList{QStringLiteral("SCRIPT CALL to TSetFading() : ") + StackText(QStringLiteral("1, 2")),
                                            CountError("TSetFading()", QStringLiteral("1, 2"))}));
        ASSERT_EQ(state.Run(QStringLiteral("TDump()")), QString());
        EXPECT_EQ(TakeLines(), QStringList{CountError("TDump()", QString())});

        for (const S_TExpectedGlobal& row : kExpectedRegistry) {
            // The gate of these globals returns before the call line, so although their rows are
            // marked yes there is nothing to expect.
            if (kDevToolsGlobals.contains(QLatin1String(row.m_name))) continue;
            // TSetDebugMode(1) watches item 1, whose handling the item globals then log.
            C_TLUABridge::s_debugItemId = 0;
            // The count must fit the rule. Untested rows take 2 arguments, the others their
            // minimum, so Ones(count) is also the stack text to expect.
            const int count = row.m_min == kUntested ? 2 : row.m_min;
            ASSERT_EQ(state.Run(CallWith(row.m_name, count)), QString()) << row.m_name;
            // Bodies may log more than the call line, so the lines are filtered before they are
            // compared.
            const QStringList callLines = LinesContaining(TakeLines(), kCallLineText);
            if (row.m_callLine)
                EXPECT_EQ(callLines, QStringList{QStringLiteral("SCRIPT CALL to ") + QLatin1String(row.m_logName) +
                                                 QStringLiteral(" : ") + StackText(Ones(count))})
                    << row.m_name;
            else
                EXPECT_TRUE(callLines.isEmpty()) << row.m_name;
        }
    }
    // Sets the mode to off explicitly, so the loop does not depend on the value that was in force
    // before this test.
    C_TDebugMode debug(false);
    // The developer tools globals need no exception here: no call line is expected from them
    // either.
    for (const S_TExpectedGlobal& row : kExpectedRegistry) {
        C_TLUABridge::s_debugItemId = 0;
        ASSERT_EQ(state.Run(CallWith(row.m_name, row.m_min == kUntested ? 1 : row.m_min)), QString()) << row.m_name;
        EXPECT_TRUE(LinesContaining(TakeLines(), kCallLineText).isEmpty()) << row.m_name;
    }
}

namespace {
// Counts the runs of CountingBody. It has to be global because a body is a plain C function with
// no object to keep state in; each use sets it back to 0 first.
int g_bodyCalls = 0;
// [any] -> [arguments seen, "body"]
int CountingBody(lua_State* L)
{
    ++g_bodyCalls;
    // Must be read before anything is pushed. A C function starts with just its arguments on the
    // stack, so at this point the top is their number.
    const int arguments = lua_gettop(L);
    lua_pushinteger(L, arguments);
    lua_pushliteral(L, "body");
    // Tells Lua that the two topmost values are the results; the arguments below them are
    // discarded.
    return 2;
}
}  // namespace

// Swaps bodies in the registry while a state exists, and checks when the frame runs them and that
// the old ones come back.
TEST(ScriptGlobalsFrame, ABodyRunsOnlyOnceTheCountFitsAndServesEveryRowOfItsName)
{
    // An unknown name gives null.
    EXPECT_EQ(SetScriptGlobalBody("TNoSuchGlobal", &CountingBody), nullptr);
    // Keeps every row's body as it is now, to compare with after the scoped replacements have
    // ended.
    QList<T_ScriptGlobalBody> bodies;
    for (int row = 0; row < ScriptGlobalCount(); ++row) bodies << ScriptGlobal(row).m_body;
    C_TGlobalsState state;  // made before the bodies change: it runs them all the same
    TakeLines();
    {
        // Puts the old body back when the block ends, also if an assertion leaves it early.
        C_TScopedScriptGlobalBody fading("TSetFading", &CountingBody);
        g_bodyCalls = 0;
        ASSERT_EQ(state.Run(QStringLiteral("n, text = TSetFading(1, 2, 3)")), QString());
        EXPECT_EQ(g_bodyCalls, 1);
        EXPECT_EQ(state.Integer("n"), 3);
        ASSERT_EQ(state.Run(QStringLiteral("after = select('#', TSetFading(1, 2))")), QString());
        // Still 1 from the call before: with two arguments the count test refused the call and the
        // body was not reached.
        EXPECT_EQ(g_bodyCalls, 1);
        EXPECT_EQ(state.Integer("after"), 0);
        EXPECT_EQ(TakeLines(), QStringList{CountError("TSetFading()", QStringLiteral("1, 2"))});

        C_TScopedScriptGlobalBody excel("TExcelFileChosenByUser", &CountingBody);
        for (int row = 0; row < ScriptGlobalCount(); ++row) {
            // Both rows of the repeated name must have the new body, not only the first one found.
            if (QLatin1String(ScriptGlobal(row).m_name) == QLatin1String("TExcelFileChosenByUser")) {
                EXPECT_EQ(ScriptGlobal(row).m_body, &CountingBody) << "row " << row;
            }
        }
        // This name's rows are untested, so four arguments reach the body, which reports them as
        // 4.
        ASSERT_EQ(state.Run(QStringLiteral("n = TExcelFileChosenByUser(1, 2, 3, 4)")), QString());
        EXPECT_EQ(state.Integer("n"), 4);
    }
    // Each row has its own body back.
    for (int row = 0; row < ScriptGlobalCount(); ++row) EXPECT_EQ(ScriptGlobal(row).m_body, bodies[row]) << ScriptGlobal(row).m_name;
    // Checks the restored body by its effect as well: a fitting call no longer counts, and gives
    // no results where the counting body gave two.
    g_bodyCalls = 0;
    ASSERT_EQ(state.Run(QStringLiteral("after = select('#', TSetFading(1, 2, 3))")), QString());
    EXPECT_EQ(g_bodyCalls, 0);
    EXPECT_EQ(state.Integer("after"), 0);
}

// Reads values straight from the stack, without the frame, to pin down the conversion alone.
TEST(ScriptGlobalsArguments, AnItemNumberIsTheLow32BitsOfTheNumberAsA64BitInteger)
{
    struct S_TCase
    {
        const char* script;
        quint32 number;
    };
    // The number is cut toward zero, then reduced to its low 32 bits: -1.5 becomes -1 and so
    // 4294967295, and 2^40 + 23 becomes 23 because 2^40 is a multiple of 2^32. What does not fit
    // 64 bits, or is no number at all, gives 0.
    const S_TCase cases[] = {
        {"0", 0},
        {"5", 5},
        {"-1", 4294967295u},  // a script's "no item"
        {"-1.5", 4294967295u},
        {"12.9", 12},
        {"-0.5", 0},
        {"2^40 + 23", 23},
        {"2^40 + 5", 5},
        {"2^32 + 7", 7},
        {"4294967295", 4294967295u},
        {"406008603", 406008603u},
        {"'23'", 23},  // a numeric string converts as Lua converts it
        {"0/0", 0},    // NaN
        {"-(0/0)", 0},
        {"math.huge", 0},
        {"-math.huge", 0},
        {"2^63", 0},  // just outside the 64-bit range
        {"-2^63", 0}, // its lowest value: low bits 0
        {"-2^63 - 2^12", 0},
        {"1e300", 0},
        {"2^52 + 9", 9},  // still exact in a double
        {"nil", 0},
        {"'x'", 0},
        {"{}", 0},
        {"true", 0},
    };
    C_TGlobalsState state;
    lua_State* L = state.L();
    for (const S_TCase& test : cases) {
        // Prefixing "return" makes the expression a chunk whose one result stays on top of the
        // stack, where index -1 finds it.
        ASSERT_EQ(luaL_dostring(L, (QStringLiteral("return ") + QLatin1String(test.script)).toUtf8().constData()), LUA_OK)
            << test.script;
        EXPECT_EQ(LuaGetItemNumber(L, -1), test.number) << test.script;
        // Clears the result, so the values of earlier cases do not pile up on the stack.
        lua_settop(L, 0);
    }
}

namespace {
// [text] -> [the text as read]
int TextEchoBody(lua_State* L)
{
    // The text goes back with its length given, so a zero byte inside it does not cut it short.
    const QByteArray text = LuaGetString(L, 1).toUtf8();
    lua_pushlstring(L, text.constData(), size_t(text.size()));
    return 1;
}
}  // namespace

TEST(ScriptGlobalsArguments, ATextArgumentIsAStringsUtf8AndEmptyForAnyOtherType)
{
    struct S_TCase
    {
        const char* script;
        QString text;
    };
    // The doubled backslashes leave Lua its own escapes: \195\169 are the two UTF-8 bytes of an
    // accented e. The text with a zero byte needs its length of 3 on the expected side too, or it
    // would end after the "a".
    const S_TCase cases[] = {
        {"12", QString()},  // numbers are not converted
        {"12.5", QString()},
        {"'12'", QStringLiteral("12")},
        {"'abc'", QStringLiteral("abc")},
        {"''", QString()},
        {"'\\195\\169t\\195\\169'", QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
        {"'a\\0b'", QString::fromUtf8("a\0b", 3)},
        {"true", QString()},
        {"nil", QString()},
        {"{}", QString()},
        {"print", QString()},
    };
    C_TGlobalsState state;
    lua_State* L = state.L();
    for (const S_TCase& test : cases) {
        ASSERT_EQ(luaL_dostring(L, (QStringLiteral("return ") + QLatin1String(test.script)).toUtf8().constData()), LUA_OK)
            << test.script;
        // A null QString equals an empty one, so this comparison does not tell an empty string
        // argument from an argument of another type.
        EXPECT_EQ(LuaGetString(L, -1), test.text) << test.script;
        // Lua's own lua_tolstring turns a number on the stack into a string in place. This makes
        // sure that reading does not do so: the two scripts that start with 12 must still be
        // numbers, while the quoted '12' starts with a quote and is a string.
        EXPECT_EQ(lua_type(L, -1) == LUA_TNUMBER, QByteArray(test.script).startsWith("12")) << "left as it was";
        lua_settop(L, 0);
    }
    // The stack was cleared by the last case, so index 1 holds no value at all, which is not the
    // same as holding nil.
    EXPECT_EQ(LuaGetString(L, 1), QString());  // an empty stack slot

    // Through the frame, as a body reads its text argument.
    C_TScopedScriptGlobalBody body("TLog", &TextEchoBody);
    // TLog takes exactly one argument, and an explicit nil counts as one, so all three calls pass
    // the count test and reach the body.
    ASSERT_EQ(state.Run(QStringLiteral("a = TLog(12); b = TLog('12'); c = TLog(nil)")), QString());
    // The pairs must all have one type for the list to be formed; each deduces to two plain C
    // string pointers.
    for (const auto& [name, text] : {std::pair{"a", ""}, std::pair{"b", "12"}, std::pair{"c", ""}}) {
        lua_getglobal(L, name);
        // Even where nothing was read, the body pushes an empty string, so the script gets a
        // string and not nil.
        EXPECT_EQ(lua_type(L, -1), LUA_TSTRING) << name;
        EXPECT_STREQ(lua_tostring(L, -1), text) << name;
        lua_pop(L, 1);
    }
}

namespace {
// What ItemReadingBody saw in its last call. The defaults stand for "not called", so a test
// assigns a new one before each call.
struct S_TItemRead
{
    int calls = 0;
    quint32 number = 0;
    // Only compared with null by the tests; it is not owned here.
    C_TItem* item = nullptr;
};
S_TItemRead g_itemRead;

// A TGetParent body that reads its item as every item global does: [item] -> [its number] or [].
int ItemReadingBody(lua_State* L)
{
    ++g_itemRead.calls;
    // The number is read on its own as well, so a test can see it even when the lookup finds no
    // item.
    g_itemRead.number = LuaGetItemNumber(L, 1);
    g_itemRead.item = LuaGetItemArgument(L, 1, QStringLiteral("TGetParent()"));
    // Returning no result leaves the script's variable nil, which Integer then reports as -999.
    if (!g_itemRead.item) return 0;
    lua_pushinteger(L, lua_Integer(g_itemRead.item->GetID()));
    return 1;
}
}  // namespace

// Gives the item tests what the plain tests lack: a controller whose item manager knows item 23
// and does not know item 999999.
class ScriptGlobalsItems : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because the item manager is then fetched from m_main.
        CreateAndInit();
        m_items = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
        ASSERT_NE(m_items, nullptr);
        // An item 23 that is already there is used as it is; a second one with the same number is
        // not added.
        if (!m_items->GetTableItem(23)) {
            ASSERT_TRUE(m_items->AddItem(new C_TItem(m_items, 23)));
        }
        // The cases for an unknown item rest on this number being free.
        ASSERT_EQ(m_items->GetTableItem(999999), nullptr);
    }

    C_TItemManager* m_items = nullptr;
};

// Runs item arguments through the frame to the reading body, and compares the item found, the
// script's result and the lines logged.
TEST_F(ScriptGlobalsItems, TheItemArgumentLogsZeroAndUnknownNumbersAndIsSilentForMinusOne)
{
    struct S_TCase
    {
        const char* argument;
        const char* stackValue;  // null: no line
        // The part between the global's name and the stack text, with its spaces, which belong to
        // the logged line; null where no line is expected.
        const char* error;
        bool found;
    };
    // The lookup uses the low 32 bits, while the stack text shows the value as passed: 2^40 +
    // 999999 looks up 999999 but is written as 1.09951e+12, with six significant digits. The text
    // 'x' reads as 0 and so gets the message for zero.
    const S_TCase cases[] = {
        {"23", nullptr, nullptr, true},
        {"2^40 + 23", nullptr, nullptr, true},
        {"-1", nullptr, nullptr, false},
        {"0", "0", " > item ID  = 0 ", false},
        {"999999", "999999", " > item NULL ", false},
        {"2^40 + 999999", "1.09951e+12", " > item NULL ", false},
        {"'x'", "x", " > item ID  = 0 ", false},
        {"math.huge", "inf", " > item ID  = 0 ", false},
    };
    C_TScopedScriptGlobalBody body("TGetParent", &ItemReadingBody);
    C_TGlobalsState state;
    TakeLines();
    for (const S_TCase& test : cases) {
        g_itemRead = S_TItemRead();
        ASSERT_EQ(state.Run(QStringLiteral("got = nil; got = TGetParent(%1)").arg(QLatin1String(test.argument))), QString());
        EXPECT_EQ(g_itemRead.calls, 1) << test.argument;
        EXPECT_EQ(g_itemRead.item != nullptr, test.found) << test.argument;
        // The item's own number comes back, so 2^40 + 23 gives 23 as well. A failed lookup returns
        // nothing and leaves "got" nil.
        EXPECT_EQ(state.Integer("got"), test.found ? 23 : -999) << test.argument;
        // Taken once and kept, since taking the lines also removes them and they are needed in
        // several checks below.
        const QStringList lines = TakeLines();
        // Not even a line from elsewhere may appear for an item that is found or for -1.
        if (!test.error) {
            EXPECT_TRUE(lines.isEmpty()) << test.argument << ": " << lines.join(QLatin1Char('|')).toStdString();
            continue;
        }
        const QStringList expected{QStringLiteral("ERROR <SCRIPT> SYSTEM > TGetParent()") + QLatin1String(test.error) +
                                   StackText(QLatin1String(test.stackValue))};
        // An unknown number is looked up, and the manager may say so too; 0 is never looked up.
        if (g_itemRead.number == 0)
            EXPECT_EQ(lines, expected) << test.argument;
        else
            EXPECT_EQ(LinesContaining(lines, QStringLiteral("<SCRIPT> ")), expected) << test.argument;
    }

    // NaN reads as 0; its text form is the platform's, so only the start is fixed.
    g_itemRead = S_TItemRead();
    ASSERT_EQ(state.Run(QStringLiteral("TGetParent(0/0)")), QString());
    EXPECT_EQ(g_itemRead.number, 0u);
    const QStringList lines = TakeLines();
    // Must hold before the first line is indexed.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > TGetParent() > item ID  = 0 ") + StackText(QString())))
        << lines[0].toStdString();

    // The count test still comes first: no body, no item read.
    g_itemRead = S_TItemRead();
    // One argument too many for TGetParent. Item 23 exists, so only the count can be the reason
    // that the body is not called.
    ASSERT_EQ(state.Run(QStringLiteral("TGetParent(23, 23)")), QString());
    EXPECT_EQ(g_itemRead.calls, 0);
    EXPECT_EQ(TakeLines(), QStringList{CountError("TGetParent()", QStringLiteral("23, 23"))});
}

TEST(ScriptGlobalsArgumentsWithoutController, AnItemLookupWithoutTheControllerFindsNothingAndSaysSo)
{
    // Each case runs in a process of its own: no controller of another case is left.
    ASSERT_EQ(C_TMain::Get(), nullptr);
    C_TGlobalsState state;
    TakeLines();
    // Pushed directly and not passed by a script. No function is running, so the stack text in the
    // expected line is just the value, without a file or line number.
    lua_pushinteger(state.L(), 5);
    // The first call is given the number 5 itself, the second reads it from stack index 1; both
    // must end in the same line.
    EXPECT_EQ(LuaGetItem(state.L(), QStringLiteral("TGetOwner()"), 5), nullptr);
    EXPECT_EQ(LuaGetItemArgument(state.L(), 1, QStringLiteral("TGetOwner()")), nullptr);
    const QString line = QStringLiteral("ERROR <SCRIPT> SYSTEM > TGetOwner() > item NULL \r\n callstack:5");
    EXPECT_EQ(TakeLines(), (QStringList{line, line}));
    // Lands at index 2, above the 5 that is still on the stack. As -1 means "no item", the missing
    // controller is not reported for it.
    lua_pushinteger(state.L(), -1);
    EXPECT_EQ(LuaGetItemArgument(state.L(), 2, QStringLiteral("TGetOwner()")), nullptr);
    EXPECT_TRUE(TakeLines().isEmpty());
}
