// The script class "SynchObject" with its bound methods and the nine view classes, and the
// calls that present an object under a class of the binding's choice.
#include "c_olksynchobject.h"

#include "c_olkscriptbinding.h"

#include "c_olklayerhybrid.h"
#include "c_olklinklinehybrid.h"
#include "c_olksplinehybrid.h"
#include "c_olkspritehybrid.h"
#include "c_olkspritestreamhybrid.h"
#include "c_olkstabilinehybrid.h"
#include "c_olksynchobjecthybrid.h"
#include "c_olksynchobjecthybridlist.h"
#include "c_olktexthybrid.h"
#include "c_tscene.h"
#include "c_tstateownedconstructor.h"
#include "slb.h"

#include <cstring>
#include <iterator>

namespace {
using OLK::ClassInfo;
using OLK::Private::kRaise;
using OLKBinding::CheckCall;
using OLKBinding::Presented;

// A view entry's name: a string's bytes up to the first zero byte; any other value is no name.
const char* EntryName(lua_State* L, int index)
{
    // The type test comes first because lua_tostring turns a number on the stack into a string in
    // place. A number key such as view[5] thus gives null, which the views read as the empty name.
    // The returned bytes belong to the Lua string, so they are good only while it stays on the
    // stack.
    return lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
}

// [view, name] -> [the named object under the view's class P]
template <class V, class P>
class FC_ObjectViewGet : public OLK::FuncCall
{
public:
    // The signature lists the name alone; the view itself sits at stack index 1 and is not
    // counted, which is why call passes 1 to CheckCall and reads the name at index 2.
    FC_ObjectViewGet() { setSignature(OLK::TypeID::of<P*>(), {OLK::TypeID::of<const char*>()}); }

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 1, view) == kRaise) return kRaise;
        // Get returns the base pointer, whatever the object's own class; P only settles the class
        // under which the script sees it.
        C_OLKSynchObject* found = view->Get(EntryName(L, 2));
        ClassInfo* presented = nullptr;
        // The class is looked up on each call, not when the view is registered, so a view can be
        // registered before the class it presents.
        if (!OLK::Private::FindClass<P>(L, presented)) return kRaise;
        return C_OLKSynchObject::PushAs(L, found, presented) ? 1 : kRaise;
    }
};

// [view, name, object] -> []: an object that is not of the class A arrives as none.
template <class V, class A>
class FC_ObjectViewSet : public OLK::FuncCall
{
public:
    // A is separate from P because a view may accept more on writing than it presents on reading.
    FC_ObjectViewSet() { setSignature(OLK::TypeID::of<void>(), {OLK::TypeID::of<const char*>(), OLK::TypeID::of<A*>()}); }

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 2, view) == kRaise) return kRaise;
        A* object = nullptr;
        // A failed conversion raises before Set, so the stored entry stays as it was.
        if (!OLK::Private::Type<A*>::get(L, 3, object)) return kRaise;
        // This is an upcast, and a null pointer stays null through it; for a member view, Set with
        // null ends the membership.
        view->Set(EntryName(L, 2), static_cast<C_OLKSynchObject*>(object));
        return 0;
    }
};

// [view, name] -> [value] and [view, name, value] -> [] of a value view.
template <class V, class R>
class FC_ValueViewGet : public OLK::FuncCall
{
public:
    FC_ValueViewGet() { setSignature(OLK::TypeID::of<R>(), {OLK::TypeID::of<const char*>()}); }

    // Unlike the object views, no class lookup is needed: Type<R> itself pushes the value, and its
    // return goes back to Lua unchanged.
    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 1, view) == kRaise) return kRaise;
        return OLK::Private::Type<R>::push(L, view->Get(EntryName(L, 2)));
    }
};

// The writing half of a value view: R is both the type named in the signature and the one that
// converts the script value at index 3.
template <class V, class R>
class FC_ValueViewSet : public OLK::FuncCall
{
public:
    FC_ValueViewSet() { setSignature(OLK::TypeID::of<void>(), {OLK::TypeID::of<const char*>(), OLK::TypeID::of<R>()}); }

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 2, view) == kRaise) return kRaise;
        // The holder is a local of this call, so whatever pass takes from it stays valid until Set
        // has returned.
        typename OLK::Private::Type<R>::Holder value{};
        if (!OLK::Private::Type<R>::get(L, 3, value)) return kRaise;
        view->Set(EntryName(L, 2), OLK::Private::Type<R>::pass(value));
        return 0;
    }
};

