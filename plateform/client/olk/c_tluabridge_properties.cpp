// The property and flag globals: typed properties made, read, written, resized, tested and
// deleted, custom property names, and the item flags. Each body runs after the shared frame
// (debug line, count test) of c_tluabridge_globals.cpp.
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "tluacallstack.h"
#include "tscriptglobals.h"

#include <lua.hpp>

#include <cmath>
#include <limits>

// No body raises a Lua error: every text below is gone before a value is pushed.
namespace BridgeProps {
// The most elements a script may give a property with TSetPropertySize.
constexpr quint32 kMaxScriptPropertySize = 4096;

C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

void ScriptError(lua_State* L, const char* function, const QString& what)
{
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScriptError(QStringLiteral("SYSTEM > ") + QLatin1String(function) + what + LuaStackToText(L));
}

// The debug item's own line, whether or not debug mode is on.
void DebugItemLine(lua_State* L, quint32 id, const char* function)
{
    if (C_TLUABridge::s_debugItemId == 0 || id != C_TLUABridge::s_debugItemId) return;
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScript(QStringLiteral("CALL to ") + QLatin1String(function) + QStringLiteral(" : ") +
                       LuaStackToText(L));
}

qint32 Int32(lua_State* L, int index)
{
    return qint32(LuaGetItemNumber(L, index));
}

quint16 Number16(lua_State* L, int index)
{
    return quint16(LuaGetItemNumber(L, index));
}

// A number at single precision; a finite value beyond the float range becomes the infinity
// of its sign, as the conversion of the hardware gives, without the undefined cast.
float Float(lua_State* L, int index)
{
    const lua_Number value = lua_tonumberx(L, index, nullptr);
    constexpr lua_Number kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return float(value);
}

QString Text(lua_State* L, int index)
{
    return LuaGetString(L, index);
}

// Writes the value at the stack index into the element, by the property's type; false for
// a type none of the four.
bool WriteElement(C_TProperty* property, qint32 element, lua_State* L, int index)
{
    switch (property->GetType()) {
    case I_TProperty::TLong: property->SetLong(element, Int32(L, index)); return true;
    case I_TProperty::TDouble: property->SetDouble(element, Float(L, index)); return true;
    case I_TProperty::TBool: property->SetBool(element, lua_toboolean(L, index) != 0); return true;
    case I_TProperty::TString: property->SetString(element, Text(L, index)); return true;
    default: return false;
    }
}

// The values from the stack index on, converted for one type.
template <typename T, typename Read>
QList<T> Values(lua_State* L, int first, Read read)
{
    QList<T> values;
    const int last = lua_gettop(L);
    values.reserve(last - first + 1);
    for (int index = first; index <= last; ++index) values << read(L, index);
    return values;
}

// The list form of the item manager; a property counts its elements in 16 bits, so a longer
// list makes the wrapped size, and the values past it get the property's index lines.
template <typename T, typename Set>
C_TProperty* AddWithValues(C_TItemManager* items, quint32 id, quint16 number, qint32 type, const QList<T>& values,
                           bool local, Set set)
{
    if (values.size() <= 0xFFFF) return items->AddItemProperty(id, number, values, local, true);
    C_TProperty* property = items->AddItemProperty(id, number, type, quint16(values.size()), local);
    if (property)
        for (int i = 0; i < values.size(); ++i) (property->*set)(i, values.at(i), false);
    return property;
}
}  // namespace BridgeProps


