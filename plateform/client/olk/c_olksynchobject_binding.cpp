// The script class "SynchObject" with its bound methods and the nine view classes, and the
// calls that present an object under a class of the binding's choice.
#include "c_olksynchobject.h"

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

namespace {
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

// A view entry's name: a string's bytes up to the first zero byte; any other value is no name.
const char* EntryName(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
}

// [object] -> [the method's object result under the class P]
template <class P, class Method>
class FC_Presented : public OLK::FuncCall
{
public:
    explicit FC_Presented(Method method) : m_method(method) { setSignature(OLK::TypeID::of<P*>(), {}); }

    int call(lua_State* L) override
    {
        C_OLKSynchObject* self = nullptr;
        if (CheckCall(L, 0, self) == kRaise) return kRaise;
        C_OLKSynchObject* result = (self->*m_method)();
        ClassInfo* presented = nullptr;
        if (!OLK::Private::FindClass<P>(L, presented)) return kRaise;
        return C_OLKSynchObject::PushAs(L, result, presented) ? 1 : kRaise;
    }

private:
    Method m_method;
};

template <class P, class Method>
OLK::FuncCall* Presented(Method method)
{
    return OLK::New<FC_Presented<P, Method>>(method);
}

// [view, name] -> [the named object under the view's class P]
template <class V, class P>
class FC_ObjectViewGet : public OLK::FuncCall
{
public:
    FC_ObjectViewGet() { setSignature(OLK::TypeID::of<P*>(), {OLK::TypeID::of<const char*>()}); }

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 1, view) == kRaise) return kRaise;
        C_OLKSynchObject* found = view->Get(EntryName(L, 2));
        ClassInfo* presented = nullptr;
        if (!OLK::Private::FindClass<P>(L, presented)) return kRaise;
        return C_OLKSynchObject::PushAs(L, found, presented) ? 1 : kRaise;
    }
};

// [view, name, object] -> []: an object that is not of the class A arrives as none.
template <class V, class A>
class FC_ObjectViewSet : public OLK::FuncCall
{
public:
    FC_ObjectViewSet() { setSignature(OLK::TypeID::of<void>(), {OLK::TypeID::of<const char*>(), OLK::TypeID::of<A*>()}); }

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 2, view) == kRaise) return kRaise;
        A* object = nullptr;
        if (!OLK::Private::Type<A*>::get(L, 3, object)) return kRaise;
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

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 1, view) == kRaise) return kRaise;
        return OLK::Private::Type<R>::push(L, view->Get(EntryName(L, 2)));
    }
};

template <class V, class R>
class FC_ValueViewSet : public OLK::FuncCall
{
public:
    FC_ValueViewSet() { setSignature(OLK::TypeID::of<void>(), {OLK::TypeID::of<const char*>(), OLK::TypeID::of<R>()}); }

    int call(lua_State* L) override
    {
        V* view = nullptr;
        if (CheckCall(L, 2, view) == kRaise) return kRaise;
        typename OLK::Private::Type<R>::Holder value{};
        if (!OLK::Private::Type<R>::get(L, 3, value)) return kRaise;
        view->Set(EntryName(L, 2), OLK::Private::Type<R>::pass(value));
        return 0;
    }
};

template <class V, class P, class A>
void RegisterObjectView(const char* name)
{
    OLK::Class<V, OLK::Instance::NoCopyNoDestroy> view(name);
    if (ClassInfo* classInfo = view.getClassInfo()) {
        classInfo->setObjectIndexHandler(OLK::New<FC_ObjectViewGet<V, P>>());
        classInfo->setObjectNewIndexHandler(OLK::New<FC_ObjectViewSet<V, A>>());
    }
}

template <class V, class R>
void RegisterValueView(const char* name)
{
    OLK::Class<V, OLK::Instance::NoCopyNoDestroy> view(name);
    if (ClassInfo* classInfo = view.getClassInfo()) {
        classInfo->setObjectIndexHandler(OLK::New<FC_ValueViewGet<V, R>>());
        classInfo->setObjectNewIndexHandler(OLK::New<FC_ValueViewSet<V, R>>());
    }
}
}  // namespace

