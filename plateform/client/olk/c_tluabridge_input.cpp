// The input, text and configuration globals: the package's own translations, the client's
// settings (with what scripts may not write or read), pointer and key state, the clocks,
// text measures and formats, the code page and the on-screen keyboard. Each body runs after
// the shared frame (debug line, count test) of c_tluabridge_globals.cpp.
#include "c_tinput.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tonscreenkeyboard.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanager.h"
#include "c_tscriptlocalclock.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "tluacallstack.h"
#include "tscriptglobals.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QTime>

#include <lua.hpp>

#include <cmath>

// No body raises a Lua error for bad input. Only a push that runs out of memory can, and it
// would skip the destructors of the texts being pushed: a leak in a state that fails anyway.
namespace BridgeInput {
// The context of the packages' texts in the translation files.
constexpr char kTranslationContext[] = "lua";
// The longest text Tr builds, in characters: far above any message a package shows, far below
// what a text can hold (every place of a marker takes the whole argument, so a few markers and
// a long argument would ask for more).
constexpr qint64 kTrTextLimit = 16 * 1024 * 1024;
// The ANSI code page of the local 8-bit encoding, which is UTF-8 here.
constexpr char kCodePage[] = "65001";
// TGetStringSize's box layout: AlignLeft | AlignVCenter | TextDontClip | TextWordWrap.
constexpr int kWrappedTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextWordWrap;
static_assert(kWrappedTextFlags == 0x1281, "the flags scripts measure wrapped texts with");

void ScriptError(const QString& text)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(text);
}

void ScriptErrorWithStack(lua_State* L, const QString& text)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(text + LuaStackToText(L));
}

// The raw bytes of a string argument (embedded NULs kept).
QByteArray RawBytes(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? QByteArray(text, int(length)) : QByteArray();
}
}  // namespace BridgeInput

// [text, text...] -> [translation] | []
int C_TLUABridge::Tr(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        BridgeInput::ScriptError(QStringLiteral("Tr() expects a string parameter"));
        return 0;
    }
    const QByteArray source = BridgeInput::RawBytes(L, 1);
    // A text with a NUL is no catalogue's key, and the lookup would cut it there.
    QString text = source.contains('\0')
                       ? QString::fromUtf8(source.constData(), source.size())
                       : QCoreApplication::translate(BridgeInput::kTranslationContext, source.constData(), nullptr, -1);
    const int count = lua_gettop(L);
    for (int i = 2; i <= count; ++i) {
        if (lua_type(L, i) != LUA_TSTRING) {
            BridgeInput::ScriptError(QStringLiteral("Tr() args msut be string parameter"));
            break;
        }
        // A text without a marker left stays as it is (arg would warn and append nothing).
        const qint64 markers = text.count(QLatin1Char('%'));
        if (markers == 0) continue;
        const QString argument = LuaGetString(L, i);
        if (qint64(text.size()) + markers * qint64(argument.size()) > BridgeInput::kTrTextLimit) {
            BridgeInput::ScriptErrorWithStack(L, QStringLiteral("SYSTEM > Tr() > text too long"));
            break;
        }
        text = text.arg(argument, 0, QLatin1Char(' '));
    }
    LuaPushString(L, text);
    return 1;
}

// [key, value] -> []
int C_TLUABridge::TSetConf(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    if (lua_isnumber(L, 1) && lua_isnumber(L, 2)) {
        const int n = LuaGetInt(L, 1);
        const int value = LuaGetInt(L, 2);
        const QString key = MakeConfKey(n);
        if (IsScriptConfRefused(E_TScriptConfUse::kWrite, key, QString::number(value))) {
            BridgeInput::ScriptErrorWithStack(L, QStringLiteral("SYSTEM > TSetConf() > protected option ") + key);
            return 0;
        }
        if (main) main->SetConfOption(n, value, true);
        return 0;
    }
    if (lua_isstring(L, 1) && lua_isstring(L, 2)) {
        const QString key = LuaGetString(L, 1);
        const QString value = LuaGetString(L, 2);
        if (IsScriptConfRefused(E_TScriptConfUse::kWrite, key, value)) {
            BridgeInput::ScriptErrorWithStack(L, QStringLiteral("SYSTEM > TSetConf() > protected option ") + key);
            return 0;
        }
        if (main) main->SetConfString(key, value, true);
        return 0;
    }
    BridgeInput::ScriptErrorWithStack(L, QStringLiteral("TSetConf invalid type - must be int or string - "));
    return 0;
}

