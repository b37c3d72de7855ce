// The item globals: creating, placing, testing and deleting the items of the table, the
// items made once per user, the system item names, the user key, the forced repaint and the
// messages to plug-in libraries. Each body runs after the shared frame (debug line, count
// test) of c_tluabridge_globals.cpp.
#include "c_tappinterface.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tproperty.h"
#include "i_tserversmanager.h"
#include "tluacallstack.h"
#include "tlog.h"
#include "tscriptglobals.h"

#include <lua.hpp>

// No body raises a Lua error: every text below is gone before a value is pushed.
namespace BridgeItems {
C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

I_TServersManager* Servers()
{
    return I_TServersManager::Get();
}

// 1 until a room says otherwise, as the room-server manager starts.
qint32 MaxUsers()
{
    I_TServersManager* servers = Servers();
    return servers ? servers->GetMaxUser() : 1;
}

int LocalSlot()
{
    I_TServersManager* servers = I_TServersManager::Get();
    return servers ? int(servers->GetUserSlot()) : 0;
}

// "SYSTEM > " + function + what, then the stack text, at the script-error level.
void ScriptError(lua_State* L, const char* function, const QString& what)
{
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScriptError(QStringLiteral("SYSTEM > ") + QLatin1String(function) + what + LuaStackToText(L));
}

void ParameterZero(lua_State* L, const char* function, int position)
{
    ScriptError(L, function, QStringLiteral(" > GetItemID parameter #%1 = 0").arg(position));
}

void PushItemNumber(lua_State* L, quint32 id)
{
    lua_pushnumber(L, lua_Number(id));
}

void PushText(lua_State* L, const QByteArray& bytes)
{
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
}

// A text argument where a number also counts: its Lua text form; "" for any other type.
QString TextOrNumber(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER) {
        lua_pushvalue(L, index);  // tolstring changes the value it converts: a copy
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const QString converted = QString::fromUtf8(text, int(length));
        lua_pop(L, 1);
        return converted;
    }
    return LuaGetString(L, index);
}

struct S_TSystemItemName
{
    const char* m_name;
    quint32 m_id;
};

const S_TSystemItemName kSystemItemNames[] = {
    {"TItemRoot", 1},
    {"TItemRendererView", 10},
    {"TItemRendererSound", 11},
    {"TItemRendererTouch", 12},
    {"TItemRoom", 20},
    {"TItemTime", 21},
    {"TItemSymbolStream", 22},
    {"TItemPackageManager", 23},
    {"TItemRoomManager", 24},
    {"TItemOutputDebug", 25},
    {"TItemSceneFirst", 50},
    {"TItemSceneLast", 65},
    {"TItemGuest", 100},
    {"TItemReferencer", 1024},
};

// The referencer of the items for all, null before the table's global resources.
C_TItem* Referencer(C_TItemManager* items)
{
    return items && items->ItemExists(C_TItem::ItemReferencer) ? items->GetItem(qint32(C_TItem::ItemReferencer))
                                                                : nullptr;
}

// The element of a TLong property, or 0 when the property or the element is missing (no
// line from the property).
qint32 ElementOrZero(const C_TProperty* property, int index)
{
    qint32 value = 0;
    if (property && property->GetType() == I_TProperty::TLong && index >= 0 && index < property->GetSize())
        property->GetLong(index, value);
    return value;
}
}  // namespace BridgeItems


// [parent, local?] -> [new number or 0] | []
int C_TLUABridge::TCreateItem(lua_State* L)
{
    const int arguments = lua_gettop(L);
    const quint32 parent = LuaGetItemNumber(L, 1);
    if (parent == 0) {
        BridgeItems::ScriptError(L, "TCreateItem()", QStringLiteral(" > parent ID  = 0"));
        return 0;
    }
    // Outside the global mode every item a script makes is local; inside it, nil or false
    // as the second argument makes a shared one, the parent alone a local one.
    bool local = true;
    if (arguments >= 2 && s_globalMode) local = !lua_isnil(L, 2) && lua_toboolean(L, 2);
    C_TItemManager* items = BridgeItems::Items();
    C_TItem* item = items ? items->CreateItem(parent, local, 0) : nullptr;
    if (!item) {
        BridgeItems::ScriptError(L, "TCreateItem()", QStringLiteral(" > ID  0 "));
        lua_pushinteger(L, 0);
        return 1;
    }
    const quint32 id = item->GetID();
    if (s_scriptDebugMode || (s_debugItemId != 0 && id == s_debugItemId)) {
        if (I_TLog* log = C_TLogFile::GetInstance())
            log->LogScriptError(QStringLiteral("CALL to TCreateItem() > ID  = ") + QString::number(id) +
                                QStringLiteral(" : ") + LuaStackToText(L));
    }
    BridgeItems::PushItemNumber(L, id);
    return 1;
}

