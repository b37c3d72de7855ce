#include "c_olksynchobjecthybridlist.h"

#include "c_olksynchobjecthybrid.h"
#include "slb.h"
#include "tlistpositions.h"

#include <lua.hpp>

namespace {
using T_Objects = QList<C_OLKSynchObject*>;

// [list] or [list, number] -> [the element as a "SynchObject" of its own class, or nil]: an
// element of another script class pushed under the list's static type would be taken for a
// "SynchObject" by every conversion.
class FC_Element : public OLK::FuncCall
{
public:
    using Read = C_OLKSynchObject* (*)(C_OLKSynchObjectHybridList&, int);
    FC_Element(Read read, bool indexed) : m_read(read), m_indexed(indexed)
    {
        if (indexed) setSignature(OLK::TypeID::of<C_OLKSynchObjectHybrid*>(), {OLK::TypeID::of<int>()});
        else setSignature(OLK::TypeID::of<C_OLKSynchObjectHybrid*>(), {});
    }

    int call(lua_State* L) override
    {
        C_OLKSynchObjectHybridList* list = nullptr;
        if (!OLK::Private::Type<C_OLKSynchObjectHybridList*>::get(L, 1, list)) return OLK::Private::kRaise;
        if (!list) return OLK::Private::Raise(L, "Invalid object for this method");
        const int given = lua_gettop(L) - 1;
        const int expected = m_indexed ? 1 : 0;
        if (given != expected) return OLK::Private::RaiseArgumentCount(L, given, expected);
        int index = 0;
        if (m_indexed) OLK::Private::Type<int>::get(L, 2, index);
        OLK::ClassInfo* presented = nullptr;
        if (!OLK::Private::FindClass<C_OLKSynchObjectHybrid>(L, presented)) return OLK::Private::kRaise;
        return C_OLKSynchObject::PushAs(L, m_read(*list, index), presented) ? 1 : OLK::Private::kRaise;
    }

private:
    Read m_read;
    bool m_indexed;
};

OLK::FuncCall* Element(FC_Element::Read read, bool indexed)
{
    return OLK::New<FC_Element>(read, indexed);
}
}  // namespace

C_OLKSynchObject* C_OLKSynchObjectHybridList::GetAt(int position) const
{
    return ListPositions::Get<C_OLKSynchObject*>(*this, position);
}

void C_OLKSynchObjectHybridList::SetAt(int position, C_OLKSynchObject* value)
{
    ListPositions::Set<C_OLKSynchObject*>(*this, position, value);
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::At(int index) const
{
    return ListPositions::At<C_OLKSynchObject*>(*this, index);
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::TakeFirst()
{
    return ListPositions::TakeFirst<C_OLKSynchObject*>(*this);
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::TakeLast()
{
    return ListPositions::TakeLast<C_OLKSynchObject*>(*this);
}

void C_OLKSynchObjectHybridList::RegisterScriptClass()
{
    using L = C_OLKSynchObjectHybridList;
    OLK::Class<L>("SynchObjectList")
        .constructor()
        .object__index(Element([](L& list, int position) { return list.GetAt(position); }, true))
        .object__newindex(&L::SetAt)
        .set("at", Element([](L& list, int index) { return list.At(index); }, true))
        .set("takefirst", Element([](L& list, int) { return list.TakeFirst(); }, false))
        .set("append", static_cast<void (T_Objects::*)(C_OLKSynchObject* const&)>(&T_Objects::append))
        .set("clear", &T_Objects::clear)
        .set("empty", &T_Objects::empty)
        // Scripts call it by this spelling; the class has no "length".
        .set("lenght", &T_Objects::length)
        .set("size", &T_Objects::size)
        .set("takelast", Element([](L& list, int) { return list.TakeLast(); }, false));
}
