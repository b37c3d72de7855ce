#include "slb_funccall.h"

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

int OLK::FuncCall::protectedCall(lua_State* L)
{
    try {
        return call(L);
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
    if (results == Private::kRaise) return lua_error(L);
    return results;
}

void OLK::FuncCall::pushImplementation(lua_State* L)
{
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, ClosureEntry, 1);
}