// [item, local, property, type name, size, values...] -> [bool] | []
int C_TLUABridge::TAddItemProperty(lua_State* L)
{
    const int arguments = lua_gettop(L);
    const quint32 id = LuaGetItemNumber(L, 1);
    if (id == 0) {
        BridgeProps::ScriptError(L, "TAddItemProperty()", QStringLiteral(" > GetItemID parameter #1 = 0"));
        return 0;
    }
    BridgeProps::DebugItemLine(L, id, "TAddItemProperty");
    // Shared properties only in the global mode, by passing nil or false.
    const bool local = s_globalMode ? !lua_isnil(L, 2) && lua_toboolean(L, 2) : true;
    const quint16 number = BridgeProps::Number16(L, 3);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TAddItemProperty()", QStringLiteral(" > property ID NULL"));
        return 0;
    }
    const QString typeName = BridgeProps::Text(L, 4);
    if (typeName.isEmpty()) {
        BridgeProps::ScriptError(L, "TAddItemProperty()", QStringLiteral(" > type empty"));
        return 0;
    }
    qint32 type = 0;
    if (typeName == QLatin1String("TLong"))
        type = I_TProperty::TLong;
    else if (typeName == QLatin1String("TDouble"))
        type = I_TProperty::TDouble;
    else if (typeName == QLatin1String("TBool"))
        type = I_TProperty::TBool;
    else if (typeName == QLatin1String("TString"))
        type = I_TProperty::TString;
    if (type == 0) {
        BridgeProps::ScriptError(L, "TAddItemProperty()", QStringLiteral(" > type unknow, type=0"));
        return 0;
    }
    const quint32 size = quint32(BridgeProps::Int32(L, 5));
    if (size == 0) {
        BridgeProps::ScriptError(L, "TAddItemProperty()", QStringLiteral(" > size = 0"));
        return 0;
    }
    C_TItemManager* items = BridgeProps::Items();
    if (!items) {
        lua_pushboolean(L, false);
        return 1;
    }
    using namespace BridgeProps;
    C_TProperty* made = nullptr;
    if (arguments == 5) {
        made = items->AddItemProperty(id, number, type, quint16(size), local);
    } else if (type == I_TProperty::TLong) {
        made = AddWithValues(items, id, number, type, Values<qint32>(L, 6, Int32), local, &C_TProperty::SetLong);
    } else if (type == I_TProperty::TDouble) {
        made = AddWithValues(items, id, number, type, Values<float>(L, 6, Float), local, &C_TProperty::SetDouble);
    } else if (type == I_TProperty::TBool) {
        const auto truth = [](lua_State* S, int index) { return lua_toboolean(S, index) != 0; };
        made = AddWithValues(items, id, number, type, Values<bool>(L, 6, truth), local, &C_TProperty::SetBool);
    } else {
        const QStringList texts = Values<QString>(L, 6, Text);
        made = AddWithValues(items, id, number, type, texts, local, &C_TProperty::SetString);
    }
    lua_pushboolean(L, made != nullptr);
    return 1;
}

// [name] -> [property number or 0]
int C_TLUABridge::TGenerateProperty(lua_State* L)
{
    QString name;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushvalue(L, 1);  // tolstring changes the value it converts: a copy
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        name = QString::fromUtf8(text, int(length));
        lua_pop(L, 1);
    } else {
        name = BridgeProps::Text(L, 1);
    }
    lua_pushinteger(L, lua_Integer(C_TProperty::GeneratePropertyID(name)));
    return 1;
}

// [item, property, index] -> [value] | []
int C_TLUABridge::TGetPropertyValue(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetPropertyValue()"));
    if (!item) return 0;
    const quint16 number = BridgeProps::Number16(L, 2);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TGetPropertyValue()", QStringLiteral(" > property ID NULL"));
        return 0;
    }
    C_TProperty* property = item->FindProperty(number);
    if (!property) {
        BridgeProps::ScriptError(L, "TGetPropertyValue()",
                                 QStringLiteral(" > property null, item ID=%1, property ID=%2")
                                     .arg(item->GetID())
                                     .arg(number));
        return 0;
    }
    const qint32 index = BridgeProps::Int32(L, 3);
    switch (property->GetType()) {
    case I_TProperty::TLong: {
        qint32 value = 0;
        property->GetLong(index, value);
        lua_pushinteger(L, lua_Integer(value));
        return 1;
    }
    case I_TProperty::TDouble: {
        float value = 0;
        property->GetDouble(index, value);
        lua_pushnumber(L, lua_Number(value));
        return 1;
    }
    case I_TProperty::TBool: {
        bool value = false;
        property->GetBool(index, value);
        lua_pushboolean(L, value);
        return 1;
    }
    case I_TProperty::TString: {
        QString value;
        property->GetString(index, value);
        const QByteArray bytes = value.toUtf8();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        return 1;
    }
    default:
        BridgeProps::ScriptError(L, "TGetPropertyValue()", QStringLiteral(" > type unknown"));
        return 0;
    }
}

// [item, property, first index, values...] -> []
int C_TLUABridge::TSetPropertyValue(lua_State* L)
{
    const int arguments = lua_gettop(L);
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetPropertyValue()"));
    if (!item) return 0;
    const quint32 id = item->GetID();
    BridgeProps::DebugItemLine(L, id, "TSetPropertyValue");
    const quint16 number = BridgeProps::Number16(L, 2);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TSetPropertyValue()", QStringLiteral(" > property ID NULL"));
        return 0;
    }
    if (!item->FindProperty(number)) {
        BridgeProps::ScriptError(L, "TSetPropertyValue()",
                                 QStringLiteral(" > property null, item ID=%1, property =").arg(id) +
                                     C_TProperty::GetPropertyName(number));
        return 0;
    }
    const qint32 first = BridgeProps::Int32(L, 3);
    if (first < 0) {
        BridgeProps::ScriptError(L, "TSetPropertyValue()",
                                 QStringLiteral(" > index < 0, don't forget LUA index start at 1, property =") +
                                     C_TProperty::GetPropertyName(number));
        return 0;
    }
    C_TItemManager* items = BridgeProps::Items();
    for (int index = 4; index <= arguments; ++index) {
        // A setter's change handler may run script code that deletes the item or the
        // property: both are looked up again for every value.
        C_TItem* current = items && items->ItemExists(id) ? items->GetItem(qint32(id)) : nullptr;
        C_TProperty* property = current ? current->FindProperty(number) : nullptr;
        if (!property) break;
        const qint64 element = qint64(first) + (index - 4);
        if (element > std::numeric_limits<qint32>::max()) break;
        if (!BridgeProps::WriteElement(property, qint32(element), L, index))
            BridgeProps::ScriptError(L, "TSetPropertyValue()", QStringLiteral(" > type unknown"));
    }
    return 0;
}

