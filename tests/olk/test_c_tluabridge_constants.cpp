// The global constants every package's state gets: each name and value, nothing else set,
// the double-click pair after the input seen so far, and a script's own changes.
#include "c_tinput.h"
#include "c_tinputprobe.h"
#include "testsupport.h"
#include "tscriptglobals.h"

#include <QApplication>
#include <QSet>
#include <gtest/gtest.h>
#include <lua.hpp>

namespace {
// One row of expectation: a global's name and the integer a script must read from it. The full
// table and the shorter list of easily mistaken values share this type, and both are checked the
// same way: a fresh Lua state gets its constants, each name is looked up in it, and the result is
// compared with the row.
struct S_TExpectedConstant
{
    const char* m_name;
    lua_Integer m_value;
};

// Every constant but the double-click pair; tabObject stands once, with its final value.
// These values are the scripts' contract, written out here once: the state takes each from its
// numbering's own list, so a changed entry of a list shows here.
const S_TExpectedConstant kExpectedConstants[] = {
    {"FLAG_FOCUS", 0},
    {"FLAG_MOVE", 1},
    {"FLAG_ROTATE", 2},
    {"FLAG_HIDE", 4},
    {"FLAG_DISABLE", 5},
    {"FLAG_CONTAINER", 3},
    {"FLAG_RELEASE_ON_TOP", 6},
    {"FLAG_LINKABLE", 7},
    {"FLAG_NO_SCALE_RENDER", 9},
    {"FLAG_NO_ROTATE_RENDER", 16},
    {"FLAG_PRIVATE_ZONE", 10},
    {"FLAG_KEEP_OWNERSHIP", 11},
    {"FLAG_SHADOW", 12},
    {"FLAG_3D_ISO", 14},
    {"FLAG_NOT_SAVEABLE", 15},
    {"FLAG_HIDING_ZONE", 17},
    {"FLAG_LINK_TARGET", 18},
    {"FLAG_CUSTOM", 32},
    {"FLAG_HAND", 8},
    {"PROPERTY_POSITION_VALUE", 1},
    {"PROPERTY_POSITION_DOCK", 2},
    {"PROPERTY_POSITION_MARGIN", 3},
    {"PROPERTY_RESSOURCE_TYPE", 4},
    {"PROPERTY_RESSOURCE_VALUE", 5},
    {"PROPERTY_RESSOURCE_INDEX", 6},
    {"PROPERTY_PEN_WIDTH", 7},
    {"PROPERTY_SIZE_VALUE", 8},
    {"PROPERTY_ORIGIN_POSITION", 9},
    {"PROPERTY_ORIGIN_SIZE", 14},
    {"PROPERTY_CLIC_CALLBACK", 28},
    {"PROPERTY_RESSOURCE_PRIVATE_VALUE", 10},
    {"PROPERTY_RESSOURCE_HIGHLIGHT_VALUE", 11},
    {"PROPERTY_TYPE", 12},
    {"PROPERTY_TEXT_RANGE", 42},
    {"PROPERTY_TEXT_FONT_NAME", 15},
    {"PROPERTY_TEXT_ITALIC", 16},
    {"PROPERTY_TEXT_UNDERLINE", 17},
    {"PROPERTY_TEXT_BOLD", 39},
    {"PROPERTY_TEXT_ALIGN", 18},
    {"PROPERTY_TEXT_WORDWRAP", 23},
    {"PROPERTY_COLOR", 19},
    {"PROPERTY_RENDERERVIEW_SIZE", 20},
    {"PROPERTY_RENDERERVIEW_FULLSCREEN", 21},
    {"PROPERTY_RENDERERVIEW_SHOWCURSOR", 22},
    {"PROPERTY_SCENE_VISIBLE", 24},
    {"PROPERTY_SCENE_INTERACTIVE", 26},
    {"PROPERTY_SCENE_FIXE", 27},
    {"PROPERTY_ROOM_KEY", 30},
    {"PROPERTY_ROOM_NAME", 35},
    {"PROPERTY_ROOM_PREMIUM", 38},
    {"PROPERTY_ROOM_CURRENT_USER_ID", 33},
    {"PROPERTY_ROOM_MAX_USER", 31},
    {"PROPERTY_ROOM_NB_USER", 32},
    {"PROPERTY_ROOM_REMAINING_TIME", 34},
    {"PROPERTY_USER_ID", 60},
    {"PROPERTY_USER_NAME", 61},
    {"PROPERTY_USER_COLOR", 62},
    {"PROPERTY_USER_IS_MASTER", 64},
    {"PROPERTY_USER_IS_OWNER", 63},
    {"PROPERTY_USER_LISTEN_ZONE", 65},
    {"PROPERTY_USER_TALK_ZONE", 66},
    {"PROPERTY_USER_WEBCAMID", 67},
    {"PROPERTY_USER_HANDUP", 68},
    {"PROPERTY_SLOT_STATUS", 36},
    {"PROPERTY_NETWORK_STATUS", 37},
    {"PROPERTY_REFERENCES_FOR_ALL", 40},
    {"PROPERTY_HAS_CHANGED", 45},
    {"PROPERTY_CHAT_MESSAGE", 50},
    {"PROPERTY_CHAT_RECEIVER", 51},
    {"PROPERTY_CHAT_SENDER", 52},
    {"PROPERTY_SOUND_DIMENSION", 53},
    {"PROPERTY_SOUND_PLAY", 54},
    {"PROPERTY_SOUND_STATUS", 56},
    {"PROPERTY_SOUND_LOOP", 55},
    {"PROPERTY_VIDEO_PLAY", 57},
    {"PROPERTY_VIDEO_STATUS", 58},
    {"PROPERTY_SPRITE_ADJUST_TO_BITMAP", 70},
    {"PROPERTY_VIDEO_LOOP", 59},
    {"PROPERTY_CUSTOM", 1000},
    {"RESOURCE_TYPE_BITMAP", 1},
    {"RESOURCE_TYPE_TEXT", 2},
    {"RESOURCE_TYPE_BITMAPSTREAM", 3},
    {"RESOURCE_TYPE_AUDIOSTREAM", 4},
    {"RESOURCE_TYPE_VIDEOFILE", 5},
    {"RESOURCE_TYPE_VIDEOSTREAM", 6},
    {"RESOURCE_TYPE_HTML", 7},
    {"RESOURCE_TYPE_LAYER", 8},
    {"RESOURCE_TYPE_PATH", 9},
    {"DOCUMENT_IMAGE", 1},
    {"DOCUMENT_PDF", 2},
    {"DOCUMENT_OFFICE", 3},
    {"TCONF_MICRO_ENABLE", 1},
    {"TCONF_MICRO_VOLUME", 2},
    {"TCONF_SOUND_ENABLE", 3},
    {"TCONF_SOUND_VOLUME", 4},
    {"TCONF_WEBCAM_ENABLE", 5},
    {"TCONF_AUTO_JOIN", 6},
    {"TCONF_FEED_BACK_COUNT", 7},
    {"TCONF_MAGNET_ON_TABLE", 39},
    {"TCONF_REMEMBER_PASSWD", 8},
    {"TCONF_ONGOING_SESSION", 10},
    {"TCONF_ALREADY_CREATE_EMPTY_MEETING", 22},
    {"SLOT_STATUS_CLOSE", 0},
    {"SLOT_STATUS_OPEN", 1},
    {"SLOT_STATUS_RESERVED", 2},
    {"SLOT_STATUS_TAKEN", 3},
    {"NETWORK_OFFLINE", 0},
    {"NETWORK_CONNECTING", 1},
    {"NETWORK_TABLED", 2},
    {"NETWORK_RECONNECTING", 3},
    {"NETWORK_DISCONNNECTED", 4},
    {"TOP_Z_FOR_HAND", 268435440},
    {"NB_Z_IN_HAND", 4095},
    {"PRIVATE_ZONE_Z", 268369920},
    {"_3D_ISO_Z", 1024},
    {"ANIMATOR_MODE", 1},
    {"SHOW_ROOM_CODE", 0},
    {"MAX_TOUCHPOINT", 9},
    {"ItemRootID", 1},
    {"ItemRoomID", 20},
    {"ItemSceneFirst", 50},
    {"ItemSceneLast", 65},
    {"ItemGuestID", 100},
    {"ItemReferencer", 1024},
    {"ItemUserDefined", 3355443},
    {"DK_None", 0},
    {"DK_Top", 1},
    {"DK_Bottom", 2},
    {"DK_Left", 3},
    {"DK_Right", 4},
    {"DK_TopLeft", 5},
    {"DK_TopRight", 6},
    {"DK_BottomLeft", 7},
    {"DK_BottomRight", 8},
    {"DK_Center", 9},
    {"OLKTextAlignLeft", 0},
    {"OLKTextAlignCenter", 1},
    {"OLKTextAlignRight", 2},
    {"OLKTextAlignTop", 3},
    {"OLKTextAlignBottom", 4},
    {"OLKTextAlignJustify", 5},
    {"zoneNull", 0},
    {"zoneDefault", 1},
    {"zoneAll", 255},
    {"HTTP_SUCCESS", 0},
    {"HTTP_NETWORK_ERROR", 1},
    {"ERR_WRITE_ERROR", 3},
    {"ERR_AUTHENTICAION_ERROR", 100},
    {"ERR_INVALID_EMAIL_FORMAT", 101},
    {"ERR_INVALID_NICKNAME_FORMAT", 102},
    {"ERR_INVALID_PASSSWORD_FORMAT", 103},
    {"ERR_PASSSWORDS_MISMATCH", 104},
    {"ERR_AUTHENTICAION_REQUIRED", 106},
    {"ERR_ACCOUNT_CREATION_FAILED", 105},
    {"ERR_ROOM_ERROR", 200},
    {"ERR_ROOM_SYNTAX_ERROR", 201},
    {"ERR_ROOM_NOT_FOUND", 202},
    {"ERR_ROOM_NO_SERVER", 203},
    {"ERR_ROOM_DIFFERENT_PROTOCOL", 204},
    {"ERR_ROOM_DIFFERENT_VERSION", 205},
    {"ERR_ROOM_EXPIRED", 206},
    {"ERR_ACCESS_FORBIDEN", 403},
    {"ERR_MAINTENANCE", 503},
    {"ERR_INTERNAL_ERROR", 666},
    {"KEY_UP", 16777235},
    {"KEY_DOWN", 16777237},
    {"KEY_LET", 16777234},
    {"KEY_RIGHT", 16777236},
    {"KEY_HOME", 16777232},
    {"KEY_END", 16777233},
    {"KEY_SUPPR", 16777223},
    {"KEY_PLUS", 43},
    {"KEY_MINUS", 45},
    {"KEY_PAGE_UP", 16777238},
    {"KEY_PAGE_DOWN", 16777239},
    {"EventClick", 1},
    {"EventMousePress", 9},
    {"EventMouseUp", 10},
    {"EventMouseDblClick", 11},
    {"EventMouseMove", 15},
    {"EventMouseWheel", 93},
    {"EventTouchPress", 17},
    {"EventTouchUp", 18},
    {"EventTouchDblTap", 19},
    {"EventTouchMove", 22},
    {"EndTableSelfQuit", 1},
    {"EndTableByOwner", 2},
    {"EndTableKickByOwner", 3},
    {"EndTableDisconnect", 4},
    {"EndTableTimeout", 5},
    {"EndTableSessionTimeOver", 6},
    {"EndTableFull", 7},
    {"EndTableClose", 8},
    {"EndTableCannotConnect", 9},
    {"modeCursor", 1},
    {"modeMoveItem", 2},
    {"modeView", 3},
    {"modeMultiSelect", 4},
    {"modeDraw", 5},
    {"modeUnlock", 6},
    {"modeKill", 7},
    {"modeLink", 8},
    {"modeDeleteLink", 9},
    {"modeCustomAction", 10},
    {"DIALOGBOX_BUTTON_NONE", 0},
    {"DIALOGBOX_BUTTON_OK", 1},
    {"DIALOGBOX_BUTTON_CANCEL", 2},
    {"DIALOGBOX_BUTTON_YES", 4},
    {"DIALOGBOX_BUTTON_NO", 8},
    {"DIALOGBOX_BUTTON_NO_ICON", 0},
    {"DIALOGBOX_BUTTON_INFORMATION_ICON", 1},
    {"DIALOGBOX_BUTTON_WARNING_ICON", 2},
    {"DIALOGBOX_BUTTON_CRITICAL_ICON", 3},
    {"DIALOGBOX_BUTTON_QUESTION_ICON", 4},
    {"EventDialogBox", 105},
    {"EventExcelChooseFileDialogBox", 108},
    {"EventLuaError", 109},
    {"ActionDrag", 101},
    {"ActionClick", 102},
    {"ActionResize", 108},
    {"ActionDblClick", 103},
    {"ActionRightClick", 104},
    {"ActionSetVisible", 105},
    {"ActionUpdatePicto", 106},
    {"ActionPin", 107},
    {"MAX_CLIENT_PER_SESSION", 120},
    {"WEBCAM_DEVICE_ID", 10},
    {"AUDIO_SOURCE_ID", 1},
    {"DEFINE_NO_CREATE_ACCOUNT", 0},
    {"PANEL_WEBCAM_WIDTH", 256},
    {"RPAGE_OPTION", 6},
    {"RPAGE_HOME", 6},
    {"RPAGE_LOAD", 5},
    {"RPAGE_JOIN", 6},
    {"RPAGE_TABLE", 6},
    {"RPAGE_MEETINGS", 6},
    {"ENABLE_UNDO_REDO", 0},
    {"tabWebcams", 0},
    {"tabChat", 1},
    {"tabUsers", 2},
    {"tabObject", 0},
    {"tabAdvanced", 1},
    {"tabCommon", 2},
    {"tabGlobal", 3},
    {"tabCard", 0},
    {"tabDice", 1},
    {"tabCounterWheel", 2},
    {"tabCounterText", 3},
    {"tabPrivateHand", 4},
    {"tabAligner", 5},
    {"tabManipulator", 6},
    {"tabBag", 7},
};

// The globals of a fresh state with the standard libraries.
QSet<QString> GlobalNames(lua_State* L)
{
    // Called twice for each state, before and after the constants are set, so that the difference
    // between the two sets gives the names that were added. Values are not looked at here.
    QSet<QString> names;
    lua_pushglobaltable(L);
    // A nil key asks lua_next for the first entry. From here on the stack holds the globals table
    // with the current key above it, which is why the table is at index -2.
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Drops the value but keeps the key, because lua_next needs the key on top to find the
        // following entry. Popping both would break the walk.
        lua_pop(L, 1);
        // The type is tested first because lua_tostring turns a number key into a string in place,
        // and lua_next would then be given a key that is not in the table. Keys that are not
        // strings are skipped.
        if (lua_type(L, -1) == LUA_TSTRING) names.insert(QString::fromUtf8(lua_tostring(L, -1)));
    }
    // When lua_next returns 0 it has already popped the last key, so only the globals table is
    // left to remove and the stack is back to its height on entry.
    lua_pop(L, 1);
    return names;
}

