#pragma once
#include "c_tstateownedhybrids.h"
#include "slb.h"

// The constructor of a hybrid class T whose objects may find no native owner: after the
// class's default construction, an object whose IsOwned() is false goes to the calling state.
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
            if (!made->IsOwned()) C_TStateOwnedHybrids::Adopt(L, made);
        }
        return results;
    }

    // Replaces the constructor that T's registration set.
    static void Install()
    {
        if (OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<T>()))
            classInfo->setConstructor(OLK::New<C_TStateOwnedConstructor>());
    }
};
