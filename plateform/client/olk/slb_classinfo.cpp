/*
 * Presents one C++ class to Lua: it wraps objects in userdata, reads them back and answers the
 * class's metamethods. A wrapped object is a userdata holding one record pointer; the instance
 * factory makes the record, pushInstance gives the userdata the class's metatable, and
 * garbageCollector frees the record. Reading goes the other way, through getInstance and the
 * Manager's conversion to this class's type. Indexing tries members and accessors before the
 * installed handlers, while call runs the constructor and hands its result to Lua. A failure
 * travels up as kRaise or false, and callers pass it on.
 */
#include "slb_classinfo.h"

#include "slb_funccall.h"
#include "slb_hybridbase.h"
#include "slb_instancebase.h"
#include "slb_instancefactory.h"
#include "slb_luacfunction.h"
#include "slb_luautils.h"

#include <cstdio>
#include <lua.hpp>

namespace {
void DestroyRecord(OLK::InstanceBase* record)
{
    if (!record) return;
    // Asked for while the record is still alive, since the destructor ends the object that
    // answers. The block, not the record pointer, is what Free gets.
    void* block = record->memoryRaw();
    record->~InstanceBase();
    OLK::Free(block);
}

void DestroyFactory(OLK::InstanceFactory* factory)
{
    if (!factory) return;
    // A dynamic_cast to void* gives the start of the most derived object, which may differ from
    // the base pointer. It needs a live object, so it comes before the destructor.
    void* block = dynamic_cast<void*>(factory);
    factory->~InstanceFactory();
    OLK::Free(block);
}
}  // namespace

OLK::ClassInfo::ClassInfo(Manager* manager, const TypeID& type) : m_manager(manager), m_type(type), m_name(type.name)
{
}

OLK::ClassInfo::~ClassInfo()
{
    DestroyFactory(m_factory);
}

OLK::TypeID OLK::ClassInfo::typeId() const
{
    return TypeID::of<ClassInfo>();
}

OLK::Object* OLK::ClassInfo::castTo(const TypeID& type)
{
    return type == TypeID::of<ClassInfo>() ? this : Namespace::castTo(type);
}

void OLK::ClassInfo::setName(const String& name)
{
    // The Manager is told first, while this class still carries its old name.
    m_manager->renameClass(this, name);
    m_name = name;
}

void OLK::ClassInfo::setInstanceFactory(InstanceFactory* factory)
{
    // Setting the current factory again must not destroy it, as m_factory would then dangle.
    if (factory == m_factory) return;
    InstanceFactory* old = m_factory;
    m_factory = factory;
    DestroyFactory(old);
}

void OLK::ClassInfo::addBaseClass(const TypeID& base, Manager::T_Conversion toBase, Manager::T_Conversion fromBase,
                                  bool fromBaseChainable)
{
    // A class never becomes its own base. Otherwise conversions are registered in both directions,
    // and only the one from the base carries the chainable flag.
    if (base == m_type) return;
    m_manager->addConversion(m_type, base, toBase);
    m_manager->addConversion(base, m_type, fromBase, fromBaseChainable);
    ClassInfo* baseClass = m_manager->findOrCreateClass(base);
    if (baseClass) m_bases[base] = baseClass;
}

namespace {
// Depth-first search that counts a class as a subclass of itself. Direct bases are compared by
// type before the search goes deeper. If A and B are bases of each other and an unrelated class is
// sought, the calls alternate between them at depths 0 to 64 and the one at depth 65 gives up.
bool IsSubclass(const OLK::ClassInfo* classInfo, const OLK::ClassInfo* other, int depth)
{
    if (classInfo == other) return true;
    // Registration code could make two classes bases of each other.
    if (depth > 64) return false;
    for (const auto& [type, base] : classInfo->bases())
        if (type == other->classType()) return true;
    for (const auto& [type, base] : classInfo->bases())
        if (IsSubclass(base, other, depth + 1)) return true;
    return false;
}
}  // namespace

bool OLK::ClassInfo::isSubclassOf(const ClassInfo* other) const
{
    return other && IsSubclass(this, other, 0);
}

