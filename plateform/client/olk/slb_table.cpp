/*
 * Implements a name table that scripts see as a Lua table with a bound metatable. Native code
 * stores and finds counted objects by name or path; a script's access arrives at a static
 * trampoline, which takes the object and the operation from closure upvalues and calls the
 * matching virtual method. Member reads try the member cache, then the getter cache, then index,
 * which looks up the entry, pushes it and may cache it. Errors travel back as kRaise with the
 * message on the stack, and the trampolines turn them into Lua errors.
 */
#include "slb_table.h"

#include "slb_funccall.h"
#include "slb_luautils.h"

#include <lua.hpp>

namespace {
using T_MetaFunction = int (*)(OLK::Table*, lua_State*);

int IndexOrNil(OLK::Table* table, lua_State* L)
{
    const int results = table->index(L);
    // kRaise is passed on before a negative count is turned into nil, so an error is not mistaken
    // for a plain miss.
    if (results == OLK::Private::kRaise || results >= 0) return results;
    lua_pushnil(L);
    return 1;
}
int NewIndex(OLK::Table* table, lua_State* L)
{
    return table->newIndex(L);
}
int ToString(OLK::Table* table, lua_State* L)
{
    return table->toString(L);
}
int Call(OLK::Table* table, lua_State* L)
{
    return table->call(L);
}
int GarbageCollector(OLK::Table* table, lua_State* L)
{
    return table->garbageCollector(L);
}
int Equal(OLK::Table* table, lua_State* L)
{
    return table->equal(L);
}
}  // namespace

// A null separator becomes the empty one, which turns path walking off: names are then plain keys.
OLK::Table::Table(const char* separator, bool cacheable) : m_cacheable(cacheable), m_separator(separator ? separator : "")
{
}

OLK::Table::~Table() = default;

OLK::TypeID OLK::Table::typeId() const
{
    return TypeID::of<Table>();
}

OLK::Object* OLK::Table::castTo(const TypeID& type)
{
    return type == TypeID::of<Table>() ? this : Object::castTo(type);
}

// Walks one part per turn, using the current table's own separator. With "::" throughout,
// "A::B::C" goes to A with "B::C" left, then to B with "C" left, and answers B and "C".
std::pair<OLK::Table*, OLK::String> OLK::Table::resolvePath(const String& name, bool create)
{
    Table* table = this;
    String rest = name;
    while (!table->m_separator.empty()) {
        const size_t at = rest.find(table->m_separator);
        if (at == String::npos) break;
        const String head = rest.substr(0, at);
        String tail = rest.substr(at + table->m_separator.size());
        Table* next = nullptr;
        auto it = table->m_entries.find(head);
        if (it != table->m_entries.end() && it->second)
            next = static_cast<Table*>(it->second->castTo(TypeID::of<Table>()));
        // An entry that is not a Table counts as missing; with create set, the new table replaces
        // it under that name.
        if (!next) {
            if (!create) return {nullptr, name};
            next = New<Table>(table->m_separator.c_str(), true);
            if (!next) return {nullptr, name};
            table->setEntry(head, next);
        }
        table = next;
        rest = std::move(tail);
    }
    return {table, rest};
}

// The returned pointer carries no reference of its own, so a caller that keeps it past a change of
// the entry must take one.
OLK::Object* OLK::Table::get(const String& name)
{
    // A name without the separator is this table's own: no path to walk or copy.
    if (m_separator.empty() || name.find(m_separator) == String::npos) {
        auto it = m_entries.find(name);
        return it == m_entries.end() ? nullptr : it->second.get();
    }
    auto [table, key] = resolvePath(name, false);
    if (!table) return nullptr;
    auto it = table->m_entries.find(key);
    return it == table->m_entries.end() ? nullptr : it->second.get();
}

void OLK::Table::setByPath(const String& name, Object* object)
{
    auto [table, key] = resolvePath(name, true);
    // With create set, a null table means that making a missing one failed; the object is then not
    // stored.
    if (table) table->setEntry(key, object);
}