// V is the view class, P the class under which reads are presented and A the class that writes
// accept. The object view uses C_OLKSynchObjectHybrid for P but the base C_OLKSynchObject for A;
// the sprite view uses C_OLKSpriteHybrid for both.
template <class V, class P, class A>
void RegisterObjectView(const char* name)
{
    // A view is embedded in its script object and dies with it, so scripts may neither copy nor
    // destroy one.
    OLK::Class<V, OLK::Instance::NoCopyNoDestroy> view(name);
    if (ClassInfo* classInfo = view.getClassInfo()) {
        // Index handlers are used instead of bound methods because field names are chosen by the
        // scripts: view.foo reaches call with "foo" at index 2.
        classInfo->setObjectIndexHandler(OLK::New<FC_ObjectViewGet<V, P>>());
        classInfo->setObjectNewIndexHandler(OLK::New<FC_ObjectViewSet<V, A>>());
    }
}

// One type R serves both directions here, as a plain value has no separate class to be presented
// under.
template <class V, class R>
void RegisterValueView(const char* name)
{
    OLK::Class<V, OLK::Instance::NoCopyNoDestroy> view(name);
    if (ClassInfo* classInfo = view.getClassInfo()) {
        classInfo->setObjectIndexHandler(OLK::New<FC_ValueViewGet<V, R>>());
        classInfo->setObjectNewIndexHandler(OLK::New<FC_ValueViewSet<V, R>>());
    }
}

using S = C_OLKSynchObject;
using H = C_OLKSynchObjectHybrid;

