#include "c_tstateownedhybrids.h"

#include "slb_hybridbase.h"

#include <lua.hpp>

namespace StateOwnedHybrids {
// The registry key of the marker whose collection at the state's close deletes its hybrids.
const char* const kKey = "Qellan_StateOwnedHybrids";
}  // namespace StateOwnedHybrids

QHash<lua_State*, QList<OLK::HybridBase*>>& C_TStateOwnedHybrids::Adopted()
{
    static QHash<lua_State*, QList<OLK::HybridBase*>> s_adopted;
    return s_adopted;
}

void C_TStateOwnedHybrids::Adopt(lua_State* thread, OLK::HybridBase* hybrid)
{
    if (!thread || !hybrid) return;
    // Keyed by the main state, which every thread of it shares.
    lua_rawgeti(thread, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* L = lua_tothread(thread, -1);
    lua_pop(thread, 1);
    if (!L) return;
    QList<OLK::HybridBase*>& hybrids = Adopted()[L];
    if (hybrids.contains(hybrid)) return;
    if (hybrids.isEmpty()) {
        // [] -> []: the marker, once per state, holding the state it belongs to.
        lua_getfield(L, LUA_REGISTRYINDEX, StateOwnedHybrids::kKey);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present) {
            *static_cast<lua_State**>(lua_newuserdata(L, sizeof(lua_State*))) = L;
            lua_newtable(L);
            lua_pushcfunction(L, Collect);
            lua_setfield(L, -2, "__gc");
            lua_setmetatable(L, -2);
            lua_setfield(L, LUA_REGISTRYINDEX, StateOwnedHybrids::kKey);
        }
    }
    hybrids.append(hybrid);
}

void C_TStateOwnedHybrids::Forget(OLK::HybridBase* hybrid)
{
    for (auto it = Adopted().begin(); it != Adopted().end(); ++it)
        if (it->removeAll(hybrid) > 0) return;
}

int C_TStateOwnedHybrids::Collect(lua_State* L)
{
    auto* state = static_cast<lua_State**>(lua_touserdata(L, 1));
    if (!state) return 0;
    // Taken first: each destructor's Forget then finds nothing to remove.
    const QList<OLK::HybridBase*> hybrids = Adopted().take(*state);
    for (OLK::HybridBase* hybrid : hybrids) delete hybrid;
    return 0;
}