bool C_OLKSynchObject::CallPresented(OLK::LuaCallBase* call, C_OLKSynchObject* self, const QString& text)
{
    lua_State* L = call->getLuaState();
    OLK::Manager* manager = L ? OLK::Manager::fromLuaState(L) : nullptr;
    ClassInfo* presented = manager ? manager->getClass(OLK::TypeID::of<C_OLKSynchObjectHybrid>()) : nullptr;
    if (!presented) return false;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 8)) return false;
    call->pushFunction();
    if (!PushAs(L, self, presented)) {
        lua_settop(L, top);
        return false;
    }
    OLK::Private::Type<QString>::push(L, text);
    // Nothing of the object is read once the script has run: it may have deleted the item.
    call->execute(2);
    const bool result = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return result;
}

void C_OLKSynchObject::RegisterScriptClass()
{
    RegisterObjectView<C_OLKSynchObjectMapObject, C_OLKSynchObjectHybrid, C_OLKSynchObject>("SynchObjectMapObject");
    RegisterObjectView<C_OLKSynchObjectMapSprite, C_OLKSpriteHybrid, C_OLKSpriteHybrid>("SynchObjectMapSprite");
    RegisterObjectView<C_OLKSynchObjectMapSpriteStream, C_OLKSpriteStreamHybrid, C_OLKSpriteStreamHybrid>(
        "SynchObjectMapSpriteStream");
    RegisterObjectView<C_OLKSynchObjectMapSpline, C_OLKSplineHybrid, C_OLKSplineHybrid>("SynchObjectMapSpline");
    RegisterObjectView<C_OLKSynchObjectMapText, C_OLKTextHybrid, C_OLKTextHybrid>("SynchObjectMapText");
    RegisterValueView<C_OLKSynchObjectMapLong, int>("SynchObjectMapLong");
    RegisterValueView<C_OLKSynchObjectMapBool, bool>("SynchObjectMapBool");
    RegisterValueView<C_OLKSynchObjectMapFloat, float>("SynchObjectMapFloat");
    RegisterValueView<C_OLKSynchObjectMapString, QString>("SynchObjectMapString");

    using S = C_OLKSynchObject;
    using H = C_OLKSynchObjectHybrid;
    OLK::Class<H, OLK::Instance::NoCopyNoDestroy> c("SynchObject");
    c.constructor<int, bool>()
        .set("SetClass", &S::SetClass)
        .set("GetClass", &S::GetClass)
        .set("SetCppClass", &S::SetCppClass)
        .set("GetCppClass", &S::GetCppClass)
        .set("GetOwner", &S::GetOwner)
        .set("IsCurrentUserOwner", &S::IsCurrentUserOwner)
        .set("IsGlobal", &S::IsGlobal)
        .set("SetMemberOf", &S::SetMemberOf)
        .set("GetMemberOf", Presented<H>(&S::GetMemberOf))
        .set("SetZone", &S::SetZone)
        .set("GetZone", &S::GetZone)
        .set("MemberLongExists", &S::MemberLongExists)
        .set("MemberBoolExists", &S::MemberBoolExists)
        .set("MemberStringExists", &S::MemberStringExists)
        .set("MemberFloatExists", &S::MemberFloatExists)
        .set("GetRefObjects", &S::GetRefObjects)
        .set("GetMemberObjectsName", &S::GetMemberObjectsName)
        .set("GetMemberObjects", &S::GetMemberObjects)
        .set("GetMemberSprites", &S::GetMemberSprites)
        .set("GetRefSprites", &S::GetRefSprites)
        .set("GetMemberSpriteStreams", &S::GetMemberSpriteStreams)
        .set("GetRefSpriteStreams", &S::GetRefSpriteStreams)
        .set("GetMemberSplines", &S::GetMemberSplines)
        .set("GetRefSplines", &S::GetRefSplines)
        .set("GetMemberTexts", &S::GetMemberTexts)
        .set("GetRefTexts", &S::GetRefTexts)
        .set("GetMemberLongs", &S::GetMemberLongs)
        .set("GetMemberBools", &S::GetMemberBools)
        .set("GetMemberFloats", &S::GetMemberFloats)
        .set("GetMemberStrings", &S::GetMemberStrings)
        .set("SetULong32List", &S::SetULong32List)
        .set("GetULong32List", &S::GetULong32List)
        .set("ToLayer", Presented<C_OLKLayerHybrid>(&S::ToLayer))
        .set("ToSprite", Presented<C_OLKSpriteHybrid>(&S::ToSprite))
        .set("ToSpline", Presented<C_OLKSplineHybrid>(&S::ToSpline))
        .set("ToLinkLine", Presented<C_OLKLinkLineHybrid>(&S::ToLinkLine))
        .set("ToText", Presented<C_OLKTextHybrid>(&S::ToText))
        .set("GetID", &S::GetID)
        .set("SetID", &S::SetID)
        .set("SetEnable", &S::SetEnable)
        .set("GetEnable", &S::GetEnable)
        .set("SetSaveable", &S::SetSaveable)
        .set("GetSaveable", &S::GetSaveable)
        .set("SetKeepOwnership", &S::SetKeepOwnership)
        .set("GetKeepOwnership", &S::GetKeepOwnership)
        .set("RegisterEvent", &S::RegisterEvent)
        .set("UnregisterEvent", &S::UnregisterEvent)
        .set("Acquire", &S::Acquire)
        .set("Release", &S::Release)
        .set("ReleaseAll", &S::ReleaseAll)
        .set("Lock", &S::Lock)
        .set("Unlock", &S::Unlock)
        .set("OnCreate", &S::OnCreate)
        .set("SetParent", &S::SetParent)
        .set("GetParent", Presented<H>(&S::GetParent))
        .set("HasChildren", &S::HasChildren)
        .set("GetChildren", &S::GetChildren)
        .set("SetScene", &S::SetScene)
        .set("GetScene", &S::GetScene)
        .set("SetOrigin", &S::SetOrigin)
        .set("SetPos", &S::SetPos)
        .set("SetX", &S::SetX)
        .set("SetY", &S::SetY)
        .set("SetZ", &S::SetZ)
        .set("GetX", &S::GetX)
        .set("GetY", &S::GetY)
        .set("GetZ", &S::GetZ)
        .set("SetAngle", &S::SetAngle)
        .set("GetAngle", &S::GetAngle)
        .set("SetScaleX", &S::SetScaleX)
        .set("SetScaleY", &S::SetScaleY)
        .set("GetScaleX", &S::GetScaleX)
        .set("GetScaleY", &S::GetScaleY)
        .set("SetSize", &S::SetSize)
        .set("SetWidth", &S::SetWidth)
        .set("SetHeight", &S::SetHeight)
        .set("GetWidth", &S::GetWidth)
        .set("GetHeight", &S::GetHeight)
        .set("SetBBox", &S::SetBBox)
        .set("GetBBox", &S::GetBBox)
        .set("SetFocus", &S::SetFocus)
        .set("GetFocus", &S::GetFocus)
        .set("SetLinkTarget", &S::SetLinkTarget)
        .set("GetLinkTarget", &S::GetLinkTarget)
        .set("SetMove", &S::SetMove)
        .set("GetMove", &S::GetMove)
        .set("SetVisible", &S::SetVisible)
        .set("GetVisible", &S::GetVisible)
        .set("SetNoScaleRender", &S::SetNoScaleRender)
        .set("GetNoScaleRender", &S::GetNoScaleRender)
        .set("SetNoRotationRender", &S::SetNoRotationRender)
        .set("GetNoRotationRender", &S::GetNoRotationRender)
        .set("SetContainer", &S::SetContainer)
        .set("GetContainer", &S::GetContainer)
        .set("SetReleaseOnTop", &S::SetReleaseOnTop)
        .set("GetReleaseOnTop", &S::GetReleaseOnTop)
        .set("SetLinkable", &S::SetLinkable)
        .set("GetLinkable", &S::GetLinkable)
        .set("SetShadow", &S::SetShadow)
        .set("GetShadow", &S::GetShadow)
        .set("DropIt", &S::DropIt)
        .set("CenterCamera", &S::CenterCamera)
        .set("GetDock", &S::GetDock)
        .set("SetDock", &S::SetDock)
        .set("SetMargin", &S::SetMargin)
        .set("SetMarginLeft", &S::SetMarginLeft)
        .set("SetMarginRight", &S::SetMarginRight)
        .set("SetMarginTop", &S::SetMarginTop)
        .set("SetMarginBottom", &S::SetMarginBottom)
        .set("GetMarginLeft", &S::GetMarginLeft)
        .set("GetMarginRight", &S::GetMarginRight)
        .set("GetMarginTop", &S::GetMarginTop)
        .set("GetMarginBottom", &S::GetMarginBottom)
        .set("SetPinned", &S::SetPinned)
        .set("GetPinned", &S::GetPinned);
    c.hybrid();
    // An object made for an id that names no item belongs to the script state that made it.
    C_TStateOwnedConstructor<H, int, bool>::Install();
}
