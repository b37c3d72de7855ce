#pragma once
#include "c_tstateownedhybrids.h"
#include "slb.h"

#include <type_traits>

// The constructor of a class T whose objects may find no native owner (a hybrid, a resource
// wrapper): after the class's default construction, an object whose IsOwned() is false goes
// to the calling state, and so does the object a new one replaced where T hands one over
// (TakeReplaced).
template <class T, class... A>
class C_TStateOwnedConstructor : public OLK::Private::FC_DefaultClassConstructor<T, A...>
{
public:
    int call(lua_State* L) override
    {
        const int results = OLK::Private::FC_DefaultClassConstructor<T, A...>::call(L);
        OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<T>());
        const void* object = nullptr;
        if (results == 1 && classInfo && classInfo->getConstPtr(L, -1, object) && object) {
            T* made = const_cast<T*>(static_cast<const T*>(object));
            if constexpr (requires(T* t) { t->TakeReplaced(); })
                if (auto* replaced = made->TakeReplaced()) Adopt(L, replaced);
            if (!made->IsOwned()) Adopt(L, made);
        }
        return results;
    }

    // Replaces the constructor that T's registration set.
    static void Install()
    {
        if (OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<T>()))
            classInfo->setConstructor(OLK::New<C_TStateOwnedConstructor>());
    }

private:
    template <class O>
    static void Adopt(lua_State* L, O* object)
    {
        if constexpr (std::is_base_of_v<OLK::HybridBase, O>)
            C_TStateOwnedHybrids::Adopt(L, object);
        else
            C_TStateOwnedHybrids::AdoptObject(L, object);
    }
};
