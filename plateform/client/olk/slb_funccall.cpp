/*
 * Carries a script's call into native code and its results or error back. A plain closure holds
 * the call itself as light userdata; a member function's closure holds a userdata block with the
 * call and a receiver cache. Both entries go through protectedCall, which runs call or callCached
 * and turns native exceptions into error messages. RememberReceiver fills the cache after a full
 * check, and CachedReceiver later answers from it while metatable, class and conversion generation
 * still match.
 */
#include "slb_funccall.h"

#include "slb_classinfo.h"
#include "slb_instancebase.h"
#include "slb_luautils.h"

#include <exception>
#include <lua.hpp>

OLK::TypeID OLK::FuncCall::typeId() const
{
    return TypeID::of<FuncCall>();
}

OLK::Object* OLK::FuncCall::castTo(const TypeID& type)
{
    return type == TypeID::of<FuncCall>() ? this : nullptr;
}

void OLK::FuncCall::setSignature(const TypeID& result, std::initializer_list<TypeID> arguments)
{
    m_result = result;
    m_arguments.clear();
    for (const TypeID& type : arguments) m_arguments.push_back(S_Argument{type, String()});
}

int OLK::FuncCall::protectedCall(lua_State* L, S_ReceiverCache* cache)
{
    try {
        return cache ? callCached(L, cache) : call(L);
    } catch (const std::exception& exception) {
        lua_pushstring(L, exception.what());
        return Private::kRaise;
    } catch (...) {
        lua_pushliteral(L, "Unknown native exception");
        return Private::kRaise;
    }
}

// Upvalue 1: the bound call.
int OLK::FuncCall::ClosureEntry(lua_State* L)
{
    FuncCall* function = static_cast<FuncCall*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int results = function->protectedCall(L);
    // lua_error does not return, so it is raised here, after protectedCall has left its try block.
    // In a Lua built as C++ it is itself an exception, which the catch (...) there would swallow.
    if (results == Private::kRaise) return lua_error(L);
    return results;
}

namespace {
// The one upvalue of a member function's closure: one read finds both.
struct S_MethodClosure
{
    OLK::FuncCall* function;
    OLK::FuncCall::S_ReceiverCache cache;
};
}  // namespace

int OLK::FuncCall::MethodClosureEntry(lua_State* L)
{
    auto* closure = static_cast<S_MethodClosure*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int results = closure->function->protectedCall(L, &closure->cache);
    if (results == Private::kRaise) return lua_error(L);
    return results;
}

void OLK::FuncCall::pushImplementation(lua_State* L)
{
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, ClosureEntry, 1);
}

void OLK::FuncCall::pushMethodClosure(lua_State* L)
{
    // Lua owns this block and keeps it alive as the closure's upvalue, so a cache pointer taken
    // from it is valid only as long as the closure is.
    auto* closure = static_cast<S_MethodClosure*>(lua_newuserdata(L, sizeof(S_MethodClosure)));
    *closure = S_MethodClosure{this, S_ReceiverCache{nullptr, 0, 0, nullptr}};
    lua_pushcclosure(L, MethodClosureEntry, 1);
}

bool OLK::FuncCall::MethodOfClosure(lua_State* L, int index, FuncCall*& function, S_ReceiverCache*& cache)
{
    // This test has to come first: upvalue 1 of another function may be anything, and only this
    // entry guarantees an S_MethodClosure. For a value that is no C function lua_tocfunction
    // answers null, which fails the test too.
    if (lua_tocfunction(L, index) != MethodClosureEntry) return false;
    lua_getupvalue(L, index, 1);
    auto* closure = static_cast<S_MethodClosure*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!closure) return false;
    function = closure->function;
    cache = &closure->cache;
    return true;
}

bool OLK::FuncCall::CachedReceiver(lua_State* L, const S_ReceiverCache* cache, bool constant, void*& object)
{
    if (!cache || !cache->metatable) return false;
    void* block = lua_touserdata(L, 1);
    if (!block || !lua_getmetatable(L, 1)) return false;
    const bool same = lua_topointer(L, -1) == cache->metatable;
    lua_settop(L, -2);
    // The size also tells a full userdata from a light one, which has no block to read.
    if (!same || lua_rawlen(L, 1) != sizeof(InstanceBase*)) return false;
    InstanceBase* record = *static_cast<InstanceBase**>(block);
    if (!record) return false;
    ClassInfo* source = record->getClass();
    // The conversion is applied to the record's pointer, so the record's own class must match as
    // well as the metatable. A cache filled at generation 3 stops answering once the Manager
    // reports 4, and the caller's full check takes over.
    if (source->classType().hash != cache->sourceHash || source->getManager()->conversionGeneration() != cache->generation)
        return false;
    void* pointer = constant ? const_cast<void*>(record->getConstPtr()) : record->getPtr();
    object = cache->conversion ? cache->conversion(pointer) : pointer;
    return true;
}

void OLK::FuncCall::RememberReceiver(lua_State* L, S_ReceiverCache* cache, ClassInfo* target)
{
    if (!cache || lua_type(L, 1) != LUA_TUSERDATA || lua_rawlen(L, 1) != sizeof(InstanceBase*)) return;
    InstanceBase* record = *static_cast<InstanceBase**>(lua_touserdata(L, 1));
    if (!record) return;
    Manager::T_Conversion conversion = nullptr;
    const TypeID& source = record->getClass()->classType();
    // A conversion found by a search may depend on more than the two classes: not cached.
    if (!target->getManager()->directConversion(source, target->classType(), conversion)) return;
    // A remembered metatable stays alive in the state's set, so that its address never
    // comes to name another table.
    static const char s_keptKey = 0;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &s_keptKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &s_keptKey);
    }
    if (!lua_getmetatable(L, 1)) {
        lua_pop(L, 1);
        return;
    }
    // The fields are written only now that every early return is passed, so a receiver that cannot
    // be remembered leaves the previous entry whole.
    cache->metatable = lua_topointer(L, -1);
    cache->sourceHash = source.hash;
    cache->generation = target->getManager()->conversionGeneration();
    cache->conversion = conversion;
    // The metatable is the key and true the value, so remembering the same one again adds no
    // entry.
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
