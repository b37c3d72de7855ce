#include "c_olksynchobjecthybridlist.h"

#include "c_olksynchobjecthybrid.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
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

// Every script object of an item is a hybrid, so tracked; a bare object (the value classes'
// own) is not.
const OLK::Tracked* SynchObjectTracked(const C_OLKSynchObject* object)
{
    return dynamic_cast<const OLK::Tracked*>(object);
}
}  // namespace

C_OLKSynchObjectHybridList::C_OLKSynchObjectHybridList(const QList<C_OLKSynchObject*>& other) : QList<C_OLKSynchObject*>(other)
{
    m_tokens.NoteMissing(*this, SynchObjectTracked);
}

C_OLKSynchObjectHybridList::C_OLKSynchObjectHybridList(const C_OLKSynchObjectHybridList& other)
    : QList<C_OLKSynchObject*>(other), m_tokens(other.m_tokens)
{
    m_tokens.NoteMissing(*this, SynchObjectTracked);
}

C_OLKSynchObjectHybridList& C_OLKSynchObjectHybridList::operator=(const C_OLKSynchObjectHybridList& other)
{
    QList<C_OLKSynchObject*>::operator=(other);
    m_tokens = other.m_tokens;
    m_tokens.NoteMissing(*this, SynchObjectTracked);
    return *this;
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::Living(C_OLKSynchObject* element) const
{
    if (!m_tokens.Alive(element, SynchObjectTracked)) return nullptr;
    // An item that left the table (deleted here, or removed by the room) waits among the
    // manager's removed items until the table is cleared, and its objects with it: for the
    // scripts it is gone already. An object without item (the value classes') stays.
    C_TItem* item = element ? element->GetItem() : nullptr;
    if (!item) return element;
    C_TMain* main = C_TMain::Get();
    C_TItemManager* items = main ? main->GetItemManager() : nullptr;
    return items && items->GetTableItem(item->GetID()) == item ? element : nullptr;
}

void C_OLKSynchObjectHybridList::Append(C_OLKSynchObject* const& value)
{
    m_tokens.Note(value, SynchObjectTracked(value));
    append(value);
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::GetAt(int position) const
{
    return Living(ListPositions::Get<C_OLKSynchObject*>(*this, position));
}

void C_OLKSynchObjectHybridList::SetAt(int position, C_OLKSynchObject* value)
{
    if (position < 1 || position > size()) return;
    m_tokens.Note(value, SynchObjectTracked(value));
    ListPositions::Set<C_OLKSynchObject*>(*this, position, value);
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::At(int index) const
{
    return Living(ListPositions::At<C_OLKSynchObject*>(*this, index));
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::TakeFirst()
{
    return Living(ListPositions::TakeFirst<C_OLKSynchObject*>(*this));
}

C_OLKSynchObject* C_OLKSynchObjectHybridList::TakeLast()
{
    return Living(ListPositions::TakeLast<C_OLKSynchObject*>(*this));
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
        .set("append", &L::Append)
        .set("clear", &T_Objects::clear)
        .set("empty", &T_Objects::empty)
        // Scripts call it by this spelling; the class has no "length".
        .set("lenght", &T_Objects::length)
        .set("size", &T_Objects::size)
        .set("takelast", Element([](L& list, int) { return list.TakeLast(); }, false));
}