// Owns a Lua state for one scope, prepared with the standard libraries and then the constants. The
// constants are set in the constructor, so anything they depend on, such as the double-click
// interval or the touch flag, has to be in place before the object is made.
class C_TConstantsState
{
public:
    C_TConstantsState()
    {
        m_L = luaL_newstate();
        luaL_openlibs(m_L);
        // The snapshot belongs between the two calls around it: taken before luaL_openlibs, names
        // such as print would count as added, and taken after SetScriptConstants, nothing would.
        m_before = GlobalNames(m_L);
        SetScriptConstants(m_L);
    }
    ~C_TConstantsState() { lua_close(m_L); }
    // Copying is ruled out because two objects holding the same pointer would both call lua_close
    // on it.
    C_TConstantsState(const C_TConstantsState&) = delete;
    C_TConstantsState& operator=(const C_TConstantsState&) = delete;

    // Lends the state for direct calls. The pointer is valid only as long as this object lives,
    // and callers must not close it.
    lua_State* L() const { return m_L; }
    // Compares by name only, so a library global that was overwritten with a new value does not
    // appear in the result.
    QSet<QString> Added() const { return GlobalNames(m_L) - m_before; }

    // The global as an integer; false when it is not a number holding one.
    bool Integer(const char* name, lua_Integer& value)
    {
        lua_getglobal(m_L, name);
        // lua_type is used rather than lua_isnumber because the latter also accepts strings that
        // can be converted, so a constant set as the string "5" would pass for a number.
        const bool number = lua_type(m_L, -1) == LUA_TNUMBER;
        const lua_Number real = number ? lua_tonumber(m_L, -1) : 0;
        // The output is overwritten even on failure, with 0. A missing constant whose expected
        // value is 0, such as FLAG_FOCUS, would therefore still match on value, and only the
        // returned false reveals it. Callers need to check both.
        value = number ? lua_tointeger(m_L, -1) : 0;
        lua_pop(m_L, 1);
        // Converting back to a floating-point number exposes a lost fraction: 2.5 cannot equal any
        // integer read from it, so the result is false, while 3.0 reads as 3 and is accepted.
        return number && real == lua_Number(value);
    }

private:
    lua_State* m_L;
    QSet<QString> m_before;
};