// [item, parent] -> []
int C_TLUABridge::TSetParent(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetParent()"));
    if (!item) return 0;
    const quint32 parent = LuaGetItemNumber(L, 2);
    if (parent == 0) {
        BridgeItems::ParameterZero(L, "TSetParent()", 2);
        return 0;
    }
    // Refused for the item itself and without the write right, silently.
    item->SetParentID(parent);
    return 0;
}

// [item, zone] -> []
int C_TLUABridge::TSetZone(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetZone()"));
    if (!item) return 0;
    item->SetZone(quint8(LuaGetItemNumber(L, 2)));
    return 0;
}

// [item] -> [parent number] | []
int C_TLUABridge::TGetParent(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetParent()"));
    if (!item) return 0;
    BridgeItems::PushItemNumber(L, item->GetParentID());
    return 1;
}

// [item] -> [{child numbers}] | []
int C_TLUABridge::TGetChildren(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetChildren()"));
    if (!item) return 0;
    const QList<quint32> children = item->GetChildren();
    lua_createtable(L, children.size(), 0);
    for (int i = 0; i < children.size(); ++i) {
        BridgeItems::PushItemNumber(L, children.at(i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// [item] -> [owner id in hex] | []
int C_TLUABridge::TGetOwner(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetOwner()"));
    if (!item) return 0;
    BridgeItems::PushText(L, QByteArray::number(item->GetOwner(), 16));
    return 1;
}

// [number] -> [true] | []
int C_TLUABridge::TDeleteItem(lua_State* L)
{
    const quint32 id = LuaGetItemNumber(L, 1);
    if (id == 0) {
        BridgeItems::ParameterZero(L, "TDeleteItem()", 1);
        return 0;
    }
    C_TItemManager* items = BridgeItems::Items();
    // True also for a number that names no item: the manager only warns.
    lua_pushboolean(L, items ? items->DeleteItem(id) : true);
    return 1;
}

// [number] -> [bool]
int C_TLUABridge::TItemExists(lua_State* L)
{
    const quint32 id = LuaGetItemNumber(L, 1);
    C_TItemManager* items = BridgeItems::Items();
    lua_pushboolean(L, id != 0 && items && items->ItemExists(id));
    return 1;
}

// [number] -> ["Global" | "Local"]
int C_TLUABridge::TGetGlobal(lua_State* L)
{
    lua_pushstring(L, C_TItem::IsGlobalID(LuaGetItemNumber(L, 1)) ? "Global" : "Local");
    return 1;
}

// [name] -> [number, 0 for an unknown name]
int C_TLUABridge::TGetSystemItem(lua_State* L)
{
    const QString name = LuaGetString(L, 1);
    for (const BridgeItems::S_TSystemItemName& entry : BridgeItems::kSystemItemNames) {
        if (name == QLatin1String(entry.m_name)) {
            lua_pushinteger(L, lua_Integer(entry.m_id));
            return 1;
        }
    }
    BridgeItems::ScriptError(L, "TGetSystemItem()",
                             QStringLiteral(" > try to get an unknow system item with name=") + name);
    lua_pushinteger(L, 0);
    return 1;
}

// [] -> [user key]
int C_TLUABridge::TGetMyUID(lua_State* L)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    BridgeItems::PushText(L, backEnd ? backEnd->GetUserKey().toLatin1() : QByteArray());
    return 1;
}

// [] -> []
int C_TLUABridge::ForceNewRender(lua_State*)
{
    if (C_TMain* main = C_TMain::Get()) main->ForceNewRender();
    return 0;
}

// [library, code, text] -> []
int C_TLUABridge::TSendDllMsg(lua_State* L)
{
    const QString library = BridgeItems::TextOrNumber(L, 1);
    const qint32 code = qint32(LuaGetItemNumber(L, 2));
    const QString text = BridgeItems::TextOrNumber(L, 3);
    C_TMain* main = C_TMain::Get();
    if (C_TAppInterface* plugins = main ? main->GetAppInterface() : nullptr)
        plugins->ReceiveLuaMessage(library, code, text);
    return 0;
}

// [reference, template, parentReference?] -> [bool]
int C_TLUABridge::TCreateForAll(lua_State* L)
{
    const int arguments = lua_gettop(L);
    const quint16 reference = quint16(LuaGetItemNumber(L, 1));
    if (reference == 0) {
        TLOG_ERROR(QStringLiteral("TCreateForAll() reference property ID NULL"));
        lua_pushboolean(L, false);
        return 1;
    }
    C_TItem* model = LuaGetItemArgument(L, 2, QStringLiteral("TCreateForAll()"));
    if (!model) {
        lua_pushboolean(L, false);
        return 1;
    }
    const quint16 parentReference = arguments == 3 ? quint16(LuaGetItemNumber(L, 3)) : 0;

    // Before anything changes: the referencer and its list exist only once the table's
    // global resources are made.
    C_TItemManager* items = BridgeItems::Items();
    C_TItem* referencer = BridgeItems::Referencer(items);
    C_TProperty* references = referencer ? referencer->FindProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL) : nullptr;
    if (!references) {
        TLOG_ERROR(QStringLiteral("TCreateForAll() critical error : no referencer"));
        lua_pushboolean(L, false);
        return 1;
    }

    model->SetFlag(C_TItem::FLAG_HIDE, true);
    const quint16 listed = references->GetSize();
    references->Resize(quint16(listed + 1));
    references->SetLong(listed, qint32(reference), true);

    C_TProperty* copies =
        referencer->CreateProperty(reference, I_TProperty::TLong, quint16(BridgeItems::MaxUsers()), false);
    if (!copies) {
        // The hiding and the list entry stay, as scripts have always seen.
        TLOG_ERROR(QStringLiteral("TCreateForAll() reference property invalid ") + QString::number(reference));
        lua_pushboolean(L, false);
        return 1;
    }
    const int localSlot = BridgeItems::LocalSlot();
    copies->SetLong(localSlot, qint32(model->GetID()), true);

    const quint32 modelId = model->GetID();
    for (int slot = 0; slot < BridgeItems::MaxUsers(); ++slot) {
        if (slot == localSlot) continue;
        // Adding a copy may run script code (its script object's making): the template and
        // the referencer are looked up again at each turn.
        model = items->ItemExists(modelId) ? items->GetItem(qint32(modelId)) : nullptr;
        referencer = BridgeItems::Referencer(items);
        if (!model || !referencer) break;
        C_TItem* copy = model->Clone(items);
        // The template's children stay its own: a copy that listed them would take them
        // along when it is deleted.
        for (quint32 child : copy->GetChildren()) copy->RemoveChild(child);
        copy->SetID(items->NewItemID());
        if (parentReference != 0) {
            const qint32 parent = BridgeItems::ElementOrZero(referencer->FindProperty(parentReference), slot);
            if (parent > 0)
                copy->SetParentID(quint32(parent));
            else
                TLOG_ERROR(QStringLiteral("TCreateForAll() invalid parent for reference property ") +
                           QString::number(parentReference));
        }
        const quint32 copyId = copy->GetID();
        // A refused copy is deleted by the manager.
        if (!items->AddItem(copy)) continue;
        copy = items->ItemExists(copyId) ? items->GetItem(qint32(copyId)) : nullptr;
        if (!copy) continue;
        copy->Release();
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAddItem(copy, false);
        referencer = BridgeItems::Referencer(items);
        if (C_TProperty* perUser = referencer ? referencer->FindProperty(reference) : nullptr)
            perUser->SetLong(slot, qint32(copyId), true);
    }
    lua_pushboolean(L, true);
    return 1;
}

// [reference, slot] -> [copy number or 0]
int C_TLUABridge::TGetItemForAll(lua_State* L)
{
    const quint16 reference = quint16(LuaGetItemNumber(L, 1));
    if (reference == 0) {
        TLOG_ERROR(QStringLiteral("TGetItemForAll() reference property ID NULL"));
        lua_pushinteger(L, 0);
        return 1;
    }
    C_TItemManager* items = BridgeItems::Items();
    C_TItem* referencer = BridgeItems::Referencer(items);
    if (!referencer) {
        TLOG_ERROR(QStringLiteral("TGetItemForAll() critical error : no referencer"));
        lua_pushinteger(L, 0);
        return 1;
    }
    int slot = qint16(LuaGetItemNumber(L, 2));
    const bool own = slot < 0;
    if (own) slot = BridgeItems::LocalSlot();
    const qint32 id = BridgeItems::ElementOrZero(referencer->FindProperty(reference), slot);
    if (id <= 0) {
        TLOG_ERROR(QStringLiteral("TGetItemForAll() invalid item for reference property ") +
                   QString::number(reference));
        lua_pushinteger(L, 0);
        return 1;
    }
    C_TItem* item = items->GetItem(id);
    if (!item) {
        lua_pushinteger(L, 0);
        return 1;
    }
    if (own && !item->SetFlag(C_TItem::FLAG_HIDE, false))
        TLOG_ERROR(QStringLiteral("TGetItemForAll() Failed to show item ") + QString::number(id));
    BridgeItems::PushItemNumber(L, quint32(id));
    return 1;
}
