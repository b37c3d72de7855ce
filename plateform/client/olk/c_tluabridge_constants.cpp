/*
 * Publishes a table of named integers as globals of a Lua state, so that scripts and the C++ side
 * share one set of numbers. SetScriptConstants walks kScriptConstants from top to bottom, asks
 * ScriptConstantValue for the number of a row and stores it under the row's name. All rows but two
 * have their number settled at build time; DOUBLECLICK_INTERVAL and DOUBLECLICK_RADIUS are worked
 * out during the call, from the platform and from whether C_TInput has seen a touch. A check at
 * build time holds the TCONF_ names to the names used by the log. No result is kept between calls,
 * so a state filled before the first touch keeps its mouse values until it is filled again.
 */
#include "tscriptglobals.h"

#include "c_tinput.h"
#include "c_titem.h"
#include "c_tsceneobject.h"
#include "tacquiretags.h"
#include "tconfoptions.h"
#include "tguiresultcodes.h"
#include "tpropertyids.h"
#include "tscriptdialogbox.h"
#include "tscripteventtypes.h"
#include "tslot.h"

#include <QApplication>
#include <lua.hpp>

// The global constants of every package's state, as plain globals a script may overwrite in
// its own state. Set in this order; a name set twice keeps its last value.
namespace {
// Tells ScriptConstantValue where a row's number comes from. A new kind needs its own case there,
// otherwise the row falls back to its stored m_value.
enum class E_TScriptConstantKind {
    // The number is m_value as written in the table, whatever the platform or the input.
    kFixed,
    kDoubleClickInterval,  // the platform's interval, scaled once a touch was seen
    kDoubleClickRadius,    // 12, or 24 once a touch was seen
};

// One row of the table. It stays a plain aggregate of literal types, so that the table can be
// constexpr and be read by the static_assert below.
struct S_TScriptConstant
{
    // Points at a string literal, which lives as long as the program, so the row owns nothing and
    // needs no cleanup.
    const char* m_name;
    // Read for kFixed rows. The two double-click rows put 0 here only to reach the third field,
    // and that 0 is not what a script gets.
    lua_Integer m_value;
    // The default lets a row be written with two fields, a name and a number; only a computed row
    // has to name its kind.
    E_TScriptConstantKind m_kind = E_TScriptConstantKind::kFixed;
};

// Every property id of the id list under its own name, whichever enum holds it.
namespace ScriptConstantProperty {
// Passed for both parameters of the id list, so entries of either sort turn into enumerators of
// the same enum. It is undefined right after use because only this expansion needs it.
#define TSCRIPT_PROPERTY_VALUE(name, id) name = id,
// The underlying type is lua_Integer, the type of m_value, so a property id goes into a braced row
// without a narrowing conversion. Two entries of the list with the same name would stop the build
// here, while two names with the same id are allowed.
enum Value : lua_Integer { TPROPERTY_ID_LIST(TSCRIPT_PROPERTY_VALUE, TSCRIPT_PROPERTY_VALUE) };
#undef TSCRIPT_PROPERTY_VALUE
}  // namespace ScriptConstantProperty

// A row of a numbering with its own list: the script's name is the entry's (an option's with
// "TCONF_" before it) and the value is the entry's number.
#define TSCRIPT_FLAG(name) {#name, C_TItem::name}
// The same token gives both the text and the enumerator, so the two cannot drift apart, and a name
// missing from the id list fails to compile.
#define TSCRIPT_PROPERTY(name) {#name, ScriptConstantProperty::name}
// The two adjacent literals join into one: MICRO_ENABLE becomes the global TCONF_MICRO_ENABLE with
// the value TConfOption::MICRO_ENABLE.
#define TSCRIPT_OPTION(name) {"TCONF_" #name, TConfOption::name}

// The names are what scripts look up, so their spelling is part of the script interface: after a
// rename, a script using the old name reads nil. Numbers are unique only within a group, if at
// all: five RPAGE_ names share TCentralPage::TABLE, and tabWebcams, tabObject and tabCard are all
// 0. Rows that name an enumerator follow it when it changes, while rows with a literal number have
// to be edited here by hand.
constexpr S_TScriptConstant kScriptConstants[] = {
    // Item flags
    TSCRIPT_FLAG(FLAG_FOCUS),
    TSCRIPT_FLAG(FLAG_MOVE),
    TSCRIPT_FLAG(FLAG_ROTATE),
    TSCRIPT_FLAG(FLAG_HIDE),
    TSCRIPT_FLAG(FLAG_DISABLE),
    TSCRIPT_FLAG(FLAG_CONTAINER),
    TSCRIPT_FLAG(FLAG_RELEASE_ON_TOP),
    TSCRIPT_FLAG(FLAG_LINKABLE),
    TSCRIPT_FLAG(FLAG_NO_SCALE_RENDER),
    TSCRIPT_FLAG(FLAG_NO_ROTATE_RENDER),
    TSCRIPT_FLAG(FLAG_PRIVATE_ZONE),
    TSCRIPT_FLAG(FLAG_KEEP_OWNERSHIP),
    TSCRIPT_FLAG(FLAG_SHADOW),
    TSCRIPT_FLAG(FLAG_3D_ISO),
    TSCRIPT_FLAG(FLAG_NOT_SAVEABLE),
    TSCRIPT_FLAG(FLAG_HIDING_ZONE),
    TSCRIPT_FLAG(FLAG_LINK_TARGET),
    TSCRIPT_FLAG(FLAG_CUSTOM),
    TSCRIPT_FLAG(FLAG_HAND),
    // Property numbers
    TSCRIPT_PROPERTY(PROPERTY_POSITION_VALUE),
    TSCRIPT_PROPERTY(PROPERTY_POSITION_DOCK),
    TSCRIPT_PROPERTY(PROPERTY_POSITION_MARGIN),
    TSCRIPT_PROPERTY(PROPERTY_RESSOURCE_TYPE),
    TSCRIPT_PROPERTY(PROPERTY_RESSOURCE_VALUE),
    TSCRIPT_PROPERTY(PROPERTY_RESSOURCE_INDEX),
    TSCRIPT_PROPERTY(PROPERTY_PEN_WIDTH),
    TSCRIPT_PROPERTY(PROPERTY_SIZE_VALUE),
    TSCRIPT_PROPERTY(PROPERTY_ORIGIN_POSITION),
    TSCRIPT_PROPERTY(PROPERTY_ORIGIN_SIZE),
    TSCRIPT_PROPERTY(PROPERTY_CLIC_CALLBACK),
    TSCRIPT_PROPERTY(PROPERTY_RESSOURCE_PRIVATE_VALUE),
    TSCRIPT_PROPERTY(PROPERTY_RESSOURCE_HIGHLIGHT_VALUE),
    TSCRIPT_PROPERTY(PROPERTY_TYPE),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_RANGE),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_FONT_NAME),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_ITALIC),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_UNDERLINE),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_BOLD),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_ALIGN),
    TSCRIPT_PROPERTY(PROPERTY_TEXT_WORDWRAP),
    TSCRIPT_PROPERTY(PROPERTY_COLOR),
    TSCRIPT_PROPERTY(PROPERTY_RENDERERVIEW_SIZE),
    TSCRIPT_PROPERTY(PROPERTY_RENDERERVIEW_FULLSCREEN),
    TSCRIPT_PROPERTY(PROPERTY_RENDERERVIEW_SHOWCURSOR),
    TSCRIPT_PROPERTY(PROPERTY_SCENE_VISIBLE),
    TSCRIPT_PROPERTY(PROPERTY_SCENE_INTERACTIVE),
    TSCRIPT_PROPERTY(PROPERTY_SCENE_FIXE),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_KEY),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_NAME),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_PREMIUM),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_CURRENT_USER_ID),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_MAX_USER),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_NB_USER),
    TSCRIPT_PROPERTY(PROPERTY_ROOM_REMAINING_TIME),
    TSCRIPT_PROPERTY(PROPERTY_USER_ID),
    TSCRIPT_PROPERTY(PROPERTY_USER_NAME),
    TSCRIPT_PROPERTY(PROPERTY_USER_COLOR),
    TSCRIPT_PROPERTY(PROPERTY_USER_IS_MASTER),
    TSCRIPT_PROPERTY(PROPERTY_USER_IS_OWNER),
    TSCRIPT_PROPERTY(PROPERTY_USER_LISTEN_ZONE),
    TSCRIPT_PROPERTY(PROPERTY_USER_TALK_ZONE),
    TSCRIPT_PROPERTY(PROPERTY_USER_WEBCAMID),
    TSCRIPT_PROPERTY(PROPERTY_USER_HANDUP),
    TSCRIPT_PROPERTY(PROPERTY_SLOT_STATUS),
    TSCRIPT_PROPERTY(PROPERTY_NETWORK_STATUS),
    TSCRIPT_PROPERTY(PROPERTY_REFERENCES_FOR_ALL),
    TSCRIPT_PROPERTY(PROPERTY_HAS_CHANGED),
    TSCRIPT_PROPERTY(PROPERTY_CHAT_MESSAGE),
    TSCRIPT_PROPERTY(PROPERTY_CHAT_RECEIVER),
    TSCRIPT_PROPERTY(PROPERTY_CHAT_SENDER),
    TSCRIPT_PROPERTY(PROPERTY_SOUND_DIMENSION),
    TSCRIPT_PROPERTY(PROPERTY_SOUND_PLAY),
    TSCRIPT_PROPERTY(PROPERTY_SOUND_STATUS),
    TSCRIPT_PROPERTY(PROPERTY_SOUND_LOOP),
    TSCRIPT_PROPERTY(PROPERTY_VIDEO_PLAY),
    TSCRIPT_PROPERTY(PROPERTY_VIDEO_STATUS),
    TSCRIPT_PROPERTY(PROPERTY_SPRITE_ADJUST_TO_BITMAP),
    TSCRIPT_PROPERTY(PROPERTY_VIDEO_LOOP),
    TSCRIPT_PROPERTY(PROPERTY_CUSTOM),
    // Resource kinds
    {"RESOURCE_TYPE_BITMAP", TResourceTypeCode::kBitmap},
    {"RESOURCE_TYPE_TEXT", TResourceTypeCode::kText},
    {"RESOURCE_TYPE_BITMAPSTREAM", TResourceTypeCode::kBitmapStream},
    {"RESOURCE_TYPE_AUDIOSTREAM", TResourceTypeCode::kAudioStream},
    {"RESOURCE_TYPE_VIDEOFILE", TResourceTypeCode::kVideoFile},
    {"RESOURCE_TYPE_VIDEOSTREAM", TResourceTypeCode::kVideoStream},
    {"RESOURCE_TYPE_HTML", TResourceTypeCode::kHtml},
    {"RESOURCE_TYPE_LAYER", TResourceTypeCode::kLayer},
    {"RESOURCE_TYPE_PATH", TResourceTypeCode::kPath},
    // Document kinds
    {"DOCUMENT_IMAGE", 1},
    {"DOCUMENT_PDF", 2},
    {"DOCUMENT_OFFICE", 3},
    // Numbered options
    TSCRIPT_OPTION(MICRO_ENABLE),
    TSCRIPT_OPTION(MICRO_VOLUME),
    TSCRIPT_OPTION(SOUND_ENABLE),
    TSCRIPT_OPTION(SOUND_VOLUME),
    TSCRIPT_OPTION(WEBCAM_ENABLE),
    TSCRIPT_OPTION(AUTO_JOIN),
    TSCRIPT_OPTION(FEED_BACK_COUNT),
    TSCRIPT_OPTION(MAGNET_ON_TABLE),
    TSCRIPT_OPTION(REMEMBER_PASSWD),
    TSCRIPT_OPTION(ONGOING_SESSION),
    TSCRIPT_OPTION(ALREADY_CREATE_EMPTY_MEETING),
    // Slot and network statuses
    {"SLOT_STATUS_CLOSE", TSlot::UNDESCRIBED},
    {"SLOT_STATUS_OPEN", TSlot::FREE},
    {"SLOT_STATUS_RESERVED", TSlot::RESERVED},
    {"SLOT_STATUS_TAKEN", TSlot::OCCUPIED},
    {"NETWORK_OFFLINE", 0},
    {"NETWORK_CONNECTING", 1},
    {"NETWORK_TABLED", 2},
    {"NETWORK_RECONNECTING", 3},
    {"NETWORK_DISCONNNECTED", 4},
    // Scene depths, limits and switches
    {"TOP_Z_FOR_HAND", 268435440},
    {"NB_Z_IN_HAND", 4095},
    {"PRIVATE_ZONE_Z", C_TSceneObject::PRIVATE_ZONE_Z},
    {"_3D_ISO_Z", C_TSceneObject::k3DIsoZ},
    {"ANIMATOR_MODE", 1},
    {"SHOW_ROOM_CODE", 0},
    {"MAX_TOUCHPOINT", 9},
    // System item numbers
    {"ItemRootID", C_TItem::ItemRootID},
    {"ItemRoomID", C_TItem::ItemRoomID},
    {"ItemSceneFirst", C_TItem::ItemSceneFirst},
    {"ItemSceneLast", C_TItem::ItemSceneLast},
    {"ItemGuestID", C_TItem::ItemGuestID},
    {"ItemReferencer", C_TItem::ItemReferencer},
    {"ItemUserDefined", C_TItem::ItemUserDefined},
    // Dock codes
    {"DK_None", C_TSceneObject::DK_None},
    {"DK_Top", C_TSceneObject::DK_Top},
    {"DK_Bottom", C_TSceneObject::DK_Bottom},
    {"DK_Left", C_TSceneObject::DK_Left},
    {"DK_Right", C_TSceneObject::DK_Right},
    {"DK_TopLeft", C_TSceneObject::DK_TopLeft},
    {"DK_TopRight", C_TSceneObject::DK_TopRight},
    {"DK_BottomLeft", C_TSceneObject::DK_BottomLeft},
    {"DK_BottomRight", C_TSceneObject::DK_BottomRight},
    {"DK_Center", C_TSceneObject::DK_Center},
    // Text alignments
    {"OLKTextAlignLeft", 0},
    {"OLKTextAlignCenter", 1},
    {"OLKTextAlignRight", 2},
    {"OLKTextAlignTop", 3},
    {"OLKTextAlignBottom", 4},
    {"OLKTextAlignJustify", 5},
    // Zones
    {"zoneNull", C_TItem::zoneNull},
    {"zoneDefault", C_TItem::zoneDefault},
    {"zoneAll", C_TItem::zoneAll},
    // Request results
    {"HTTP_SUCCESS", 0},
    {"HTTP_NETWORK_ERROR", 1},
    {"ERR_WRITE_ERROR", 3},
    {"ERR_AUTHENTICAION_ERROR", 100},
    {"ERR_INVALID_EMAIL_FORMAT", TAccountResult::INVALID_EMAIL},
    {"ERR_INVALID_NICKNAME_FORMAT", TAccountResult::INVALID_PSEUDO},
    {"ERR_INVALID_PASSSWORD_FORMAT", TAccountResult::WEAK_PASSWORD},
    {"ERR_PASSSWORDS_MISMATCH", TAccountResult::PASSWORDS_DIFFER},
    {"ERR_AUTHENTICAION_REQUIRED", 106},
    {"ERR_ACCOUNT_CREATION_FAILED", TAccountResult::EMAIL_IN_USE},
    {"ERR_ROOM_ERROR", TJoinResult::SERVER_ERROR},
    {"ERR_ROOM_SYNTAX_ERROR", TJoinResult::INVALID_NAME},
    {"ERR_ROOM_NOT_FOUND", TJoinResult::NOT_OPEN},
    {"ERR_ROOM_NO_SERVER", TJoinResult::NO_SERVER},
    {"ERR_ROOM_DIFFERENT_PROTOCOL", TJoinResult::VERSION_DIFFERS},
    {"ERR_ROOM_DIFFERENT_VERSION", TJoinResult::VERSION_DIFFERS_2},
    {"ERR_ROOM_EXPIRED", TJoinResult::NOT_OPEN_2},
    {"ERR_ACCESS_FORBIDEN", 403},
    {"ERR_MAINTENANCE", TJoinResult::MAINTENANCE},
    {"ERR_INTERNAL_ERROR", 666},
    // Key codes (Qt key values)
    {"KEY_UP", Qt::Key_Up},
    {"KEY_DOWN", Qt::Key_Down},
    {"KEY_LET", Qt::Key_Left},
    {"KEY_RIGHT", Qt::Key_Right},
    {"KEY_HOME", Qt::Key_Home},
    {"KEY_END", Qt::Key_End},
    {"KEY_SUPPR", Qt::Key_Delete},
    {"KEY_PLUS", Qt::Key_Plus},
    {"KEY_MINUS", Qt::Key_Minus},
    {"KEY_PAGE_UP", Qt::Key_PageUp},
    {"KEY_PAGE_DOWN", Qt::Key_PageDown},
    // The first ten event types
    {"EventClick", TScriptEvent::OnClick},
    {"EventMousePress", TScriptEvent::MousePress},
    {"EventMouseUp", TScriptEvent::MouseUp},
    {"EventMouseDblClick", TScriptEvent::MouseDblClick},
    {"EventMouseMove", TScriptEvent::MouseMove},
    {"EventMouseWheel", TScriptEvent::MouseWheel},
    {"EventTouchPress", TScriptEvent::TouchPress},
    {"EventTouchUp", TScriptEvent::TouchUp},
    {"EventTouchDblTap", TScriptEvent::TouchDblTap},
    {"EventTouchMove", TScriptEvent::TouchMove},
    // End reasons of a table
    {"EndTableSelfQuit", 1},
    {"EndTableByOwner", 2},
    {"EndTableKickByOwner", 3},
    {"EndTableDisconnect", 4},
    {"EndTableTimeout", 5},
    {"EndTableSessionTimeOver", 6},
    {"EndTableFull", 7},
    {"EndTableClose", 8},
    {"EndTableCannotConnect", 9},
    // Interaction modes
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
    // Dialog boxes, then the last three event types
    {"DIALOGBOX_BUTTON_NONE", TScriptDialogBox::NO_BUTTON},
    {"DIALOGBOX_BUTTON_OK", TScriptDialogBox::OK},
    {"DIALOGBOX_BUTTON_CANCEL", TScriptDialogBox::CANCEL},
    {"DIALOGBOX_BUTTON_YES", TScriptDialogBox::YES},
    {"DIALOGBOX_BUTTON_NO", TScriptDialogBox::NO},
    {"DIALOGBOX_BUTTON_NO_ICON", TScriptDialogBox::NO_ICON},
    {"DIALOGBOX_BUTTON_INFORMATION_ICON", TScriptDialogBox::INFORMATION},
    {"DIALOGBOX_BUTTON_WARNING_ICON", TScriptDialogBox::WARNING},
    {"DIALOGBOX_BUTTON_CRITICAL_ICON", TScriptDialogBox::CRITICAL},
    {"DIALOGBOX_BUTTON_QUESTION_ICON", TScriptDialogBox::QUESTION},
    {"EventDialogBox", TScriptEvent::DialogBoxEvent},
    {"EventExcelChooseFileDialogBox", TScriptEvent::ExcelChooseFileDialogBoxEvent},
    {"EventLuaError", TScriptEvent::LuaErrorEvent},
    // Acquire tags
    {"ActionDrag", TAcquireTag::ActionDrag},
    {"ActionClick", TAcquireTag::ActionClick},
    {"ActionResize", TAcquireTag::ActionResize},
    {"ActionDblClick", TAcquireTag::ActionDblClick},
    {"ActionRightClick", TAcquireTag::ActionRightClick},
    {"ActionSetVisible", TAcquireTag::ActionSetVisible},
    {"ActionUpdatePicto", TAcquireTag::ActionUpdatePicto},
    {"ActionPin", TAcquireTag::ActionPin},
    // Session and input values
    {"MAX_CLIENT_PER_SESSION", TSlot::kCount},
    {"WEBCAM_DEVICE_ID", 10},
    {"AUDIO_SOURCE_ID", 1},
    {"DOUBLECLICK_INTERVAL", 0, E_TScriptConstantKind::kDoubleClickInterval},
    {"DOUBLECLICK_RADIUS", 0, E_TScriptConstantKind::kDoubleClickRadius},
    {"DEFINE_NO_CREATE_ACCOUNT", 0},
    {"PANEL_WEBCAM_WIDTH", 256},
    // Panel pages and tabs (tabObject is set twice)
    {"RPAGE_OPTION", TCentralPage::TABLE},
    {"RPAGE_HOME", TCentralPage::TABLE},
    {"RPAGE_LOAD", TCentralPage::LOADING},
    {"RPAGE_JOIN", TCentralPage::TABLE},
    {"RPAGE_TABLE", TCentralPage::TABLE},
    {"RPAGE_MEETINGS", TCentralPage::TABLE},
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
    {"tabObject", 0},
};