void OLK::Table::setEntry(const String& key, Object* object)
{
    auto it = m_entries.find(key);
    if (!object) {
        if (it == m_entries.end()) return;
        // Moved out first: the entry's destruction may reach back into this table.
        ref_ptr<Object> released = std::move(it->second);
        m_entries.erase(it);
        return;
    }
    // The entry's ref_ptr counts the new object before dropping the old one; storing the same
    // object again leaves its count unchanged.
    if (it != m_entries.end())
        it->second = object;
    else
        m_entries.emplace(key, ref_ptr<Object>(object));
}

bool OLK::Table::pushCache(lua_State* L, int line)
{
    if (!push(L)) return false;
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        Private::Raise(L, "Invalid setCache;  %s:%d", Private::SourceName(__FILE__), line);
        return false;
    }
    lua_pushliteral(L, "__indexCache");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        // Drops the non-table value, the metatable and the representation, so that just the
        // message ends up above the caller's values.
        lua_pop(L, 3);
        Private::Raise(L, "Invalid setCache;  %s:%d", Private::SourceName(__FILE__), line);
        return false;
    }
    // [representation metatable cache] becomes [cache metatable], and the pop leaves the cache.
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

bool OLK::Table::getCache(lua_State* L)
{
    if (lua_gettop(L) < 1) {
        Private::Raise(L, "Not enough elements to perform Table::getCache");
        return false;
    }
    if (!pushCache(L, __LINE__)) return false;  // [key cache]
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);  // [key cache value]
    // The value overwrites the key before the cache is popped: [key cache value] -> [value cache]
    // -> [value].
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

bool OLK::Table::setCache(lua_State* L)
{
    if (lua_gettop(L) < 2) {
        Private::Raise(L, "Not enough elements to perform Table::setCache");
        return false;
    }
    if (!pushCache(L, __LINE__)) return false;  // [key value cache]
    // Moves the cache below its pair, [cache key value], the order lua_rawset needs; that call
    // pops the pair and leaves the cache.
    lua_insert(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return true;
}

// [table key] -> [value] | no result. Reached from "__index" once the member cache had
// nothing under the key.
int OLK::Table::index(lua_State* L)
{
    // Number keys are turned away before lua_tolstring, which would convert them to strings in
    // place on the stack.
    if (lua_type(L, 2) != LUA_TSTRING) return -1;
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    Object* object = get(String(key, length));
    if (!object) return -1;
    if (!object->push(L)) return Private::kRaise;
    // Upvalue 1 is the member cache of the running "__index" closure, so this method must run
    // inside one. The next read of the key is then answered by IndexTrampoline without a lookup or
    // push.
    if (m_cacheable) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, lua_upvalueindex(1));
    }
    return 1;
}

// Refused unless a derived class overrides it, as are call, garbageCollector and equal below.
int OLK::Table::newIndex(lua_State* L)
{
    return Private::Raise(L, "(%p)__newindex metamethod not implemented", static_cast<void*>(this));
}

int OLK::Table::call(lua_State* L)
{
    return Private::Raise(L, "(%p)__call metamethod not implemented", static_cast<void*>(this));
}

int OLK::Table::garbageCollector(lua_State* L)
{
    return Private::Raise(L, "(%p) __gc metamethod not implemented", static_cast<void*>(this));
}

int OLK::Table::equal(lua_State* L)
{
    return Private::Raise(L, "__eq metamethod called but no implementation was given");
}