// The 115 rows of "SynchObject", in binding order.
const S_OLKScriptBinding kSynchObjectRows[] = {
    OLK_ROW("SetClass", &S::SetClass),
    OLK_ROW("GetClass", &S::GetClass),
    OLK_ROW("SetCppClass", &S::SetCppClass),
    OLK_ROW("GetCppClass", &S::GetCppClass),
    OLK_ROW("GetOwner", &S::GetOwner),
    OLK_ROW("IsCurrentUserOwner", &S::IsCurrentUserOwner),
    OLK_ROW("IsGlobal", &S::IsGlobal),
    OLK_ROW("SetMemberOf", &S::SetMemberOf),
    {"GetMemberOf", [] { return Presented<H>(&S::GetMemberOf); }},
    OLK_ROW("SetZone", &S::SetZone),
    OLK_ROW("GetZone", &S::GetZone),
    OLK_ROW("MemberLongExists", &S::MemberLongExists),
    OLK_ROW("MemberBoolExists", &S::MemberBoolExists),
    OLK_ROW("MemberStringExists", &S::MemberStringExists),
    OLK_ROW("MemberFloatExists", &S::MemberFloatExists),
    OLK_ROW("GetRefObjects", &S::GetRefObjects),
    OLK_ROW("GetMemberObjectsName", &S::GetMemberObjectsName),
    OLK_ROW("GetMemberObjects", &S::GetMemberObjects),
    OLK_ROW("GetMemberSprites", &S::GetMemberSprites),
    OLK_ROW("GetRefSprites", &S::GetRefSprites),
    OLK_ROW("GetMemberSpriteStreams", &S::GetMemberSpriteStreams),
    OLK_ROW("GetRefSpriteStreams", &S::GetRefSpriteStreams),
    OLK_ROW("GetMemberSplines", &S::GetMemberSplines),
    OLK_ROW("GetRefSplines", &S::GetRefSplines),
    OLK_ROW("GetMemberTexts", &S::GetMemberTexts),
    OLK_ROW("GetRefTexts", &S::GetRefTexts),
    OLK_ROW("GetMemberLongs", &S::GetMemberLongs),
    OLK_ROW("GetMemberBools", &S::GetMemberBools),
    OLK_ROW("GetMemberFloats", &S::GetMemberFloats),
    OLK_ROW("GetMemberStrings", &S::GetMemberStrings),
    OLK_ROW("SetULong32List", &S::SetULong32List),
    OLK_ROW("GetULong32List", &S::GetULong32List),
    {"ToLayer", [] { return Presented<C_OLKLayerHybrid>(&S::ToLayer); }},
    {"ToSprite", [] { return Presented<C_OLKSpriteHybrid>(&S::ToSprite); }},
    {"ToSpline", [] { return Presented<C_OLKSplineHybrid>(&S::ToSpline); }},
    {"ToLinkLine", [] { return Presented<C_OLKLinkLineHybrid>(&S::ToLinkLine); }},
    {"ToText", [] { return Presented<C_OLKTextHybrid>(&S::ToText); }},
    OLK_ROW("GetID", &S::GetID),
    OLK_ROW("SetID", &S::SetID),
    OLK_ROW("SetEnable", &S::SetEnable),
    OLK_ROW("GetEnable", &S::GetEnable),
    OLK_ROW("SetSaveable", &S::SetSaveable),
    OLK_ROW("GetSaveable", &S::GetSaveable),
    OLK_ROW("SetKeepOwnership", &S::SetKeepOwnership),
    OLK_ROW("GetKeepOwnership", &S::GetKeepOwnership),
    OLK_ROW("RegisterEvent", &S::RegisterEvent),
    OLK_ROW("UnregisterEvent", &S::UnregisterEvent),
    OLK_ROW("Acquire", &S::Acquire),
    OLK_ROW("Release", &S::Release),
    OLK_ROW("ReleaseAll", &S::ReleaseAll),
    OLK_ROW("Lock", &S::Lock),
    OLK_ROW("Unlock", &S::Unlock),
    OLK_ROW("OnCreate", &S::OnCreate),
    OLK_ROW("SetParent", &S::SetParent),
    {"GetParent", [] { return Presented<H>(&S::GetParent); }},
    OLK_ROW("HasChildren", &S::HasChildren),
    OLK_ROW("GetChildren", &S::GetChildren),
    OLK_ROW("SetScene", &S::SetScene),
    OLK_ROW("GetScene", &S::GetScene),
    OLK_ROW("SetOrigin", &S::SetOrigin),
    OLK_ROW("SetPos", &S::SetPos),
    OLK_ROW("SetX", &S::SetX),
    OLK_ROW("SetY", &S::SetY),
    OLK_ROW("SetZ", &S::SetZ),
    OLK_ROW("GetX", &S::GetX),
    OLK_ROW("GetY", &S::GetY),
    OLK_ROW("GetZ", &S::GetZ),
    OLK_ROW("SetAngle", &S::SetAngle),
    OLK_ROW("GetAngle", &S::GetAngle),
    OLK_ROW("SetScaleX", &S::SetScaleX),
    OLK_ROW("SetScaleY", &S::SetScaleY),
    OLK_ROW("GetScaleX", &S::GetScaleX),
    OLK_ROW("GetScaleY", &S::GetScaleY),
    OLK_ROW("SetSize", &S::SetSize),
    OLK_ROW("SetWidth", &S::SetWidth),
    OLK_ROW("SetHeight", &S::SetHeight),
    OLK_ROW("GetWidth", &S::GetWidth),
    OLK_ROW("GetHeight", &S::GetHeight),
    OLK_ROW("SetBBox", &S::SetBBox),
    OLK_ROW("GetBBox", &S::GetBBox),
    OLK_ROW("SetFocus", &S::SetFocus),
    OLK_ROW("GetFocus", &S::GetFocus),
    OLK_ROW("SetLinkTarget", &S::SetLinkTarget),
    OLK_ROW("GetLinkTarget", &S::GetLinkTarget),
    OLK_ROW("SetMove", &S::SetMove),
    OLK_ROW("GetMove", &S::GetMove),
    OLK_ROW("SetVisible", &S::SetVisible),
    OLK_ROW("GetVisible", &S::GetVisible),
    OLK_ROW("SetNoScaleRender", &S::SetNoScaleRender),
    OLK_ROW("GetNoScaleRender", &S::GetNoScaleRender),
    OLK_ROW("SetNoRotationRender", &S::SetNoRotationRender),
    OLK_ROW("GetNoRotationRender", &S::GetNoRotationRender),
    OLK_ROW("SetContainer", &S::SetContainer),
    OLK_ROW("GetContainer", &S::GetContainer),
    OLK_ROW("SetReleaseOnTop", &S::SetReleaseOnTop),
    OLK_ROW("GetReleaseOnTop", &S::GetReleaseOnTop),
    OLK_ROW("SetLinkable", &S::SetLinkable),
    OLK_ROW("GetLinkable", &S::GetLinkable),
    OLK_ROW("SetShadow", &S::SetShadow),
    OLK_ROW("GetShadow", &S::GetShadow),
    OLK_ROW("DropIt", &S::DropIt),
    OLK_ROW("CenterCamera", &S::CenterCamera),
    OLK_ROW("GetDock", &S::GetDock),
    OLK_ROW("SetDock", &S::SetDock),
    OLK_ROW("SetMargin", &S::SetMargin),
    OLK_ROW("SetMarginLeft", &S::SetMarginLeft),
    OLK_ROW("SetMarginRight", &S::SetMarginRight),
    OLK_ROW("SetMarginTop", &S::SetMarginTop),
    OLK_ROW("SetMarginBottom", &S::SetMarginBottom),
    OLK_ROW("GetMarginLeft", &S::GetMarginLeft),
    OLK_ROW("GetMarginRight", &S::GetMarginRight),
    OLK_ROW("GetMarginTop", &S::GetMarginTop),
    OLK_ROW("GetMarginBottom", &S::GetMarginBottom),
    OLK_ROW("SetPinned", &S::SetPinned),
    OLK_ROW("GetPinned", &S::GetPinned),
};

