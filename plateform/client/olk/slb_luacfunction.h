#pragma once
#include "slb_funccall.h"

#include <lua.hpp>

namespace OLK {
// A plain Lua C function as a kit member: its representation is the function itself.
class LuaCFunction : public FuncCall
{
public:
    explicit LuaCFunction(lua_CFunction function) : m_function(function) {}

    lua_CFunction function() const { return m_function; }
    // Never reached: scripts call the function itself.
    int call(lua_State* L) override;
    bool isLuaCFunction() const override { return true; }

protected:
    void pushImplementation(lua_State* L) override;

private:
    lua_CFunction m_function;
};
}  // namespace OLK
