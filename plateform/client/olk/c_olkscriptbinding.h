#pragma once
#include "c_olksynchobject.h"
#include "slb.h"

#include <cstddef>

// One binding of a script class of table items: a script name and the maker of its call.
// A row without maker stands for the row of that name that "SynchObject" binds, or of the
// further operations the shape classes bind: every class reuses those rows instead of
// copying them.
struct S_OLKScriptBinding
{
    const char* name;
    OLK::FuncCall* (*make)();
};

namespace OLKBinding {
using OLK::ClassInfo;
using OLK::Private::kRaise;

// The receiver at index 1 seen as T; null (after the kit's message when it answers false)
// for a value that is not one.
template <class T>
bool Receiver(lua_State* L, T*& self)
{
    self = nullptr;
    ClassInfo* classInfo = nullptr;
    void* object = nullptr;
    if (!OLK::Private::FindClass<T>(L, classInfo) || !classInfo->getPtr(L, 1, object)) return false;
    self = static_cast<T*>(object);
    return true;
}

// The receiver of a bound call and its argument count: 0, or kRaise with the kit's message.
template <class T>
int CheckCall(lua_State* L, int expected, T*& self)
{
    if (!Receiver(L, self)) return kRaise;
    if (!self) return OLK::Private::Raise(L, "Invalid object for this method");
    const int given = lua_gettop(L) - 1;
    return given == expected ? 0 : OLK::Private::RaiseArgumentCount(L, given, expected);
}

// [object] -> [the method's object result presented under the class P, keeping its own class]
template <class P, class C, class T_Method>
class FC_Presented : public OLK::FuncCall
{
public:
    explicit FC_Presented(T_Method method) : m_method(method) { setSignature(OLK::TypeID::of<P*>(), {}); }

    int call(lua_State* L) override
    {
        C* self = nullptr;
        if (CheckCall(L, 0, self) == kRaise) return kRaise;
        C_OLKSynchObject* result = (self->*m_method)();
        ClassInfo* presented = nullptr;
        if (!OLK::Private::FindClass<P>(L, presented)) return kRaise;
        return C_OLKSynchObject::PushAs(L, result, presented) ? 1 : kRaise;
    }

private:
    T_Method m_method;
};

template <class P, class C>
OLK::FuncCall* Presented(C_OLKSynchObject* (C::*method)())
{
    return OLK::New<FC_Presented<P, C, decltype(method)>>(method);
}
template <class P, class C>
OLK::FuncCall* Presented(C_OLKSynchObject* (C::*method)() const)
{
    return OLK::New<FC_Presented<P, C, decltype(method)>>(method);
}

// Binds the rows in their order on the class being registered; a shared row is looked up
// by its name.
void BindRows(OLK::ClassBase& target, const S_OLKScriptBinding* rows, std::size_t count);
// Binds the rows of "SynchObject" in their order, but those named in leftOut.
void BindSynchObjectRows(OLK::ClassBase& target, const char* const* leftOut, std::size_t count);
}  // namespace OLKBinding

// A row of a native member bound as it is.
#define OLK_ROW(Name, Member) {Name, [] { return OLK::Private::MakeCall(Member); }}
// A row that is the shared row of that name.
#define OLK_SHARED(Name) {Name, nullptr}