// The further operations that the other script classes bind, with the signatures fixed here.
const S_OLKScriptBinding kFurtherRows[] = {
    OLK_ROW("StartDrag", &S::StartDrag),
    OLK_ROW("SetFlag", &S::SetFlag),
    OLK_ROW("GetFlag", &S::GetFlag),
    OLK_ROW("FitInsideScreen", &S::FitInsideScreen),
    {"ToSpriteStream", [] { return Presented<C_OLKSpriteStreamHybrid>(&S::ToSpriteStream); }},
    {"ToLine", [] { return Presented<C_OLKStabilineHybrid>(&S::ToLine); }},
};

// N is deduced from the array argument, so a table can grow without a count to keep in step. It
// works only on real arrays, not on a pointer to rows.
template <std::size_t N>
const S_OLKScriptBinding* FindRow(const S_OLKScriptBinding (&table)[N], const char* name)
{
    // Names are compared exactly, case included, and the first match wins.
    for (const S_OLKScriptBinding& row : table)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

// The "SynchObject" table is searched first, so a name added to both tables would resolve to its
// row there and hide the further one.
const S_OLKScriptBinding* SharedRow(const char* name)
{
    const S_OLKScriptBinding* row = FindRow(kSynchObjectRows, name);
    return row ? row : FindRow(kFurtherRows, name);
}
}  // namespace

// A row with its own make is used as it stands; a row with a null make is only a name, resolved
// through SharedRow. A class can thus list "ToLine" without a make and get the row from
// kFurtherRows.
void OLKBinding::BindRows(OLK::ClassBase& target, const S_OLKScriptBinding* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const S_OLKScriptBinding& row = rows[i];
        const S_OLKScriptBinding* made = row.make ? &row : SharedRow(row.name);
        // A table names only rows that exist: a miss is a fault of the table itself.
        Q_ASSERT(made);
        // Q_ASSERT vanishes in builds without assertions; there an unknown name is skipped and the
        // remaining rows are still bound.
        if (!made) continue;
        // A make that yields null leaves the name unbound on the target.
        if (OLK::FuncCall* call = made->make()) target.set(row.name, call);
    }
}

// Lets another class take over the "SynchObject" rows except those it names, for example to bind
// its own under these names. With two of the 115 names left out, 113 rows are bound, in table
// order. A name that matches no row has no effect, and with a count of 0 leftOut is not read.
void OLKBinding::BindSynchObjectRows(OLK::ClassBase& target, const char* const* leftOut, std::size_t count)
{
    for (const S_OLKScriptBinding& row : kSynchObjectRows) {
        bool left = false;
        // The loop ends at the first match because left is part of its condition.
        for (std::size_t i = 0; i < count && !left; ++i) left = std::strcmp(leftOut[i], row.name) == 0;
        // The single row is passed as an array of length one, so it goes through the same binding
        // steps as a whole table.
        if (!left) BindRows(target, &row, 1);
    }
}