// Replaces all four index handlers with those of HybridBase; the flag makes call attach newly
// constructed objects to the state.
void OLK::ClassInfo::setHybrid()
{
    setClassIndexHandler(New<LuaCFunction>(&HybridBase::ClassIndexHandler));
    setClassNewIndexHandler(New<LuaCFunction>(&HybridBase::ClassNewIndexHandler));
    setObjectIndexHandler(New<LuaCFunction>(&HybridBase::ObjectIndexHandler));
    setObjectNewIndexHandler(New<LuaCFunction>(&HybridBase::ObjectNewIndexHandler));
    m_hybrid = true;
}

// Returns false only when an error was raised. True with a null record means that the value is no
// instance or that its record has already been freed, so callers have to test both.
bool OLK::ClassInfo::getInstance(lua_State* L, int index, InstanceBase*& record)
{
    record = nullptr;
    // The pushes below would shift a relative index: with three values on the stack, -1 becomes 3
    // and keeps its meaning. Pseudo-indices, from LUA_REGISTRYINDEX down, don't move and stay as
    // they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_absindex(L, index);
    if (!lua_getmetatable(L, index)) return true;
    Private::PushClassPtrName(L);
    // A raw read, so no metamethod of the metatable runs during the check.
    lua_rawget(L, -2);
    const bool isKitValue = lua_islightuserdata(L, -1);
    lua_pop(L, 2);
    if (!isKitValue) return true;
    // The metatable alone proves nothing about the value, since a plain table can carry it too.
    // Type and size are checked before the block is read as a record pointer.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(InstanceBase*)) {
        Private::Raise(L, "Expected object of type %s at #%d", m_name.c_str(), index);
        return false;
    }
    record = *static_cast<InstanceBase**>(lua_touserdata(L, index));
    return true;
}

bool OLK::ClassInfo::getPtr(lua_State* L, int index, void*& object)
{
    object = nullptr;
    InstanceBase* record = nullptr;
    if (!getInstance(L, index, record)) return false;
    // The pointer is converted from the record's own class to this one, because a base subobject
    // may lie at another address. A value without a record leaves the object null and still counts
    // as success.
    if (record) object = m_manager->convert(record->getClass()->classType(), m_type, record->getPtr());
    return true;
}

bool OLK::ClassInfo::getConstPtr(lua_State* L, int index, const void*& object)
{
    object = nullptr;
    InstanceBase* record = nullptr;
    if (!getInstance(L, index, record)) return false;
    if (record)
        object = m_manager->convert(record->getClass()->classType(), m_type, const_cast<void*>(record->getConstPtr()));
    return true;
}

// [] -> [userdata with this class's metatable], or [nil] for a null record
bool OLK::ClassInfo::pushInstance(lua_State* L, InstanceBase* record)
{
    if (!record) {
        lua_pushnil(L);
        return true;
    }
    InstanceBase** slot = static_cast<InstanceBase**>(lua_newuserdata(L, sizeof(InstanceBase*)));
    *slot = record;
    // The record belongs to this function from the start, so a failed push destroys it here.
    // Removing the userdata leaves on top whatever the push left there.
    if (!push(L)) {
        *slot = nullptr;
        DestroyRecord(record);
        lua_remove(L, -2);
        return false;
    }
    // The class table and its instances share one metatable: it is read from the table on top, set
    // on the userdata below, and then the table is popped.
    lua_getmetatable(L, -1);
    lua_setmetatable(L, -3);
    lua_pop(L, 1);
    return true;
}

bool OLK::ClassInfo::pushReference(lua_State* L, void* object)
{
    if (!m_factory) return Private::Raise(L, "Unknown class %s (push_reference)", m_name.c_str()), false;
    if (!object) return Private::Raise(L, "Can not push a NULL reference of class %s", m_name.c_str()), false;
    return pushInstance(L, m_factory->reference(m_manager, object));
}

bool OLK::ClassInfo::pushPtr(lua_State* L, void* object)
{
    // Unlike pushReference and pushCopy, the pointer variants don't reject a null object here; it
    // goes on to the factory.
    if (!m_factory) return Private::Raise(L, "Can not push a ptr of class %s", m_name.c_str()), false;
    return pushInstance(L, m_factory->pointer(m_manager, object));
}

