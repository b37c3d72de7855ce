/*
 * Lets scripts add fields and methods to native objects, and native code find those methods.
 * attach gives an object an empty registry table for its fields and has to come first: without it,
 * method lookups from native code and access from scripts fail with an error. Reading a name
 * through ClassIndex makes a subclass, while assigning a function through ClassNewIndex stores a
 * wrapped method in the "__hybrid" table of the class's metatable. findMethod searches the
 * subclass, then that table. methodCall keeps one entry per name until the destructor or
 * forgetState clears them.
 */
#include "slb_hybridbase.h"

#include "slb_attachedhybrids.h"
#include "slb_classinfo.h"
#include "slb_internalhybridsubclass.h"
#include "slb_luacallbase.h"
#include "slb_luautils.h"
#include "tlog.h"
#include "tluacallstack.h"

#include <lua.hpp>


void OLK::HybridBase::InstallStateFinaliser(lua_State* L)
{
    Private::AttachedHybrids::Install(L);
}

// Only the Tracked base is copied. The registry reference, the methods and the list entry stay
// with other, so two objects never release the same reference.
OLK::HybridBase::HybridBase(const HybridBase& other) : Tracked(other)
{
}

OLK::HybridBase::~HybridBase()
{
    for (auto& [name, call] : m_methods) Delete(call);
    m_methods.clear();
    m_subclass = nullptr;
    // A reference of 0 stands for no instance table. The unref needs the state, so m_L is cleared
    // last.
    if (m_L && m_instanceRef) luaL_unref(m_L, LUA_REGISTRYINDEX, m_instanceRef);
    m_instanceRef = 0;
    if (m_attachedList) m_attachedList->remove(this);
    m_attachedList = nullptr;
    m_L = nullptr;
}

// Cuts the ties to the state where the destructor would use them: the registry reference is
// dropped without luaL_unref, and the list is not asked to remove this object. A destructor that
// runs later finds m_L and m_attachedList null and skips both steps.
void OLK::HybridBase::forgetState()
{
    for (auto& [name, call] : m_methods) {
        if (!call) continue;
        call->forgetState();
        Delete(call);
    }
    m_methods.clear();
    m_instanceRef = 0;
    m_attachedList = nullptr;
    m_L = nullptr;
}

void OLK::HybridBase::attach(lua_State* L)
{
    // The main state is what gets stored and compared, so an object attached from one coroutine
    // can be used from another of the same Lua state. The registry is common to them all, which is
    // why the table may be made on L.
    lua_State* state = Private::MainState(L);
    if (m_L && m_L != state) {
        TLOG_ERROR(QStringLiteral("Trying to reattach an Hybrid instance ") + LuaCallStackText(m_L));
        return;
    }
    if (!state) return;
    // Attaching again to the same state is allowed, but replaces the instance table: the fields
    // scripts had set are gone afterwards.
    if (m_L == state && m_instanceRef) luaL_unref(state, LUA_REGISTRYINDEX, m_instanceRef);
    m_L = state;
    lua_newtable(L);
    m_instanceRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The list is joined once; a repeated attach keeps the existing entry.
    if (!m_attachedList) {
        m_attachedList = Private::AttachedHybrids::Of(L);
        if (m_attachedList) m_attachedList->add(this);
    }
}

OLK::InternalHybridSubclass* OLK::HybridBase::getSubclass() const
{
    return m_subclass.get();
}

void OLK::HybridBase::setSubclass(InternalHybridSubclass* subclass)
{
    m_subclass = subclass;
}

bool OLK::HybridBase::getMethod(const char* name)
{
    if (!m_L) {
        TLOG_ERROR(QStringLiteral("HybridBase::getMethod() Hybrid instance not attached "));
        return false;
    }
    return findMethod(m_L, name);
}

// [] -> [method] | []
bool OLK::HybridBase::findMethod(lua_State* L, const char* name)
{
    const int base = lua_gettop(L);
    if (m_subclass) {
        lua_pushstring(L, name);
        // The subclass is asked first, so a method defined there hides one of the same name on the
        // native class. A nil or a failure falls through to the native class.
        if (m_subclass->getCache(L)) {
            if (!lua_isnil(L, -1)) {
                if (lua_gettop(L) != base + 1) TLOG_WARNING(QStringLiteral("Invalid Stack"));
                return true;
            }
            lua_pop(L, 1);
        } else {
            lua_settop(L, base);
        }
        if (lua_gettop(L) != base) TLOG_WARNING(QStringLiteral("Invalid Stack"));
    }
    ClassInfo* classInfo = getClassInfo();
    if (classInfo && classInfo->push(L) && lua_getmetatable(L, -1)) {
        lua_pushliteral(L, "__hybrid");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, name);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                // The method moves down over the class table, and the tables above it are cut off.
                // With base 2 it ends in slot 3, the only value added.
                lua_replace(L, base + 1);
                lua_settop(L, base + 1);
                return true;
            }
        }
    }
    lua_settop(L, base);
    return false;
}

