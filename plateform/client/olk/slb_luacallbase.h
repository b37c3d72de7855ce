#pragma once

struct lua_State;

namespace OLK {
// A Lua function that native code calls: the state and a registry reference to it.
class LuaCallBase
{
public:
    // Takes a reference to the function on top of L's stack; the caller pops it.
    explicit LuaCallBase(lua_State* L);
    LuaCallBase(const LuaCallBase&) = delete;
    LuaCallBase& operator=(const LuaCallBase&) = delete;
    // Releases the reference, unless the state has gone.
    virtual ~LuaCallBase();

    lua_State* getLuaState() const { return m_L; }
    // [] -> [function] (nil without one)
    void pushFunction();
    // [function, arguments (count)] -> [first result or the error text]: a protected call
    // with the kit's error handler; an error is logged with its traceback.
    void execute(int argumentCount);
    // The state is being closed: forget it and the reference without touching it.
    void forgetState();

protected:
    void takeFunctionRef();

    lua_State* m_L;
    int m_ref;
};
}  // namespace OLK