// [...] -> [..., text]
int OLK::Table::toString(lua_State* L)
{
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    lua_pushfstring(L, "Table(%p) [%s] with keys:", static_cast<void*>(this), typeId().name);
    // Pops the text just pushed. The stack must be balanced between buffer calls, since the buffer
    // may keep pieces of its own there.
    luaL_addvalue(&buffer);
    for (const auto& [name, object] : m_entries) {
        lua_pushfstring(L, "\n\t%s -> %p [%s]", name.c_str(), static_cast<void*>(object.get()),
                        object ? object->typeId().name : "");
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    return 1;
}

// "__index", upvalues as below: a member in the cache is answered here, without reaching
// the object; so is a key whose getter the object's index found, by running that getter
// in this frame as index would. The object's index runs only for the others.
int OLK::Table::IndexTrampoline(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    // Nil can only mean a miss, because a Lua table cannot hold it as a value.
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    // The getter cache is keyed by strings, so other keys go straight to the object's index.
    if (lua_type(L, 2) != LUA_TSTRING) return MetaMethodTrampoline(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(4));
    FuncCall* getter = nullptr;
    FuncCall::S_ReceiverCache* cache = nullptr;
    if (FuncCall::MethodOfClosure(L, -1, getter, cache)) {
        // The getter's closure stays in the getter cache while it runs.
        lua_settop(L, 1);
        // Only the receiver is left on the stack, at index 1, when the getter starts.
        const int results = getter->protectedCall(L, cache);
        if (results == Private::kRaise) return lua_error(L);
        return results;
    }
    // Takes the failed lookup off again, so that index finds just the table at 1 and the key at 2.
    lua_pop(L, 1);
    return MetaMethodTrampoline(L);
}

// Upvalues: (1) the cache, (2) the object, (3) the operation to run; "__index" also
// (4) the getter cache (string key -> getter closure), which only the object's index fills.
int OLK::Table::MetaMethodTrampoline(lua_State* L)
{
    // pushImplementation stored a Table pointer, so the cast back from void* must name that same
    // type.
    Table* table = static_cast<Table*>(lua_touserdata(L, lua_upvalueindex(2)));
    T_MetaFunction function = *static_cast<T_MetaFunction*>(lua_touserdata(L, lua_upvalueindex(3)));
    const int results = function(table, L);
    // Raised only after the operation has returned: lua_error does not come back and may skip the
    // destructors of C++ locals in the frames it leaves.
    if (results == Private::kRaise) return lua_error(L);
    return results < 0 ? 0 : results;
}

// [] -> [T], T's metatable holding "__indexCache" and the six metamethods
void OLK::Table::pushImplementation(lua_State* L)
{
    lua_newtable(L);
    // The positions are fixed from here on: the representation, then its metatable, then the
    // cache.
    const int table = lua_gettop(L);
    lua_newtable(L);
    const int meta = table + 1;
    lua_pushvalue(L, meta);
    lua_setmetatable(L, table);
    lua_newtable(L);
    const int cache = table + 2;
    lua_pushliteral(L, "__indexCache");
    lua_pushvalue(L, cache);
    lua_rawset(L, meta);

    static const struct
    {
        const char* name;
        T_MetaFunction function;
    } kMethods[] = {{"__index", IndexOrNil}, {"__newindex", NewIndex},       {"__tostring", ToString},
                    {"__call", Call},        {"__gc", GarbageCollector}, {"__eq", Equal}};
    for (const auto& method : kMethods) {
        lua_pushstring(L, method.name);
        lua_pushvalue(L, cache);
        // A light userdata holds no reference; the holder that Object::push ties to the
        // representation keeps this object alive.
        lua_pushlightuserdata(L, this);
        // A function pointer has no portable conversion to void*, so a full userdata stores it by
        // value.
        T_MetaFunction* slot = static_cast<T_MetaFunction*>(lua_newuserdata(L, sizeof(T_MetaFunction)));
        *slot = method.function;
        // Only "__index" gets a fourth upvalue; the count given to lua_pushcclosure must match the
        // values pushed before it.
        if (method.function == IndexOrNil) {
            lua_newtable(L);
            lua_pushcclosure(L, IndexTrampoline, 4);
        } else {
            lua_pushcclosure(L, MetaMethodTrampoline, 3);
        }
        lua_rawset(L, meta);
    }
    // Drops the metatable and the cache, because Object::push accepts exactly one value; the
    // representation and its closures still refer to both.
    lua_settop(L, table);
}
