#pragma once
#include "slb_object.h"

#include <vector>

namespace OLK {
class FuncCall;
}
OLK_TYPE_NAME(OLK::FuncCall, "class OLK::FuncCall")

namespace OLK {
// A native function that scripts call: checks the receiver and the argument count,
// converts the arguments, calls, pushes the result. Its representation is a C closure.
class FuncCall : public Object
{
public:
    struct S_Argument
    {
        TypeID type;
        String info;
    };
    using T_Arguments = std::vector<S_Argument, Allocator<S_Argument>>;

    TypeID typeId() const override;
    Object* castTo(const TypeID& type) override;

    const T_Arguments& arguments() const { return m_arguments; }
    const TypeID& resultType() const { return m_result; }

    // The results it pushed, or Private::kRaise with the error message on top.
    virtual int call(lua_State* L) = 0;
    // call, with a native exception turned into its text as the error message.
    int protectedCall(lua_State* L);
    // True when the representation is a plain C function whose call never runs.
    virtual bool isLuaCFunction() const { return false; }

protected:
    FuncCall() = default;
    void pushImplementation(lua_State* L) override;
    void setSignature(const TypeID& result, std::initializer_list<TypeID> arguments);

    T_Arguments m_arguments;
    TypeID m_result = kInvalidTypeID;

private:
    static int ClosureEntry(lua_State* L);
};
}  // namespace OLK