OLK::LuaCallBase* OLK::HybridBase::methodCall(const char* name)
{
    if (!m_L) {
        // Logged by getMethod; nothing is cached, so the method is found once attached.
        getMethod(name);
        return nullptr;
    }
    LuaCallBase* call = nullptr;
    auto it = m_methods.find(name);
    if (it != m_methods.end()) {
        call = it->second;
    } else {
        if (findMethod(m_L, name)) {
            call = New<LuaCallBase>(m_L);
            lua_pop(m_L, 1);
        }
        // A miss is stored too, as null: later calls for that name log the error without searching
        // again, even if a script has defined the method since, until m_methods is cleared.
        m_methods.emplace(String(name), call);
    }
    if (!call)
        TLOG_ERROR(QStringLiteral("Invalid method ") + QString::fromUtf8(name) + LuaCallStackText(m_L));
    return call;
}

namespace {
OLK::ClassInfo* ClassOfHybridValue(lua_State* L, int index)
{
    // Raw access keeps metamethods from running, and the light userdata test keeps any other kind
    // of value from being taken for a class pointer. The stack is left as it was.
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_pushliteral(L, "__class_ptr");
    lua_rawget(L, -2);
    OLK::ClassInfo* classInfo = lua_islightuserdata(L, -1) ? static_cast<OLK::ClassInfo*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 2);
    return classInfo;
}

OLK::ClassInfo* HybridClass(lua_State* L)
{
    OLK::Manager* manager = OLK::Manager::fromLuaState(L);
    return manager ? manager->getClass(OLK::TypeID::of<OLK::HybridBase>()) : nullptr;
}
}  // namespace

// [class table, name] -> [new subclass table]
int OLK::HybridBase::ClassIndex(lua_State* L)
{
    // Only a hybrid class: a subclass of another could not attach what it makes.
    ClassInfo* classInfo = ClassOfHybridValue(L, 1);
    if (!classInfo || !classInfo->isHybrid()) return Private::Raise(L, "Expected a valid class.");
    const char* name = luaL_checklstring(L, 2, nullptr);
    if (!classInfo->getConstructor())
        return Private::Raise(L, "Hybrid Class(%s) doesn't have constructor. You can not subclass(%s) from it",
                              classInfo->getName().c_str(), name);
    InternalHybridSubclass* subclass = New<InternalHybridSubclass>(classInfo);
    if (!subclass) {
        lua_pushnil(L);
        return 1;
    }
    // Holds a reference while push and setCache run, and lets go of it on the early returns as
    // well.
    ref_ptr<InternalHybridSubclass> keep(subclass);
    if (!subclass->push(L)) return Private::kRaise;
    // The name and a second copy of the table are for setCache; the first copy stays below them as
    // the result.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    if (!classInfo->setCache(L)) return Private::kRaise;
    return 1;
}

// [class table, name, function] -> []: a method defined on the native class itself
int OLK::HybridBase::ClassNewIndex(lua_State* L)
{
    ClassInfo* classInfo = ClassOfHybridValue(L, 1);
    if (!classInfo || !classInfo->isHybrid()) return Private::Raise(L, "Invalid Class at #1");
    if (lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TFUNCTION)
        return Private::Raise(L,
                              "hybrid instances can only have new methods (functions) indexed by strings ( called with: "
                              "class[ (%s) ] = (%s) )",
                              luaL_typename(L, 2), luaL_typename(L, 3));
    lua_settop(L, 3);
    // The wrapper takes the copy as its upvalue, so the function stays in slot 3 and the wrapper
    // lands in slot 4. The fixed indices below count on this: class table 5, its metatable 6.
    lua_pushvalue(L, 3);
    PushMethodWrapper(L);  // 4
    if (!classInfo->push(L)) return Private::kRaise;
    lua_getmetatable(L, -1);  // 6
    lua_pushliteral(L, "__hybrid");
    lua_rawget(L, 6);
    // The first method defined on a class creates the table; later ones are added to it, and a
    // repeated name replaces the earlier method.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushliteral(L, "__hybrid");
        lua_pushvalue(L, -2);
        lua_rawset(L, 6);
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 4);
    lua_rawset(L, -3);
    lua_settop(L, 0);
    return 0;
}

