#include "c_tstateownedhybrids.h"

#include "slb_hybridbase.h"

#include <lua.hpp>

namespace StateOwnedHybrids {
// The registry key of the marker whose collection at the state's close deletes its hybrids.
const char* const kKey = "Qellan_StateOwnedHybrids";
}  // namespace StateOwnedHybrids

QHash<lua_State*, QMap<quint64, C_TStateOwnedHybrids::S_Owned>>& C_TStateOwnedHybrids::Adopted()
{
    // Never destroyed: what a state still open at exit owns stays reachable through it.
    static auto* s_adopted = new QHash<lua_State*, QMap<quint64, S_Owned>>();
    return *s_adopted;
}

QHash<const void*, QPair<lua_State*, quint64>>& C_TStateOwnedHybrids::Places()
{
    static auto* s_places = new QHash<const void*, QPair<lua_State*, quint64>>();
    return *s_places;
}

void C_TStateOwnedHybrids::Adopt(lua_State* L, OLK::HybridBase* hybrid)
{
    if (hybrid) Adopt(L, S_Owned{hybrid, [](const void* object) { delete static_cast<const OLK::HybridBase*>(object); }});
}

void C_TStateOwnedHybrids::AdoptObject(lua_State* L, I_TResource::I_TAttachedObject* object)
{
    if (object)
        Adopt(L, S_Owned{object, [](const void* owned) { delete static_cast<const I_TResource::I_TAttachedObject*>(owned); }});
}

void C_TStateOwnedHybrids::Adopt(lua_State* thread, const S_Owned& owned)
{
    if (!thread) return;
    // Keyed by the main state, which every thread of it shares.
    lua_rawgeti(thread, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* L = lua_tothread(thread, -1);
    lua_pop(thread, 1);
    if (!L) return;
    if (Places().contains(owned.object)) return;
    QMap<quint64, S_Owned>& hybrids = Adopted()[L];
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
    static quint64 s_next = 0;
    const quint64 place = ++s_next;
    hybrids.insert(place, owned);
    Places().insert(owned.object, qMakePair(L, place));
}

void C_TStateOwnedHybrids::Forget(const void* object)
{
    const auto found = Places().constFind(object);
    if (found == Places().constEnd()) return;
    const auto [L, place] = found.value();
    Places().erase(found);
    const auto state = Adopted().find(L);
    if (state != Adopted().end()) state->remove(place);
}

int C_TStateOwnedHybrids::Collect(lua_State* L)
{
    auto* state = static_cast<lua_State**>(lua_touserdata(L, 1));
    if (!state) return 0;
    // Taken first: each destructor's Forget then finds nothing to remove.
    const QMap<quint64, S_Owned> owned = Adopted().take(*state);
    for (const S_Owned& entry : owned) Places().remove(entry.object);
    for (const S_Owned& entry : owned) entry.destroy(entry.object);
    return 0;
}