#undef TSCRIPT_FLAG
#undef TSCRIPT_PROPERTY
#undef TSCRIPT_OPTION

// Usable in constant expressions, which the build-time check below requires. An empty prefix
// matches any text.
constexpr bool StartsWith(const char* text, const char* prefix)
{
    // Only the end of the prefix stops the loop. A text shorter than the prefix is still handled,
    // because its terminating zero differs from the next prefix character and returns false before
    // anything past the end is read.
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix) return false;
    // The whole prefix was matched; whatever follows it in the text does not matter.
    return true;
}

// A TCONF_ constant is named as the start-up log names its option.
constexpr bool OptionConstantsAreNamedAsTheLog()
{
    // Walks the whole table, so a TCONF_ row is checked wherever it stands and a new one is
    // covered without touching this function.
    for (const S_TScriptConstant& constant : kScriptConstants) {
        // Rows of the other groups have no option behind them, and their numbers must not be
        // looked up as options.
        if (!StartsWith(constant.m_name, "TCONF_")) continue;
        // The lookup goes by the row's number, not its name, so this compares two independent
        // sources: the enumerator used in the row and the name the log gives to that number.
        const char* logName = TConfOption::LogName(int(constant.m_value));
        // An option whose log name is empty counts as a mismatch. The 6 is the length of "TCONF_":
        // for TCONF_AUTO_JOIN the comparison starts at AUTO_JOIN. If the prefix ever changes, this
        // offset, the test above and TSCRIPT_OPTION have to change together.
        if (!*logName || !TConfOption::SameText(logName, constant.m_name + 6)) return false;
    }
    // Also the result for a table without any TCONF_ row.
    return true;
}
// Runs during the build, so a mismatch stops compilation and costs nothing at run time. It also
// requires LogName and SameText to remain constexpr.
static_assert(OptionConstantsAreNamedAsTheLog(), "TCONF_ constants carry their options' log names");

