/*
 * Lets scripts add methods to a hybrid subclass and construct objects from it. An assigned
 * function is wrapped and kept in the inherited cache; a call runs the parent's constructor, then
 * marks the first result as owned, attaches it and links it to this subclass. Refusals travel as
 * kRaise with the message on the stack.
 */
#include "slb_internalhybridsubclass.h"

#include "slb_classinfo.h"
#include "slb_hybridbase.h"
#include "slb_instancebase.h"
#include "slb_luautils.h"

#include <lua.hpp>

OLK::InternalHybridSubclass::InternalHybridSubclass(ClassInfo* parent) : Table("", true), m_parent(parent)
{
}

OLK::InternalHybridSubclass::~InternalHybridSubclass() = default;

OLK::TypeID OLK::InternalHybridSubclass::typeId() const
{
    return TypeID::of<InternalHybridSubclass>();
}

OLK::Object* OLK::InternalHybridSubclass::castTo(const TypeID& type)
{
    return type == TypeID::of<InternalHybridSubclass>() ? this : Table::castTo(type);
}

// [subclass, name, function] -> []
int OLK::InternalHybridSubclass::newIndex(lua_State* L)
{
    luaL_checklstring(L, 2, nullptr);
    if (!lua_isfunction(L, 3))
        return Private::Raise(L, "Only functions can be added to hybrid classes (invalid %s of type %s)", lua_tostring(L, 2),
                              luaL_typename(L, 3));
    // Dropping extra values fixes the layout: after the wrapping, the name and the wrapper are on
    // top for setCache.
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    HybridBase::PushMethodWrapper(L);
    return setCache(L) ? 0 : Private::kRaise;
}

// [subclass, arguments...] -> [constructor results...]
int OLK::InternalHybridSubclass::call(lua_State* L)
{
    Object* constructor = m_parent->getConstructor();
    if (!constructor)
        return Private::Raise(L, "ClassInfo '%s' is abstract ( or doesn't have a constructor ) ", m_parent->getName().c_str());
    // lua_replace below needs a slot 1 to overwrite, even when nothing was passed.
    if (lua_gettop(L) == 0) lua_pushnil(L);
    // The constructor's value on the stack keeps it alive during the call.
    if (!constructor->push(L)) return Private::kRaise;
    lua_replace(L, 1);
    // With the subclass and two arguments the top is 3, so two arguments are passed. An error
    // unwinds straight through this frame, so no local alive here may need a destructor.
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    const int results = lua_gettop(L);
    // Made by a script, as through the class itself: Lua owns it (the policy decides whether
    // its collection deletes it).
    InstanceBase* record = nullptr;
    if (results >= 1 && !m_parent->getInstance(L, 1, record)) return Private::kRaise;
    if (record) record->setFlags(record->getFlags() | InstanceBase::kOwned);
    ClassInfo* hybridClass = m_parent->getManager()->getClass(TypeID::of<HybridBase>());
    if (!hybridClass) return Private::Raise(L, "Unknown class %s", TypeID::of<HybridBase>().name);
    void* object = nullptr;
    // The cast below adjusts nothing, so the pointer must already be converted to HybridBase.
    // Without results it stays null and the next check refuses.
    if (results >= 1 && !hybridClass->getPtr(L, 1, object)) return Private::kRaise;
    if (!object) return Private::Raise(L, "Output(1) of constructor should be an HybridBase instance");
    HybridBase* hybrid = static_cast<HybridBase*>(object);
    hybrid->attach(L);
    hybrid->setSubclass(this);
    return results;
}