// Calls a script function with the object, presented as a "SynchObject", and a text, and returns
// the truth of its result. A missing state, manager or class, a full stack and a failed push also
// give false, so the caller cannot tell these from a script that answered false.
bool C_OLKSynchObject::CallPresented(OLK::LuaCallBase* call, C_OLKSynchObject* self, const QString& text)
{
    lua_State* L = call->getLuaState();
    OLK::Manager* manager = L ? OLK::Manager::fromLuaState(L) : nullptr;
    ClassInfo* presented = manager ? manager->getClass(OLK::TypeID::of<C_OLKSynchObjectHybrid>()) : nullptr;
    // The checks up to here run before anything is pushed, so this return leaves the stack
    // untouched.
    if (!presented) return false;
    // The height is noted before the first push, so that both later exits can restore it whatever
    // was pushed in between.
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 8)) return false;
    // The function must go below its arguments: function, object, text is the order that a Lua
    // call expects.
    call->pushFunction();
    if (!PushAs(L, self, presented)) {
        // Drops the function already pushed, together with anything the failed push may have left.
        lua_settop(L, top);
        return false;
    }
    OLK::Private::Type<QString>::push(L, text);
    // Nothing of the object is read once the script has run: it may have deleted the item.
    call->execute(2);
    // Lua's truth rules apply: only nil and false count as false, so a script returning 0 or an
    // empty string gives true. The value must be read before the stack is cut back.
    const bool result = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return result;
}

// Registers the nine views and then "SynchObject" itself. The view handlers find their presented
// class when called, so they do not depend on it being registered here first.
void C_OLKSynchObject::RegisterScriptClass()
{
    // Writes accept the base class, so an object of a derived script class can be assigned
    // although reads present it as a "SynchObject".
    RegisterObjectView<C_OLKSynchObjectMapObject, C_OLKSynchObjectHybrid, C_OLKSynchObject>("SynchObjectMapObject");
    // This view and the three after it accept only their own class: a text object assigned to a
    // sprite field arrives as null and is handled like an assignment of none.
    RegisterObjectView<C_OLKSynchObjectMapSprite, C_OLKSpriteHybrid, C_OLKSpriteHybrid>("SynchObjectMapSprite");
    RegisterObjectView<C_OLKSynchObjectMapSpriteStream, C_OLKSpriteStreamHybrid, C_OLKSpriteStreamHybrid>(
        "SynchObjectMapSpriteStream");
    RegisterObjectView<C_OLKSynchObjectMapSpline, C_OLKSplineHybrid, C_OLKSplineHybrid>("SynchObjectMapSpline");
    RegisterObjectView<C_OLKSynchObjectMapText, C_OLKTextHybrid, C_OLKTextHybrid>("SynchObjectMapText");
    // For the value views the type given here must fit the Get and Set of the view class, since it
    // sets both the signature and the conversion.
    RegisterValueView<C_OLKSynchObjectMapLong, int>("SynchObjectMapLong");
    RegisterValueView<C_OLKSynchObjectMapBool, bool>("SynchObjectMapBool");
    RegisterValueView<C_OLKSynchObjectMapFloat, float>("SynchObjectMapFloat");
    RegisterValueView<C_OLKSynchObjectMapString, QString>("SynchObjectMapString");

    OLK::Class<C_OLKSynchObjectHybrid, OLK::Instance::NoCopyNoDestroy> c("SynchObject");
    // Scripts pass the id as int while the C++ constructor takes a quint32, so the number is
    // converted on the way.
    c.constructor<int, bool>();
    c.inherits<C_OLKSynchObject>();
    // Each row of this table has its own make, so BindRows uses them directly and never searches
    // by name here.
    OLKBinding::BindRows(c, kSynchObjectRows, std::size(kSynchObjectRows));
    c.hybrid();
    // An object made for an id that names no item belongs to the script state that made it.
    C_TStateOwnedConstructor<C_OLKSynchObjectHybrid, int, bool>::Install();
}