bool OLK::ClassInfo::pushConstPtr(lua_State* L, const void* object)
{
    if (!m_factory) return Private::Raise(L, "Can not push a const_ptr of class %s", m_name.c_str()), false;
    return pushInstance(L, m_factory->constPointer(m_manager, object));
}

bool OLK::ClassInfo::pushCopy(lua_State* L, const void* object)
{
    if (!m_factory) return Private::Raise(L, "Can not push a copy of class %s", m_name.c_str()), false;
    if (!object) return Private::Raise(L, "Can not push copy from NULL of class %s", m_name.c_str()), false;
    return pushInstance(L, m_factory->copy(m_manager, object));
}

bool OLK::ClassInfo::pushConstCopy(lua_State* L, const void* object)
{
    if (!m_factory) return Private::Raise(L, "Can not push a copy of class %s", m_name.c_str()), false;
    if (!object) return Private::Raise(L, "Can not push copy from NULL of class %s", m_name.c_str()), false;
    InstanceBase* record = m_factory->copy(m_manager, object);
    // Marked before the value reaches Lua, so no script sees the copy without its const flag.
    if (record) record->setFlags(record->getFlags() | InstanceBase::kConst);
    return pushInstance(L, record);
}

// Finds the function behind a property: prefix "Get" and key "speed" look up "GetSpeed". When
// baseMember is given, a base's member with the plain key wins over the accessor; it is handed out
// there and the result is null.
OLK::FuncCall* OLK::ClassInfo::accessor(lua_State* L, const char* prefix, Object** baseMember)
{
    // The key's text as Lua writes it; a number key stays a number for the handlers (and
    // its text is written here rather than made as a Lua string on every index).
    String key;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        // With Lua's usual "%.14g" format, key 1 becomes "1" and the accessor name "Get1".
        char text[LUAI_MAXNUMBER2STR + 8];
        const int length = std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, 2));
        key.assign(text, size_t(length > 0 ? length : 0));
    } else {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        if (text) key.assign(text, length);
    }
    if (baseMember) {
        for (const auto& [type, base] : m_bases) {
            if (Object* member = base->get(key)) {
                *baseMember = member;
                return nullptr;
            }
        }
    }
    if (key.empty()) return nullptr;
    const size_t prefixLength = std::char_traits<char>::length(prefix);
    String name;
    name.reserve(prefixLength + key.size());
    name.append(prefix, prefixLength).append(key);
    char& first = name[prefixLength];
    // Only an ASCII lower-case first letter changes; digits, underscores and other bytes stay as
    // they are.
    if (first >= 'a' && first <= 'z') first = char(first - 'a' + 'A');
    Object* member = get(name);
    return member ? static_cast<FuncCall*>(member->castTo(TypeID::of<FuncCall>())) : nullptr;
}