// Qt's own default, which the style hints give when the platform names none.
constexpr int kDefaultDoubleClickIntervalMs = 400;

// Without a GUI application (a headless tool, a benchmark) the style hints would read a
// platform integration that does not exist and crash, so the default holds there.
int PlatformDoubleClickInterval()
{
    // The cast gives null both when no application object exists and when it is a plain
    // QCoreApplication, so either case returns 400.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kDefaultDoubleClickIntervalMs;
    // A static call that reads the setting afresh, so a state filled later picks up a changed
    // platform interval.
    return QApplication::doubleClickInterval();
}

// Whether the double-click limits should be widened for fingers.
bool ScriptConstantsTouchSeen()
{
    // With no input object the answer is false, and scripts get the mouse values.
    const C_TInput* input = C_TInput::GetInstance();
    return input && input->IsTouchSeen();
}

// Gives the number a script will see for one row. The touch state is passed in rather than read
// here, so that all rows of one filling are computed from the same answer.
lua_Integer ScriptConstantValue(const S_TScriptConstant& constant, bool touch)
{
    // Each case returns, so the line after the switch is reached only by a kind that has no case.
    switch (constant.m_kind) {
    case E_TScriptConstantKind::kFixed: return constant.m_value;
    case E_TScriptConstantKind::kDoubleClickInterval: {
        // Asked only for this kind, so the fixed rows never touch the application object.
        const int interval = PlatformDoubleClickInterval();
        // Without a touch the platform's interval goes through unscaled: 400 stays 400.
        if (!touch) return interval;
        // A single-precision product, truncated: 400 ms gives 460 (in double precision 459).
        const float scaled = float(interval) * 1.15f;
        // The conversion drops the fraction instead of rounding: an interval of 250 scales to
        // 287.5 and gives 287. Keeping the product in a float first matters, since the rounding to
        // single precision is what brings 400 up to a full 460.
        return lua_Integer(scaled);
    }
    // Unlike the interval, the radius does not depend on the platform; a touch simply doubles it.
    case E_TScriptConstantKind::kDoubleClickRadius: return touch ? 24 : 12;
    }
    // Keeps a defined result for a kind without a case, namely the number stored in the row.
    return constant.m_value;
}
}  // namespace

// Fills the globals of one state and can be called again on the same state, which overwrites
// whatever a script has put under these names. The caller must leave at least one free slot on the
// Lua stack.
void SetScriptConstants(lua_State* L)
{
    // A null state is quietly ignored, and nothing is set.
    if (!L) return;
    // Read once before the loop, so that DOUBLECLICK_INTERVAL and DOUBLECLICK_RADIUS cannot end up
    // with one value for touch and the other for the mouse.
    const bool touch = ScriptConstantsTouchSeen();
    // The table's order is kept, which decides the outcome for a repeated name; tabObject stands
    // in it twice, with 0 both times.
    for (const S_TScriptConstant& constant : kScriptConstants) {
        // Pushed as an integer rather than a floating-point number, the subtype that suits flags
        // and ids in scripts.
        lua_pushinteger(L, ScriptConstantValue(constant, touch));
        // Pops the value just pushed, so the stack is back at its starting height after each row
        // and one slot is enough for the whole table.
        lua_setglobal(L, constant.m_name);
    }
}
