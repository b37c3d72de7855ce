#pragma once
#include "i_tresource.h"

#include <QHash>
#include <QMap>
#include <QPair>

struct lua_State;

namespace OLK {
class HybridBase;
}

// Objects that scripts made and that nothing native took over (a receiver without an event
// manager, a shared file on an id that names no resource, a table item's script object on an
// id that names no item, a resource wrapper that is no resource's object): their script state
// owns them and deletes them when it closes, so none outlives the state unowned. GUI thread
// only.
class C_TStateOwnedHybrids
{
public:
    // The object is deleted when L's state closes, with delete through the base given: its
    // class gives the matching operator delete when the kit allocated it.
    static void Adopt(lua_State* L, OLK::HybridBase* hybrid);
    static void AdoptObject(lua_State* L, I_TResource::I_TAttachedObject* object);
    // Any other object that belongs to the state alone, deleted as a T.
    template <class T>
    static void AdoptPlain(lua_State* L, T* object)
    {
        if (object) Adopt(L, S_Owned{object, [](const void* owned) { delete static_cast<const T*>(owned); }});
    }
    // An object deleted before its state closed leaves its state's list.
    static void Forget(OLK::HybridBase* hybrid) { Forget(static_cast<const void*>(hybrid)); }
    static void ForgetObject(I_TResource::I_TAttachedObject* object) { Forget(static_cast<const void*>(object)); }

private:
    struct S_Owned
    {
        const void* object;
        void (*destroy)(const void* object);
        bool operator==(const S_Owned& other) const { return object == other.object; }
    };
    static void Adopt(lua_State* L, const S_Owned& owned);
    static void Forget(const void* object);
    // "__gc" of the state's marker: [userdata] -> []
    static int Collect(lua_State* L);
    // By main state, in the order of adoption (deleted in that order); a script that makes a
    // wrapper every frame gives a state tens of thousands, so adopting and forgetting one
    // never walks them. Guarded by the GUI thread.
    static QHash<lua_State*, QMap<quint64, S_Owned>>& Adopted();
    // Each adopted object's state and place in its order.
    static QHash<const void*, QPair<lua_State*, quint64>>& Places();
};