// [key] -> [integer | text] | []
int C_TLUABridge::TGetConf(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    if (lua_isnumber(L, 1)) {
        const quint32 value = main ? main->GetConfOption(LuaGetInt(L, 1)) : 0;
        lua_pushinteger(L, lua_Integer(qint32(value)));
        return 1;
    }
    if (lua_type(L, 1) == LUA_TSTRING) {
        const QString key = LuaGetString(L, 1);
        if (IsScriptConfRefused(E_TScriptConfUse::kRead, key)) {
            BridgeInput::ScriptErrorWithStack(L, QStringLiteral("SYSTEM > TGetConf() > protected key ") + key);
            lua_pushliteral(L, "");
            return 1;
        }
        LuaPushString(L, main ? main->GetConfString(key) : QString());
        return 1;
    }
    BridgeInput::ScriptErrorWithStack(L, QStringLiteral("TGetConf invalid type - must be int or string - "));
    return 0;
}

// [index] -> [x, y, down, presses] | []
int C_TLUABridge::TGetFingerStatus(lua_State* L)
{
    const quint32 index = LuaGetItemNumber(L, 1);
    C_TInput* input = C_TInput::GetInstance();
    if (!input || index >= quint32(C_TInput::kPointerCount)) return 0;
    const S_TPointerSlot* slot = input->GetPointer(int(index));
    if (!slot) return 0;
    lua_pushinteger(L, slot->m_x);
    lua_pushinteger(L, slot->m_y);
    lua_pushboolean(L, slot->m_pressed);
    lua_pushinteger(L, slot->m_transitions);
    return 4;
}

// [code] -> [false]
int C_TLUABridge::TIsKeyDown(lua_State* L)
{
    lua_pushboolean(L, false);
    return 1;
}

// [] -> [false]
int C_TLUABridge::TIsKeyboardVisible(lua_State* L)
{
    lua_pushboolean(L, false);
    return 1;
}

// [] -> [text]
int C_TLUABridge::TGetNextChar(lua_State* L)
{
    QString text;
    if (C_TInput* input = C_TInput::GetInstance()) {
        for (QString taken = input->TakeTypedText(); !taken.isEmpty(); taken = input->TakeTypedText())
            text += taken;
    }
    LuaPushString(L, text);
    return 1;
}

// [code] -> [pressed since the last frame]
int C_TLUABridge::TWasKeyPressed(lua_State* L)
{
    C_TInput* input = C_TInput::GetInstance();
    lua_pushboolean(L, input && input->IsKeyDown(LuaGetInt(L, 1)));
    return 1;
}

// [] -> [milliseconds]
int C_TLUABridge::TGetElapsedMillisecond(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* session = servers ? servers->GetSequencerClient(0) : nullptr;
    if (session && !(main && main->IsUnpluggedMode())) {
        lua_pushnumber(L, lua_Number(session->GetFrameTime(false)));
        return 1;
    }
    lua_pushnumber(L, lua_Number(C_TScriptLocalClock::ElapsedMs()));
    return 1;
}

// [] -> [milliseconds]
int C_TLUABridge::TGetDeltaMsecSinceLastFrame(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    lua_pushinteger(L, main ? main->GetStepDuration() : 0);
    return 1;
}

// [text, default, number] -> [""]
int C_TLUABridge::TGetAString(lua_State* L)
{
    lua_pushliteral(L, "");
    return 1;
}

// [text, font name, width, height] -> [width, height]
int C_TLUABridge::TGetStringSize(lua_State* L)
{
    const QString text = LuaGetString(L, 1);
    const QString fontName = LuaGetString(L, 2);
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    const auto* resource = resources ? dynamic_cast<C_TResourceFont*>(resources->GetResourceByName(fontName)) : nullptr;
    const QFont* font = resource ? resource->GetFont() : nullptr;
    if (!font) {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        return 2;
    }
    const QFontMetricsF metrics(*font);
    QSizeF size;
    if (lua_gettop(L) < 4) {
        size = metrics.size(Qt::TextSingleLine, text);
    } else {
        const qreal width = LuaGetInt(L, 3);
        const qreal height = LuaGetInt(L, 4);
        const qreal left = std::abs(metrics.minLeftBearing());
        const QRectF box(left, 0, width + metrics.minRightBearing() - left, height);
        size = metrics.boundingRect(box, BridgeInput::kWrappedTextFlags, text).size();
    }
    lua_pushnumber(L, size.width());
    lua_pushnumber(L, size.height());
    return 2;
}

// [seconds] -> ["hh:mm:ss"]
int C_TLUABridge::TSecToString(lua_State* L)
{
    LuaPushString(L, QTime(0, 0).addSecs(LuaGetInt(L, 1)).toString(Qt::TextDate));
    return 1;
}

// [] -> [code page]
int C_TLUABridge::TGetCodepage(lua_State* L)
{
    lua_pushstring(L, BridgeInput::kCodePage);
    return 1;
}

// [show] -> []
int C_TLUABridge::TActiveKeyboard(lua_State* L)
{
    if (lua_toboolean(L, 1)) C_TOnScreenKeyboard::Show();
    return 0;
}
