/*
 * Gives scripts the global table "OLK", whose functions inspect, copy and compare kit values, and
 * holds two helpers of the binding templates. A value leads to its class through its metatable, or
 * to its record through its userdata; a plain Lua value has neither, so the functions answer
 * nothing or false for it. Errors leave their message on the stack. The Lua registry holds what
 * must last between calls: the manager and the list that OLK.using fills.
 */
#include "slb.h"

#include <cmath>

quint64 OLK::Private::ToUnsigned64(double value)
{
    // NaN needs its own test because it fails every comparison. Converting a double that the
    // target type cannot hold is undefined, so the limits are checked before either cast.
    if (std::isnan(value) || value >= 18446744073709551616.0 || value < -9223372036854775808.0) return 0;
    if (value >= 0) return static_cast<quint64>(value);
    // Through the signed type, since a negative double has no defined direct conversion: -1.0
    // becomes -1, then 18446744073709551615.
    return static_cast<quint64>(static_cast<qint64>(value));
}

int OLK::Private::RaiseArgumentCount(lua_State* L, int given, int expected)
{
    return Raise(L, "Error number of arguments (given %d -> expected %d)", given, expected);
}

// The functions of the global table "OLK". Each examines kit values through the
// "__class_ptr" field of their metatable.
namespace {
OLK::ClassInfo* ClassOfValue(lua_State* L, int index)
{
    // Index 0 comes from Type on an empty stack and is no valid Lua index.
    if (index == 0 || !lua_getmetatable(L, index)) return nullptr;
    lua_pushliteral(L, "__class_ptr");
    // A raw read, so that no "__index" handler of the metatable runs.
    lua_rawget(L, -2);
    OLK::ClassInfo* classInfo = lua_islightuserdata(L, -1) ? static_cast<OLK::ClassInfo*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 2);
    return classInfo;
}

// The record of an instance value at index, or null.
OLK::InstanceBase* RecordOfValue(lua_State* L, int index)
{
    if (!OLK::Private::IsInstanceValue(L, index)) return nullptr;
    return *static_cast<OLK::InstanceBase**>(lua_touserdata(L, index));
}

// [value] -> [script class name] | []
int Type(lua_State* L)
{
    // Looks at the last argument, not the first.
    OLK::ClassInfo* classInfo = ClassOfValue(L, lua_gettop(L));
    if (!classInfo) return 0;
    lua_pushlstring(L, classInfo->getName().data(), classInfo->getName().size());
    return 1;
}

// [instance] -> [owned copy] | []
int Copy(lua_State* L)
{
    OLK::InstanceBase* record = RecordOfValue(L, 1);
    if (!record) return 0;
    return record->getClass()->pushCopy(L, record->getConstPtr()) ? 1 : OLK::Private::kRaise;
}

// [table] -> []: globals not found are looked up in the tables given, in order.
int UsingIndex(lua_State* L)
{
    lua_pushnil(L);
    while (lua_next(L, lua_upvalueindex(1))) {
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            // The found value is on top and is the one result; otherwise the pops leave just the
            // key that lua_next needs.
            if (!lua_isnil(L, -1)) return 1;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return 0;
}

int Using(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    // The list exists from the first call on, so later calls skip the metatable check, which would
    // otherwise refuse the metatable set here.
    lua_getfield(L, LUA_REGISTRYINDEX, "OLK_using");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushglobaltable(L);
        if (lua_getmetatable(L, -1)) return OLK::Private::Raise(L, "Can not use OLK.using, _G already has a metatable");
        lua_newtable(L);  // 3: metatable
        lua_newtable(L);  // 4: list
        lua_pushvalue(L, 4);
        lua_setfield(L, LUA_REGISTRYINDEX, "OLK_using");
        lua_pushvalue(L, 4);
        lua_pushcclosure(L, UsingIndex, 1);
        lua_setfield(L, 3, "__index");
        lua_pushvalue(L, 3);
        lua_setmetatable(L, 2);
        // Moves the list into slot 2, where the other path already has it.
        lua_replace(L, 2);
        lua_settop(L, 2);
    }
    lua_pushvalue(L, 1);
    luaL_ref(L, 2);
    return 0;
}

// [instance] -> [address of the native object] | []
int RawPtr(lua_State* L)
{
    OLK::InstanceBase* record = RecordOfValue(L, 1);
    if (!record) return 0;
    // A record whose object is gone gives 0.
    lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<quintptr>(record->getConstPtr())));
    return 1;
}

// [instance or class, class] -> [boolean]
int IsA(lua_State* L)
{
    if (lua_gettop(L) != 2) return OLK::Private::Raise(L, "Invalid number of arguments (instance, class)");
    OLK::ClassInfo* classInfo = ClassOfValue(L, 1);
    OLK::ClassInfo* other = ClassOfValue(L, 2);
    lua_pushboolean(L, classInfo && other && classInfo->isSubclassOf(other));
    return 1;
}

// [] -> [table: script name -> class table]
int AllTypes(lua_State* L)
{
    OLK::Manager* manager = OLK::Manager::fromLuaState(L);
    lua_newtable(L);
    if (!manager) return 1;
    for (const auto& [type, classInfo] : manager->classes()) {
        lua_pushlstring(L, classInfo->getName().data(), classInfo->getName().size());
        // On failure the message lies above the unfinished table.
        if (!classInfo->push(L)) return OLK::Private::kRaise;
        lua_rawset(L, -3);
    }
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"type", OLK::Private::Entry<Type>},       {"copy", OLK::Private::Entry<Copy>},
    {"using", OLK::Private::Entry<Using>},     {"rawptr", OLK::Private::Entry<RawPtr>},
    {"isA", OLK::Private::Entry<IsA>},         {"allTypes", OLK::Private::Entry<AllTypes>},
    {nullptr, nullptr},
};
}  // namespace

void OLK::Manager::registerInLua(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_newtable(L);
    luaL_setfuncs(L, kFunctions, 0);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "OLK");
    // Keys missing from "OLK" itself are looked up in the global namespace, so the functions above
    // win over members of the same name.
    lua_newtable(L);
    if (m_globalNamespace->push(L))
        lua_setfield(L, -2, "__index");
    else
        lua_pop(L, 1);
    lua_setmetatable(L, -2);
    // Only the bare address is stored, which keeps nothing alive: the manager must outlast the
    // state's use of it.
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, "OLK::Manager");
    // The same under a key that bound calls find without making a string.
    lua_pushlightuserdata(L, this);
    lua_rawsetp(L, LUA_REGISTRYINDEX, RegistryKey());
    HybridBase::InstallStateFinaliser(L);
    lua_settop(L, top);
}