// [item, property] -> [size] | [nil] | []
int C_TLUABridge::TGetPropertySize(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetPropertySize()"));
    if (!item) return 0;
    const quint16 number = BridgeProps::Number16(L, 2);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TGetPropertySize()", QStringLiteral(" > property ID NULL"));
        return 0;
    }
    C_TProperty* property = item->FindProperty(number);
    if (!property) {
        BridgeProps::ScriptError(L, "TGetPropertySize()",
                                 QStringLiteral(" > property null, item ID=%1, property =").arg(item->GetID()) +
                                     C_TProperty::GetPropertyName(number));
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, lua_Integer(property->GetSize()));
    return 1;
}

// [item, property, size] -> []
int C_TLUABridge::TSetPropertySize(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetPropertySize()"));
    if (!item) return 0;
    const quint16 number = BridgeProps::Number16(L, 2);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TSetPropertySize()", QStringLiteral(" > property ID NULL"));
        return 0;
    }
    C_TProperty* property = item->FindProperty(number);
    if (!property) {
        BridgeProps::ScriptError(L, "TSetPropertySize()",
                                 QStringLiteral(" > property null, item ID=%1, property =").arg(item->GetID()) +
                                     C_TProperty::GetPropertyName(number));
        return 0;
    }
    const quint32 size = LuaGetItemNumber(L, 3);
    if (size > BridgeProps::kMaxScriptPropertySize) {
        BridgeProps::ScriptError(L, "TSetPropertySize()",
                                 QStringLiteral(" > property size must be in [0;%1]")
                                     .arg(BridgeProps::kMaxScriptPropertySize));
        return 0;
    }
    // A shared property is part of the item's synchronised state: resized only with the
    // write right, like every other write, and recorded so that the others get the size.
    if (property->IsShared()) {
        if (!item->CanWrite() || property->GetSize() == size) return 0;
        property->Resize(quint16(size));
        item->MarkPropertyChanged(number);
        return 0;
    }
    property->Resize(quint16(size));
    return 0;
}

// [item, property] -> [1] | [false]
int C_TLUABridge::TPropertyExists(lua_State* L)
{
    const quint32 id = LuaGetItemNumber(L, 1);
    C_TItemManager* items = BridgeProps::Items();
    C_TItem* item = id != 0 && items && items->ItemExists(id) ? items->GetItem(qint32(id)) : nullptr;
    if (!item) {
        lua_pushboolean(L, false);
        return 1;
    }
    const quint16 number = BridgeProps::Number16(L, 2);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TPropertyExists()", QStringLiteral(" > property ID NULL"));
        lua_pushboolean(L, false);
        return 1;
    }
    if (item->FindProperty(number))
        lua_pushinteger(L, 1);
    else
        lua_pushboolean(L, false);
    return 1;
}

// [item, property] -> [] | [false]
int C_TLUABridge::TDeleteProperty(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TDeleteProperty()"));
    if (!item) return 0;
    const quint16 number = BridgeProps::Number16(L, 2);
    if (number == 0) {
        BridgeProps::ScriptError(L, "TDeleteProperty()", QStringLiteral(" > property ID NULL"));
        lua_pushboolean(L, false);
        return 1;
    }
    item->DeleteProperty(number);
    return 0;
}

// [item, flag, on?] -> []
int C_TLUABridge::TSetFlag(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetFlag()"));
    if (!item) return 0;
    const bool on = lua_gettop(L) >= 3 ? lua_toboolean(L, 3) != 0 : true;
    item->SetFlag(BridgeProps::Number16(L, 2), on);
    return 0;
}

// [item, flag] -> [bool] | []
int C_TLUABridge::TGetFlag(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetFlag()"));
    if (!item) return 0;
    lua_pushboolean(L, item->GetFlag(BridgeProps::Number16(L, 2)));
    return 1;
}
