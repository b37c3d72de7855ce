#pragma once
#include "slb_object.h"
#include "slb_tracked.h"

#include <map>

namespace OLK {
class ClassInfo;
class HybridBase;
class InternalHybridSubclass;
class LuaCallBase;
namespace Private {
class AttachedHybrids;
}
}  // namespace OLK
OLK_TYPE_NAME(OLK::HybridBase, "class OLK::HybridBase")

namespace OLK {
// The part of a native object on which scripts define methods: the one Lua state it belongs
// to, its instance table (its script-side fields), the script subclass it was made through
// and the cache of its script methods by name.
//
// The kit knows the hybrids attached to each state that registerInLua readied: closing the
// state detaches them, so a hybrid that outlives its state touches it no more.
class HybridBase : public virtual Tracked
{
public:
    virtual lua_State* getLuaState() const { return m_L; }
    // Binds the object to L's main state and gives it a new instance table.
    virtual void attach(lua_State* L);
    virtual bool isAttached() const { return m_L != nullptr; }
    // Releases the cached calls, the subclass and the instance table.
    virtual ~HybridBase();
    virtual ClassInfo* getClassInfo() const = 0;

    // True with the script method pushed on the attached state's stack, else false with
    // the stack unchanged.
    bool getMethod(const char* name);

    InternalHybridSubclass* getSubclass() const;
    void setSubclass(InternalHybridSubclass* subclass);

    // The four handlers that ClassInfo::setHybrid installs.
    static int ClassIndexHandler(lua_State* L);
    static int ClassNewIndexHandler(lua_State* L);
    static int ObjectIndexHandler(lua_State* L);
    static int ObjectNewIndexHandler(lua_State* L);
    // [function] -> [method wrapper]: checks self before it calls the function.
    static void PushMethodWrapper(lua_State* L);
    // Leaves in L's registry what detaches L's hybrids when L closes.
    static void InstallStateFinaliser(lua_State* L);

protected:
    HybridBase() = default;
    // A copy is another object: detached, without methods or subclass.
    HybridBase(const HybridBase&);
    HybridBase& operator=(const HybridBase&) { return *this; }

    // The cached call of the script method, looked up once per name; null after the log
    // line for a missing method or an object not attached (nothing cached then).
    LuaCallBase* methodCall(const char* name);

private:
    friend class Private::AttachedHybrids;
    // getMethod on the stack of L, a thread of the attached state.
    bool findMethod(lua_State* L, const char* name);
    // The state closes: forget it without touching it.
    void forgetState();
    static int ClassIndex(lua_State* L);
    static int ClassNewIndex(lua_State* L);
    static int ObjectIndex(lua_State* L);
    static int ObjectNewIndex(lua_State* L);
    static int MethodWrapper(lua_State* L);
    // The hybrid of the instance at index 1, attached to L's state.
    static bool InstanceHybrid(lua_State* L, HybridBase*& hybrid);

    using T_Methods = std::map<String, LuaCallBase*, std::less<>, Allocator<std::pair<const String, LuaCallBase*>>>;
    T_Methods m_methods;                          // owned calls; null: the method is missing
    ref_ptr<InternalHybridSubclass> m_subclass;
    lua_State* m_L = nullptr;                     // the main state, null while not attached
    int m_instanceRef = 0;                        // registry reference of the instance table
    Private::AttachedHybrids* m_attachedList = nullptr;
};
}  // namespace OLK
