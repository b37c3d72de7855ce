#include "tscriptglobals.h"

#include "c_tinput.h"
#include "tacquiretags.h"

#include <QApplication>
#include <lua.hpp>

// The global constants of every package's state, as plain globals a script may overwrite in
// its own state. Set in this order; a name set twice keeps its last value.
namespace {
enum class E_TScriptConstantKind {
    kFixed,
    kDoubleClickInterval,  // the platform's interval, scaled once a touch was seen
    kDoubleClickRadius,    // 12, or 24 once a touch was seen
};

struct S_TScriptConstant
{
    const char* m_name;
    lua_Integer m_value;
    E_TScriptConstantKind m_kind = E_TScriptConstantKind::kFixed;
};

const S_TScriptConstant kScriptConstants[] = {
    // Item flags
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
    // Property numbers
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
    // Resource kinds
    {"RESOURCE_TYPE_BITMAP", 1},
    {"RESOURCE_TYPE_TEXT", 2},
    {"RESOURCE_TYPE_BITMAPSTREAM", 3},
    {"RESOURCE_TYPE_AUDIOSTREAM", 4},
    {"RESOURCE_TYPE_VIDEOFILE", 5},
    {"RESOURCE_TYPE_VIDEOSTREAM", 6},
    {"RESOURCE_TYPE_HTML", 7},
    {"RESOURCE_TYPE_LAYER", 8},
    {"RESOURCE_TYPE_PATH", 9},
    // Document kinds
    {"DOCUMENT_IMAGE", 1},
    {"DOCUMENT_PDF", 2},
    {"DOCUMENT_OFFICE", 3},
    // Numbered options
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
    // Slot and network statuses
    {"SLOT_STATUS_CLOSE", 0},
    {"SLOT_STATUS_OPEN", 1},
    {"SLOT_STATUS_RESERVED", 2},
    {"SLOT_STATUS_TAKEN", 3},
    {"NETWORK_OFFLINE", 0},
    {"NETWORK_CONNECTING", 1},
    {"NETWORK_TABLED", 2},
    {"NETWORK_RECONNECTING", 3},
    {"NETWORK_DISCONNNECTED", 4},
    // Scene depths, limits and switches
    {"TOP_Z_FOR_HAND", 268435440},
    {"NB_Z_IN_HAND", 4095},
    {"PRIVATE_ZONE_Z", 268369920},
    {"_3D_ISO_Z", 1024},
    {"ANIMATOR_MODE", 1},
    {"SHOW_ROOM_CODE", 0},
    {"MAX_TOUCHPOINT", 9},
    // System item numbers
    {"ItemRootID", 1},
    {"ItemRoomID", 20},
    {"ItemSceneFirst", 50},
    {"ItemSceneLast", 65},
    {"ItemGuestID", 100},
    {"ItemReferencer", 1024},
    {"ItemUserDefined", 3355443},
    // Dock codes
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
    // Text alignments
    {"OLKTextAlignLeft", 0},
    {"OLKTextAlignCenter", 1},
    {"OLKTextAlignRight", 2},
    {"OLKTextAlignTop", 3},
    {"OLKTextAlignBottom", 4},
    {"OLKTextAlignJustify", 5},
    // Zones
    {"zoneNull", 0},
    {"zoneDefault", 1},
    {"zoneAll", 255},
    // Request results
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
    // Key codes (Qt key values)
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
    // The first ten event types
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
    {"MAX_CLIENT_PER_SESSION", 120},
    {"WEBCAM_DEVICE_ID", 10},
    {"AUDIO_SOURCE_ID", 1},
    {"DOUBLECLICK_INTERVAL", 0, E_TScriptConstantKind::kDoubleClickInterval},
    {"DOUBLECLICK_RADIUS", 0, E_TScriptConstantKind::kDoubleClickRadius},
    {"DEFINE_NO_CREATE_ACCOUNT", 0},
    {"PANEL_WEBCAM_WIDTH", 256},
    // Panel pages and tabs (tabObject is set twice)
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
    {"tabObject", 0},
};

bool ScriptConstantsTouchSeen()
{
    const C_TInput* input = C_TInput::GetInstance();
    return input && input->IsTouchSeen();
}

lua_Integer ScriptConstantValue(const S_TScriptConstant& constant, bool touch)
{
    switch (constant.m_kind) {
    case E_TScriptConstantKind::kFixed: return constant.m_value;
    case E_TScriptConstantKind::kDoubleClickInterval: {
        const int interval = QApplication::doubleClickInterval();
        if (!touch) return interval;
        // A single-precision product, truncated: 400 ms gives 460 (in double precision 459).
        const float scaled = float(interval) * 1.15f;
        return lua_Integer(scaled);
    }
    case E_TScriptConstantKind::kDoubleClickRadius: return touch ? 24 : 12;
    }
    return constant.m_value;
}
}  // namespace

void SetScriptConstants(lua_State* L)
{
    if (!L) return;
    const bool touch = ScriptConstantsTouchSeen();
    for (const S_TScriptConstant& constant : kScriptConstants) {
        lua_pushinteger(L, ScriptConstantValue(constant, touch));
        lua_setglobal(L, constant.m_name);
    }
}
