#include "slb_object.h"

#include "slb_luautils.h"

#include <lua.hpp>

std::atomic<int> OLK::Object::s_live{0};

OLK::Object::Object()
{
    s_live.fetch_add(1, std::memory_order_relaxed);
}

OLK::Object::~Object()
{
    s_live.fetch_sub(1, std::memory_order_relaxed);
}

void OLK::Object::ref()
{
    ++m_refCount;
}

void OLK::Object::unref()
{
    if (--m_refCount > 0) return;
    void* block = memoryRaw();
    this->~Object();
    Free(block);
}

OLK::TypeID OLK::Object::typeId() const
{
    return TypeID::of<Object>();
}

OLK::Object* OLK::Object::castTo(const TypeID& type)
{
    return type == TypeID::of<Object>() ? this : nullptr;
}

void* OLK::Object::memoryRaw()
{
    return dynamic_cast<void*>(this);
}

void OLK::Object::onCollect(lua_State*)
{
}

// "__gc" of a reference holder (full userdata: Object*): [holder] -> []
int OLK::Object::CollectHolder(lua_State* L)
{
    Object** slot = static_cast<Object**>(lua_touserdata(L, 1));
    if (!slot || !*slot) return 0;
    Object* object = *slot;
    *slot = nullptr;
    object->onCollect(L);
    object->unref();
    return 0;
}

namespace {
// True for a value that only this push made: a table, a full userdata, a thread, a Lua
// function or a C closure with upvalues.
bool IsOwnValue(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TTABLE:
    case LUA_TUSERDATA:
    case LUA_TTHREAD:
        return true;
    case LUA_TFUNCTION:
        if (!lua_iscfunction(L, index) || lua_getupvalue(L, index, 1)) {
            lua_settop(L, index);
            return true;
        }
        return false;
    default:
        return false;
    }
}
}  // namespace

// [] -> [representation], or [message] when the push implementation left another count
bool OLK::Object::push(lua_State* L)
{
    const int top = lua_gettop(L);
    // "OLK_Objects" also under a light userdata key, which handlers' pushes find without
    // making the name's string.
    static const char s_objectsKey = 0;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &s_objectsKey);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, "OLK_Objects");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawsetp(L, LUA_REGISTRYINDEX, &s_objectsKey);
        }
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, "OLK_Objects");
        lua_newtable(L);
        lua_newtable(L);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, "OLK_References");
        lua_getfield(L, LUA_REGISTRYINDEX, "OLK_Objects");
    }
    const int objects = top + 1;
    lua_pushlightuserdata(L, this);
    lua_rawget(L, objects);
    if (!lua_isnil(L, -1)) {
        lua_replace(L, objects);
        return true;
    }
    lua_pop(L, 1);

    pushImplementation(L);
    const int left = lua_gettop(L) - objects;
    if (left != 1) {
        lua_settop(L, top);
        Private::Raise(L, "Error on Object::push the current stack has %d elments and should have only one.", left);
        return false;
    }
    const int value = objects + 1;
    if (!IsOwnValue(L, value)) {
        // A value that does not stand for this object alone (a plain C function, which two
        // objects may push alike) is neither kept nor holds the object.
        lua_replace(L, objects);
        return true;
    }
    lua_pushlightuserdata(L, this);
    lua_pushvalue(L, value);
    lua_rawset(L, objects);

    lua_getfield(L, LUA_REGISTRYINDEX, "OLK_References");
    lua_pushvalue(L, value);
    Object** holder = static_cast<Object**>(lua_newuserdata(L, sizeof(Object*)));
    *holder = this;
    ref();
    if (luaL_newmetatable(L, "OLK_ObjectPtr_GC")) {
        lua_pushcfunction(L, CollectHolder);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    lua_replace(L, objects);
    return true;
}