bool OLK::HybridBase::InstanceHybrid(lua_State* L, HybridBase*& hybrid)
{
    hybrid = nullptr;
    ClassInfo* hybridClass = HybridClass(L);
    // The comma drops the result of Private::Raise and answers false, with the message left on the
    // stack for the caller to report through Private::kRaise.
    if (!hybridClass) return Private::Raise(L, "Unknown class %s", TypeID::of<HybridBase>().name), false;
    const void* object = nullptr;
    // Asking for the const pointer admits const instances as well, hence the const_cast below.
    if (!hybridClass->getConstPtr(L, 1, object)) return false;
    if (!object) return Private::Raise(L, "Invalid instance at #1"), false;
    hybrid = const_cast<HybridBase*>(static_cast<const HybridBase*>(object));
    if (!hybrid->isAttached()) return Private::Raise(L, "Hybrid instance not attached or invalid method"), false;
    if (hybrid->getLuaState() != Private::MainState(L))
        return Private::Raise(L, "Can not use that object outside its lua_state(%p)", static_cast<void*>(hybrid->getLuaState())), false;
    return true;
}

// [instance, name] -> [field, script method or nil]
int OLK::HybridBase::ObjectIndex(lua_State* L)
{
    HybridBase* hybrid = nullptr;
    if (!InstanceHybrid(L, hybrid)) return Private::kRaise;
    lua_settop(L, 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, hybrid->m_instanceRef);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    // A field hides a method of the same name. A field holding false is still found, since only
    // nil continues the search.
    if (!lua_isnil(L, -1)) return 1;
    lua_settop(L, 2);
    const int keyType = lua_type(L, 2);
    // lua_tostring rewrites a number key in slot 2 as a string, so key 5 looks for the method "5".
    // The field lookup above therefore comes first, while the key still has its own type.
    if ((keyType == LUA_TSTRING || keyType == LUA_TNUMBER) && hybrid->findMethod(L, lua_tostring(L, 2))) return 1;
    lua_pushnil(L);
    return 1;
}

// [instance, name, value] -> []: a field of the instance table
int OLK::HybridBase::ObjectNewIndex(lua_State* L)
{
    HybridBase* hybrid = nullptr;
    if (!InstanceHybrid(L, hybrid)) return Private::kRaise;
    lua_settop(L, 3);
    lua_rawgeti(L, LUA_REGISTRYINDEX, hybrid->m_instanceRef);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, -3);
    return 0;
}

// [self, arguments...] -> [results of the script function (upvalue 1)...]
int OLK::HybridBase::MethodWrapper(lua_State* L)
{
    ClassInfo* hybridClass = HybridClass(L);
    if (!hybridClass) return Private::Raise(L, "Unknown class %s", TypeID::of<HybridBase>().name);
    const void* object = nullptr;
    if (!hybridClass->getConstPtr(L, 1, object)) return Private::kRaise;
    // getConstPtr can succeed without an object, when the value is no instance or has no
    // conversion to HybridBase. The messages below tell these cases apart for the script.
    if (!object) {
        if (lua_type(L, 1) != LUA_TUSERDATA)
            return Private::Raise(L, "Invalid Hybrid object (index=%d) found %s", 1, luaL_typename(L, 1));
        if (Private::IsInstanceValue(L, 1))
            return Private::Raise(L, "Invalid Hybrid object (index=%d) userdata (NOT REGISTERED WITH OLK) %p", 1,
                                  lua_touserdata(L, 1));
        return Private::Raise(L, "Invalid Hybrid object (index=%d)  %p", 1, lua_touserdata(L, 1));
    }
    const HybridBase* hybrid = static_cast<const HybridBase*>(object);
    if (!hybrid->isAttached())
        return Private::Raise(L, "Instance(%p) not attached to any lua_State...", static_cast<const void*>(hybrid));
    if (hybrid->getLuaState() != Private::MainState(L))
        return Private::Raise(L, "This instance(%p) is attached to another lua_State(%p)", static_cast<const void*>(hybrid),
                              static_cast<void*>(hybrid->getLuaState()));
    lua_pushvalue(L, lua_upvalueindex(1));
    // The function has to lie below its arguments. With self and two arguments the top is now 4,
    // so lua_call gets 3 arguments, self included.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // lua_call removed the function and the arguments, so whatever is on the stack now is a
    // result.
    return lua_gettop(L);
}

void OLK::HybridBase::PushMethodWrapper(lua_State* L)
{
    // Takes the function on top of the stack as upvalue 1, the place MethodWrapper calls it from.
    lua_pushcclosure(L, Private::Entry<MethodWrapper>, 1);
}

// ClassIndex answers Private::kRaise on failure, so it is reached through Private::Entry, not
// called bare. The three handlers below do the same for their functions.
int OLK::HybridBase::ClassIndexHandler(lua_State* L)
{
    return Private::Entry<ClassIndex>(L);
}

int OLK::HybridBase::ClassNewIndexHandler(lua_State* L)
{
    return Private::Entry<ClassNewIndex>(L);
}

int OLK::HybridBase::ObjectIndexHandler(lua_State* L)
{
    return Private::Entry<ObjectIndex>(L);
}

int OLK::HybridBase::ObjectNewIndexHandler(lua_State* L)
{
    return Private::Entry<ObjectNewIndex>(L);
}