int OLK::ClassInfo::RunMember(lua_State* L, FuncCall* member)
{
    if (member->isLuaCFunction()) {
        if (!member->push(L)) return Private::kRaise;
        // The function goes below its arguments, as lua_call wants it. With two arguments the top
        // is then 3, so 3 - 1 = 2 are passed. The results replace everything, which makes the new
        // top their count.
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    // Holds the member while it runs, since the script it calls into could replace it in the class
    // and drop the last reference.
    ref_ptr<FuncCall> keep(member);
    return member->protectedCall(L);
}

int OLK::ClassInfo::RunHandler(lua_State* L, Object* handler)
{
    if (!handler->push(L)) return Private::kRaise;
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// [class table or instance, key] -> [value] | no result. Reached from "__index" once the
// member cache had nothing under the key.
int OLK::ClassInfo::index(lua_State* L)
{
    // The order is the class's own member, then a base's member, then a "Get" accessor, then the
    // handler for tables or objects. Changing it changes which one wins when names collide.
    const int keyType = lua_type(L, 2);
    if (keyType == LUA_TSTRING) {
        size_t length = 0;
        const char* key = lua_tolstring(L, 2, &length);
        if (Object* member = get(String(key, length))) {
            if (!member->push(L)) return Private::kRaise;
            // Stores a copy under the key in the cache at upvalue 1, so the next access to this
            // key is answered there. The rawset pops key and copy and leaves the value as the
            // result.
            lua_pushvalue(L, 2);
            lua_pushvalue(L, -2);
            lua_rawset(L, lua_upvalueindex(1));
            return 1;
        }
    }
    if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
        Object* baseMember = nullptr;
        FuncCall* getter = accessor(L, "Get", &baseMember);
        // Unlike an own member, a base's member is not put in the cache here.
        if (baseMember) return baseMember->push(L) ? 1 : Private::kRaise;
        if (getter) {
            // The trampoline runs this getter itself for the same key from now on: nothing
            // before it answers a string key that got here.
            if (keyType == LUA_TSTRING && !getter->isLuaCFunction()) {
                if (!getter->push(L)) return Private::kRaise;
                FuncCall* function = nullptr;
                FuncCall::S_ReceiverCache* cache = nullptr;
                // Only a member function's closure is one the trampoline can run.
                if (FuncCall::MethodOfClosure(L, -1, function, cache)) {
                    lua_pushvalue(L, 2);
                    // Puts the key below the closure, the order lua_rawset expects.
                    lua_insert(L, -2);
                    lua_rawset(L, lua_upvalueindex(4));
                } else {
                    lua_pop(L, 1);
                }
            }
            // Drops the key, so the getter receives the instance as its only argument.
            lua_settop(L, 1);
            return RunMember(L, getter);
        }
    }
    Object* handler = lua_istable(L, 1) ? m_classIndex.get() : m_objectIndex.get();
    if (handler) return RunHandler(L, handler);
    // Nothing answered; -1 sets this apart from a handler that ran and returned 0 values.
    return -1;
}

// [class table or instance, key, value] -> []
int OLK::ClassInfo::newIndex(lua_State* L)
{
    const int keyType = lua_type(L, 2);
    // Setters apply to instances only; assigning to the class table goes straight to its handler.
    // Bases are not searched for a plain member, hence the null baseMember.
    if (!lua_istable(L, 1) && (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)) {
        if (FuncCall* setter = accessor(L, "Set", nullptr)) {
            lua_settop(L, 3);
            // Turns [instance, key, value] into [instance, value], so obj.speed = 5 calls SetSpeed
            // with obj and 5.
            lua_remove(L, 2);
            return RunMember(L, setter);
        }
    }
    Object* handler = lua_istable(L, 1) ? m_classNewIndex.get() : m_objectNewIndex.get();
    if (handler) return RunHandler(L, handler);
    return Private::Raise(L, "(%p)__newindex metamethod not implemented", static_cast<void*>(this));
}

// [class table, arguments...] -> [constructor results...]
int OLK::ClassInfo::call(lua_State* L)
{
    if (!m_constructor)
        return Private::Raise(L, "ClassInfo '%s' is abstract ( or doesn't have a constructor ) ", m_name.c_str());
    // Makes sure slot 1 exists for lua_replace below.
    if (lua_gettop(L) == 0) lua_pushnil(L);
    if (!m_constructor->push(L)) return Private::kRaise;
    // The constructor takes the class table's slot: [class, a, b, constructor] becomes
    // [constructor, a, b], and two arguments are passed.
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    const int results = lua_gettop(L);
    if (results == 0) return 0;
    InstanceBase* record = nullptr;
    // Only the last result is examined. If it holds no record, the results go back unchanged.
    if (!getInstance(L, results, record)) return Private::kRaise;
    if (!record) return results;
    // Made by a script: Lua owns it.
    record->setFlags(record->getFlags() | InstanceBase::kOwned);
    if (m_hybrid) {
        ClassInfo* hybridClass = m_manager->getClass(TypeID::of<HybridBase>());
        if (!hybridClass) return Private::Raise(L, "Unknown class %s", TypeID::of<HybridBase>().name);
        void* object = nullptr;
        // Converts to the HybridBase part of the object; casting the record's raw pointer would
        // ignore its offset in the class. A constructor may have attached the object already, so
        // attach is skipped then.
        if (!hybridClass->getPtr(L, results, object)) return Private::kRaise;
        HybridBase* hybrid = static_cast<HybridBase*>(object);
        if (hybrid && !hybrid->isAttached()) hybrid->attach(L);
    }
    return results;
}

namespace {
// A plain table that a script gave a class's metatable: the collector finalises it with
// the class's "__gc", where an error would surface at whatever allocation ran the
// collector. [...] -> [...]
bool IsDressedTable(lua_State* L, OLK::ClassInfo* classInfo)
{
    const int top = lua_gettop(L);
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1)) return false;
    bool dressed = false;
    if (classInfo->push(L)) {
        const bool isClassTable = lua_rawequal(L, 1, -1);
        // top + 1 is the value's own metatable. The class table carries the same one but is
        // excluded, so it does not count as dressed.
        dressed = !isClassTable && lua_getmetatable(L, -1) && lua_rawequal(L, -1, top + 1);
    }
    // Drops all that was pushed above, including what a failed push left behind.
    lua_settop(L, top);
    return dressed;
}
}  // namespace

