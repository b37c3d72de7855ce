#pragma once
#include <lua.hpp>

// Lua's errors unwind with longjmp, which skips C++ destructors. Kit code therefore never
// raises while C++ objects are alive: it leaves the message on the stack and answers kRaise
// up to the C function that Lua called, which raises after every kit frame has returned.
namespace OLK::Private {
// The answer of a kit function that left an error message on top of the stack.
inline constexpr int kRaise = -0x4f4c4b;

// Pushes "chunk:line: " + the formatted message, as luaL_error would, and answers kRaise.
int Raise(lua_State* L, const char* format, ...);
// The kit source's file name and a line, for the texts that name a site.
const char* SourceName(const char* path);

// The C entry of a kit function: raises what the function left when it answered kRaise.
template <int (*Function)(lua_State*)>
int Entry(lua_State* L)
{
    const int results = Function(L);
    if (results == kRaise) return lua_error(L);
    return results;
}

// The main thread of L's state: a coroutine's own lua_State goes away with the coroutine,
// so what must outlive a call is kept against the main one.
lua_State* MainState(lua_State* L);

// [] -> ["__class_ptr"]: the one string object of the name, kept in the registry, so that
// the lookups every bound call makes need not hash the name again.
void PushClassPtrName(lua_State* L);

// True when the value at index is a full userdata of one pointer whose metatable has
// "__class_ptr": an instance value of some bound class. Leaves the stack unchanged.
bool IsInstanceValue(lua_State* L, int index);
}  // namespace OLK::Private
