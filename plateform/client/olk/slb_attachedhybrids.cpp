/*
 * Keeps one set of live hybrids per Lua state, stored under a registry key: Install creates it, Of
 * finds it, and Collect empties it when Lua finalises the userdata.
 */
#include "slb_attachedhybrids.h"

#include "slb_hybridbase.h"

#include <lua.hpp>

namespace {
const char* const kKey = "OLK_Hybrids";
}

void OLK::Private::AttachedHybrids::Install(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kKey);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) return;
    void* block = lua_newuserdata(L, sizeof(AttachedHybrids));
    ::new (block) AttachedHybrids();
    lua_newtable(L);
    lua_pushcfunction(L, Collect);
    // Lua marks a userdata for finalisation when its metatable is set, so this field has to be
    // there before lua_setmetatable.
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kKey);
}

OLK::Private::AttachedHybrids* OLK::Private::AttachedHybrids::Of(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kKey);
    AttachedHybrids* list = lua_type(L, -1) == LUA_TUSERDATA ? static_cast<AttachedHybrids*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return list && !list->m_closed ? list : nullptr;
}

// "__gc" of the list: [userdata] -> []
int OLK::Private::AttachedHybrids::Collect(lua_State* L)
{
    auto* list = static_cast<AttachedHybrids*>(lua_touserdata(L, 1));
    if (!list || list->m_closed) return 0;
    // Closed and swapped out before the loop: Of now answers null, and the loop walks a set that
    // no other code can change.
    list->m_closed = true;
    std::set<HybridBase*, std::less<>, Allocator<HybridBase*>> hybrids;
    hybrids.swap(list->m_hybrids);
    for (HybridBase* hybrid : hybrids) hybrid->forgetState();
    return 0;
}