// [instance] -> []
int OLK::ClassInfo::garbageCollector(lua_State* L)
{
    if (!Private::IsInstanceValue(L, 1)) {
        if (IsDressedTable(L, this)) return 0;
        return Private::Raise(L, "OLK check ERROR: __garbageCollector called on a no-instance value");
    }
    InstanceBase** slot = static_cast<InstanceBase**>(lua_touserdata(L, 1));
    InstanceBase* record = *slot;
    if (!record) return 0;
    // Cleared first: a value whose record is gone is a value without instance, and a
    // second "__gc" (called by a script, then by the collector) finds nothing to free.
    *slot = nullptr;
    DestroyRecord(record);
    return 0;
}

int OLK::ClassInfo::equal(lua_State* L)
{
    // Equality has no default: without an installed function, comparing through "__eq" raises an
    // error.
    if (!m_equality) return Private::Raise(L, "__eq metamethod called but no implementation was given");
    return RunHandler(L, m_equality.get());
}

// [...] -> [..., dump]
int OLK::ClassInfo::toString(lua_State* L)
{
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    lua_pushfstring(L, "Class(%s) [%s]", m_name.c_str(), getInfo().c_str());
    // Each piece is added as soon as it is pushed: the buffer may keep its own data on the stack,
    // so nothing else may be left on top between calls.
    luaL_addvalue(&buffer);
    for (const auto& [type, base] : m_bases) {
        lua_pushfstring(L, "\n\tinherits from %s (%p)", base->getName().c_str(), static_cast<void*>(base));
        luaL_addvalue(&buffer);
    }
    for (const auto& [name, member] : entries()) {
        if (!member) continue;
        if (FuncCall* function = static_cast<FuncCall*>(member->castTo(TypeID::of<FuncCall>()))) {
            lua_pushfstring(L, "\n\tfunction (%s) [%s]", name.c_str(), function->getInfo().c_str());
            luaL_addvalue(&buffer);
            int position = 0;
            for (const FuncCall::S_Argument& argument : function->arguments()) {
                // Argument positions in the dump count from 0.
                lua_pushfstring(L, "\n\t\t[%d] (%s) [%s]", position++, argument.type.name, argument.info.c_str());
                luaL_addvalue(&buffer);
            }
        } else {
            lua_pushfstring(L, "\n\t%s -> %p [%s] [%s]", name.c_str(), static_cast<void*>(member.get()),
                            member->typeId().name, member->getInfo().c_str());
            luaL_addvalue(&buffer);
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

// [] -> [class table]: the table representation plus "__back_reference" and "__class_ptr"
void OLK::ClassInfo::pushImplementation(lua_State* L)
{
    Namespace::pushImplementation(L);
    lua_getmetatable(L, -1);
    lua_pushliteral(L, "__back_reference");
    lua_pushvalue(L, -3);
    // Raw writes into the metatable that instances share. The light userdata stored next leads
    // from that metatable back to this object.
    lua_rawset(L, -3);
    lua_pushliteral(L, "__class_ptr");
    lua_pushlightuserdata(L, this);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
