/*
 * Keeps a Lua function reachable through a registry reference and calls it in protected mode. The
 * constructor takes the reference, pushFunction brings the function back, and execute runs it once
 * the arguments are pushed above it.
 */
#include "slb_luacallbase.h"

#include "slb_defaulterrorhandler.h"
#include "tluacallstack.h"
#include "tlog.h"

#include <lua.hpp>

OLK::LuaCallBase::LuaCallBase(lua_State* L) : m_L(L), m_ref(LUA_NOREF)
{
    takeFunctionRef();
}

OLK::LuaCallBase::~LuaCallBase()
{
    // luaL_unref ignores LUA_NOREF, so a call that found no function needs no special case.
    if (m_L) luaL_unref(m_L, LUA_REGISTRYINDEX, m_ref);
}

void OLK::LuaCallBase::forgetState()
{
    m_L = nullptr;
    m_ref = LUA_NOREF;
}

// [function] -> [function]
void OLK::LuaCallBase::takeFunctionRef()
{
    if (!m_L) return;
    lua_pushvalue(m_L, -1);
    if (lua_isfunction(m_L, -1)) {
        m_ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
        return;
    }
    lua_pop(m_L, 1);
    TLOG_ERROR(QStringLiteral("No Lua function was found at the index you provided ") + LuaCallStackText(m_L));
}

void OLK::LuaCallBase::pushFunction()
{
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_ref);
}

namespace {
// Message handler of execute; upvalue 1: the handler.
int RunErrorHandler(lua_State* L)
{
    return static_cast<OLK::ErrorHandler*>(lua_touserdata(L, lua_upvalueindex(1)))->call(L);
}
}  // namespace

void OLK::LuaCallBase::execute(int argumentCount)
{
    lua_State* L = m_L;
    DefaultErrorHandler handler;
    // With two arguments and a top of 3 the function is at 1; the handler takes that slot and
    // moves it to 2.
    const int function = lua_gettop(L) - argumentCount;
    lua_pushlightuserdata(L, &handler);
    lua_pushcclosure(L, RunErrorHandler, 1);
    lua_insert(L, function);
    const int status = lua_pcall(L, argumentCount, 1, function);
    // On success or failure one value remains above the handler; removing the handler leaves just
    // that value.
    lua_remove(L, function);
    if (status == LUA_OK) return;
    const QString text = lua_type(L, -1) == LUA_TSTRING ? QString::fromUtf8(lua_tostring(L, -1)) : QStringLiteral("Unknown Error");
    TLOG_ERROR(text + LuaCallStackText(L));
}
