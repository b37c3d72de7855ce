#pragma once
#include "slb_memory.h"

#include <set>

struct lua_State;

namespace OLK {
class HybridBase;
}

namespace OLK::Private {
// The hybrids attached to one state, in a full userdata of that state's registry. Its
// "__gc" runs when the state closes and detaches the hybrids still alive, which then touch
// the state no more.
class AttachedHybrids
{
public:
    // Once per state; registerInLua does it.
    static void Install(lua_State* L);
    // The list of L's state, or null in a state without one.
    static AttachedHybrids* Of(lua_State* L);

    void add(HybridBase* hybrid) { m_hybrids.insert(hybrid); }
    void remove(HybridBase* hybrid) { m_hybrids.erase(hybrid); }

private:
    static int Collect(lua_State* L);

    std::set<HybridBase*, std::less<>, Allocator<HybridBase*>> m_hybrids;
    bool m_closed = false;
};
}  // namespace OLK::Private