// The input object for one scope, with its touch flag set as asked.
class C_TTouchSeen
{
public:
    explicit C_TTouchSeen(bool touch)
    {
        // Remembers whether this object had to create the input instance, so that the destructor
        // deletes only what was made here and leaves an instance that already existed alone.
        m_made = !C_TInput::GetInstance();
        if (m_made) C_TInput::Create();
        // Read before the flag is changed, since the destructor puts this value back for whatever
        // test uses the same input instance next.
        m_before = C_TInput::GetInstance()->IsTouchSeen();
        C_TInputProbe::SetTouchSeen(touch);
    }
    ~C_TTouchSeen()
    {
        // The flag is restored while the input instance still exists; deletion comes last.
        C_TInputProbe::SetTouchSeen(m_before);
        if (m_made) C_TInput::Delete();
    }
    C_TTouchSeen(const C_TTouchSeen&) = delete;
    C_TTouchSeen& operator=(const C_TTouchSeen&) = delete;

private:
    bool m_made = false;
    bool m_before = false;
};
}  // namespace

TEST(ScriptConstants, EveryConstantHasItsValueAndNoOtherGlobalIsSet)
{
    C_TConstantsState state;
    // These two names are expected here without values, because their values depend on the
    // platform interval and the touch flag. The double-click test checks the numbers.
    QSet<QString> expected{QStringLiteral("DOUBLECLICK_INTERVAL"), QStringLiteral("DOUBLECLICK_RADIUS")};
    for (const S_TExpectedConstant& constant : kExpectedConstants) {
        lua_Integer value = -1;
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
        // wrong constant by name.
        EXPECT_TRUE(state.Integer(constant.m_name, value)) << constant.m_name << " is not an integer";
        EXPECT_EQ(value, constant.m_value) << constant.m_name;
        expected.insert(QLatin1String(constant.m_name));
    }
    const QSet<QString> added = state.Added();
    EXPECT_EQ(added.size(), expected.size());
    // The size check alone would miss one name replaced by another. The two differences catch that
    // and name the culprits in both directions.
    for (const QString& name : added - expected) ADD_FAILURE() << "unexpected global " << name.toStdString();
    for (const QString& name : expected - added) ADD_FAILURE() << "missing global " << name.toStdString();
    // An empty stack shows that setting the constants left nothing behind, and that the lookups
    // and table walks above popped all they pushed.
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

// The values scripts are most likely to trip on, written out once more.
TEST(ScriptConstants, TheValuesThatLookLikeSlipsAreAsScriptsExpectThem)
{
    // Some values are written in another form than in the full table, as a cross-check: 1 << 28 is
    // 268435456, so subtracting 16 gives 268435440 and subtracting 65536 gives 268369920. The key
    // rows use Qt's own key codes.
    const S_TExpectedConstant cases[] = {
        {"PROPERTY_CUSTOM", 1000},   {"FLAG_CUSTOM", 32},        {"RPAGE_LOAD", 5},
        {"RPAGE_OPTION", 6},         {"RPAGE_HOME", 6},          {"RPAGE_JOIN", 6},
        {"RPAGE_TABLE", 6},          {"RPAGE_MEETINGS", 6},      {"NETWORK_DISCONNNECTED", 4},
        {"KEY_LET", Qt::Key_Left},   {"KEY_SUPPR", Qt::Key_Delete}, {"KEY_PAGE_DOWN", Qt::Key_PageDown},
        {"ActionResize", 108},       {"ActionDblClick", 103},    {"tabObject", 0},
        {"TOP_Z_FOR_HAND", (1 << 28) - 16}, {"PRIVATE_ZONE_Z", (1 << 28) - 65536}, {"zoneAll", 255},
        {"ItemUserDefined", 3355443}, {"ERR_INTERNAL_ERROR", 666}, {"EventLuaError", 109},
    };
    C_TConstantsState state;
    for (const S_TExpectedConstant& test : cases) {
        lua_Integer value = -1;
        EXPECT_TRUE(state.Integer(test.m_name, value)) << test.m_name;
        EXPECT_EQ(value, test.m_value) << test.m_name;
    }
}

// Each row sets the platform interval and the touch flag, then builds a new state and reads the
// pair from it. Without touch the interval passes through unchanged and the radius is 12; with
// touch the interval grows and the radius is 24.
TEST(ScriptConstants, TheDoubleClickPairFollowsTheTouchFlagAndTruncatesASinglePrecisionProduct)
{
    struct S_TCase
    {
        int platformMs;
        bool touch;
        lua_Integer interval;
        lua_Integer radius;
    };
    // The touch rows fit a factor of 1.15 with the fraction cut off: 250 gives 287.5 and so 287,
    // and 1 gives 1.15 and so 1. The 400 row is sensitive to precision: in single precision the
    // product rounds to exactly 460, while in double precision it stays just below and is cut to
    // 459.
    const S_TCase cases[] = {
        {400, true, 460, 24},  // in double precision 459
        {250, true, 287, 24},
        {500, true, 575, 24},
        {1, true, 1, 24},
        {0, true, 0, 24},
        {400, false, 400, 12},
        {250, false, 250, 12},
    };
    // The interval is an application-wide setting, so it is saved here and put back after the
    // loop. The checks between are EXPECTs, which do not leave the test early and skip the
    // restore.
    const int platformBefore = QApplication::doubleClickInterval();
    for (const S_TCase& test : cases) {
        QApplication::setDoubleClickInterval(test.platformMs);
        // Must come before the state, whose constructor reads the flag's effect. Being declared
        // first, it is also destroyed last, after the state has been closed.
        C_TTouchSeen touch(test.touch);
        C_TConstantsState state;
        lua_Integer interval = -1;
        lua_Integer radius = -1;
        EXPECT_TRUE(state.Integer("DOUBLECLICK_INTERVAL", interval));
        EXPECT_TRUE(state.Integer("DOUBLECLICK_RADIUS", radius));
        EXPECT_EQ(interval, test.interval) << test.platformMs << (test.touch ? " with touch" : " without touch");
        EXPECT_EQ(radius, test.radius) << test.platformMs << (test.touch ? " with touch" : " without touch");
    }
    QApplication::setDoubleClickInterval(platformBefore);

    // Without an input object no touch was seen.
    if (!C_TInput::GetInstance()) {
        // Reached only if no input instance existed before the test, since the loop's helper
        // deletes just the one it created. The expected pair is the same as in the loop's row for
        // 400 without touch.
        QApplication::setDoubleClickInterval(400);
        C_TConstantsState state;
        lua_Integer interval = -1;
        lua_Integer radius = -1;
        EXPECT_TRUE(state.Integer("DOUBLECLICK_INTERVAL", interval));
        EXPECT_TRUE(state.Integer("DOUBLECLICK_RADIUS", radius));
        EXPECT_EQ(interval, 400);
        EXPECT_EQ(radius, 12);
        QApplication::setDoubleClickInterval(platformBefore);
    }
}

TEST(ScriptConstants, AScriptThatAssignsAConstantChangesOnlyItsOwnState)
{
    {
        // The inner scope closes this state before the next one is made, so the second half also
        // shows that a script's assignment does not carry over into states created later.
        C_TConstantsState first;
        // ASSERT stops the test if the script fails to run, as the checks after it would then
        // prove nothing. One constant gets another number and the other a string, so a change of
        // type is covered too.
        ASSERT_EQ(luaL_dostring(first.L(), "zoneAll = 3; FLAG_FOCUS = 'x'"), LUA_OK);
        lua_Integer value = 0;
        EXPECT_TRUE(first.Integer("zoneAll", value));
        EXPECT_EQ(value, 3);
    }
    C_TConstantsState next;
    lua_Integer value = 0;
    EXPECT_TRUE(next.Integer("zoneAll", value));
    EXPECT_EQ(value, 255);
    // The returned true matters here, because a FLAG_FOCUS still holding the string would also
    // give the value 0.
    EXPECT_TRUE(next.Integer("FLAG_FOCUS", value));
    EXPECT_EQ(value, 0);
}
