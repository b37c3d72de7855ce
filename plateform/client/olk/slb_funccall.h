#pragma once
#include "slb_manager.h"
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
    struct S_ReceiverCache;
    // call, with a native exception turned into its text as the error message; with the
    // receiver cache of this call's closure when the caller has it.
    int protectedCall(lua_State* L, S_ReceiverCache* cache = nullptr);
    // True when the representation is a plain C function whose call never runs.
    virtual bool isLuaCFunction() const { return false; }

    // A member function's closure (its upvalue: this call and its receiver cache) remembers the
    // class of the last receiver it converted: the metatable that receiver showed, the
    // record's class and the conversion from it. A receiver of that class skips the registry
    // reads and the conversion search.
    struct S_ReceiverCache
    {
        const void* metatable;
        int sourceHash;
        int generation;
        Manager::T_Conversion conversion;
    };
    // [closure] -> [closure]: the call and the receiver cache of a member function's closure;
    // false for any other value.
    static bool MethodOfClosure(lua_State* L, int index, FuncCall*& function, S_ReceiverCache*& cache);
    // [receiver, ...]: the receiver at 1 through the cache, as modifiable or const pointer.
    // False when the cache does not answer for it (the caller then takes the full check).
    static bool CachedReceiver(lua_State* L, const S_ReceiverCache* cache, bool constant, void*& object);
    // [receiver, ...]: notes the receiver's class once the full check converted it to target.
    static void RememberReceiver(lua_State* L, S_ReceiverCache* cache, ClassInfo* target);

protected:
    FuncCall() = default;
    void pushImplementation(lua_State* L) override;
    void setSignature(const TypeID& result, std::initializer_list<TypeID> arguments);
    // call, with the receiver cache of this call's closure.
    virtual int callCached(lua_State* L, S_ReceiverCache*) { return call(L); }
    // [] -> [closure with this call and an empty receiver cache]
    void pushMethodClosure(lua_State* L);

    T_Arguments m_arguments;
    TypeID m_result = kInvalidTypeID;

private:
    static int ClosureEntry(lua_State* L);
    static int MethodClosureEntry(lua_State* L);
};
}  // namespace OLK
