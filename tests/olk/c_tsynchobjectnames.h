/*
 * Holds one read-only list of script method names that tests can go through or search. Nothing has
 * to be called first: code that includes the header reads kMethods directly. The variable is
 * inline, so the translation units that include it share a single list instead of each building a
 * copy. The names are plain text which the compiler can't tie to the real bindings, so a renamed
 * method has to be changed here by hand.
 */
#pragma once
// The 115 method names of the script class "SynchObject", in binding order, which the other
// script classes of table items bind too but those they leave out.
#include <QStringList>

namespace SynchObjectNames {
// Position matters, as the list follows the binding order: a new name goes where its binding
// stands, not simply at the end.
inline const QStringList kMethods = {
    "SetClass", "GetClass", "SetCppClass", "GetCppClass", "GetOwner", "IsCurrentUserOwner", "IsGlobal", "SetMemberOf",
    "GetMemberOf", "SetZone", "GetZone", "MemberLongExists", "MemberBoolExists", "MemberStringExists",
    "MemberFloatExists", "GetRefObjects", "GetMemberObjectsName", "GetMemberObjects", "GetMemberSprites",
    "GetRefSprites", "GetMemberSpriteStreams", "GetRefSpriteStreams", "GetMemberSplines", "GetRefSplines",
    "GetMemberTexts", "GetRefTexts", "GetMemberLongs", "GetMemberBools", "GetMemberFloats", "GetMemberStrings",
    "SetULong32List", "GetULong32List", "ToLayer", "ToSprite", "ToSpline", "ToLinkLine", "ToText", "GetID", "SetID",
    "SetEnable", "GetEnable", "SetSaveable", "GetSaveable", "SetKeepOwnership", "GetKeepOwnership", "RegisterEvent",
    "UnregisterEvent", "Acquire", "Release", "ReleaseAll", "Lock", "Unlock", "OnCreate", "SetParent", "GetParent",
    "HasChildren", "GetChildren", "SetScene", "GetScene", "SetOrigin", "SetPos", "SetX", "SetY", "SetZ", "GetX", "GetY",
    "GetZ", "SetAngle", "GetAngle", "SetScaleX", "SetScaleY", "GetScaleX", "GetScaleY", "SetSize", "SetWidth",
    "SetHeight", "GetWidth", "GetHeight", "SetBBox", "GetBBox", "SetFocus", "GetFocus", "SetLinkTarget",
    "GetLinkTarget", "SetMove", "GetMove", "SetVisible", "GetVisible", "SetNoScaleRender", "GetNoScaleRender",
    "SetNoRotationRender", "GetNoRotationRender", "SetContainer", "GetContainer", "SetReleaseOnTop",
    "GetReleaseOnTop", "SetLinkable", "GetLinkable", "SetShadow", "GetShadow", "DropIt", "CenterCamera", "GetDock",
    "SetDock", "SetMargin", "SetMarginLeft", "SetMarginRight", "SetMarginTop", "SetMarginBottom", "GetMarginLeft",
    "GetMarginRight", "GetMarginTop", "GetMarginBottom", "SetPinned", "GetPinned"};
}  // namespace SynchObjectNames
