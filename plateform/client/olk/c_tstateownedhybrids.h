#pragma once
#include <QHash>
#include <QList>

struct lua_State;

namespace OLK {
class HybridBase;
}

// Hybrids that scripts made and that nothing native took over (a receiver without an event
// manager, a shared file on an id that names no resource, a table item's script object on an
// id that names no item): their script state owns them and deletes them when it closes, so
// none outlives the state unowned. GUI thread only.
class C_TStateOwnedHybrids
{
public:
    // The hybrid is deleted when L's state closes, with delete through its base: its class
    // gives the matching operator delete when the kit allocated it.
    static void Adopt(lua_State* L, OLK::HybridBase* hybrid);
    // A hybrid deleted before its state closed leaves its state's list.
    static void Forget(OLK::HybridBase* hybrid);

private:
    // "__gc" of the state's marker: [userdata] -> []
    static int Collect(lua_State* L);
    // By main state; guarded by the GUI thread.
    static QHash<lua_State*, QList<OLK::HybridBase*>>& Adopted();
};

