/*
 * Holds the method table through which scripts see a sprite stream and hands it to the class
 * registration. The OLK_SHARED rows give only a name, while the five OLK_ROW rows, two for the
 * alpha and three for the stream, pair a name with a method of C_OLKSpriteStream. A new method of
 * that class needs its own row here before this table binds it. GetWidth and GetHeight stay among
 * the shared names although C_OLKSpriteStream has its own versions: those are virtual overrides,
 * so a call through the base class reaches them.
 */
#include "c_olkspritestreamhybrid.h"

#include "c_olkstream.h"

namespace {
// The 111 bindings of "SpriteStream", in binding order; its own rows among the shared ones.
const S_OLKScriptBinding kSpriteStreamRows[] = {
    OLK_SHARED("SetClass"), OLK_SHARED("GetClass"), OLK_SHARED("GetOwner"), OLK_SHARED("IsCurrentUserOwner"),
    OLK_SHARED("IsGlobal"), OLK_SHARED("MemberLongExists"), OLK_SHARED("MemberBoolExists"),
    OLK_SHARED("MemberStringExists"), OLK_SHARED("MemberFloatExists"), OLK_SHARED("SetMemberOf"),
    OLK_SHARED("GetMemberOf"), OLK_SHARED("GetRefObjects"), OLK_SHARED("GetMemberObjectsName"),
    OLK_SHARED("GetMemberObjects"), OLK_SHARED("GetMemberSprites"), OLK_SHARED("GetRefSprites"),
    OLK_SHARED("GetMemberSplines"), OLK_SHARED("GetRefSplines"), OLK_SHARED("GetMemberTexts"),
    OLK_SHARED("GetRefTexts"), OLK_SHARED("GetMemberLongs"), OLK_SHARED("GetMemberBools"),
    OLK_SHARED("GetMemberFloats"), OLK_SHARED("GetMemberStrings"), OLK_SHARED("GetID"), OLK_SHARED("SetID"),
    OLK_SHARED("SetEnable"), OLK_SHARED("GetEnable"), OLK_SHARED("SetSaveable"), OLK_SHARED("GetSaveable"),
    OLK_SHARED("SetKeepOwnership"), OLK_SHARED("GetKeepOwnership"), OLK_SHARED("StartDrag"),
    OLK_SHARED("RegisterEvent"), OLK_SHARED("UnregisterEvent"), OLK_SHARED("Acquire"), OLK_SHARED("Release"),
    OLK_SHARED("ReleaseAll"), OLK_SHARED("Lock"), OLK_SHARED("Unlock"), OLK_SHARED("SetFlag"), OLK_SHARED("GetFlag"),
    OLK_SHARED("SetZone"), OLK_SHARED("GetZone"), OLK_SHARED("SetParent"), OLK_SHARED("GetParent"),
    OLK_SHARED("HasChildren"), OLK_SHARED("GetChildren"), OLK_SHARED("SetScene"), OLK_SHARED("GetScene"),
    OLK_SHARED("SetOrigin"), OLK_SHARED("SetPos"), OLK_SHARED("SetX"), OLK_SHARED("SetY"), OLK_SHARED("SetZ"),
    OLK_SHARED("GetX"), OLK_SHARED("GetY"), OLK_SHARED("GetZ"), OLK_SHARED("SetAngle"), OLK_SHARED("GetAngle"),
    OLK_SHARED("SetScaleX"), OLK_SHARED("SetScaleY"), OLK_SHARED("GetScaleX"), OLK_SHARED("GetScaleY"),
    OLK_SHARED("SetSize"), OLK_SHARED("SetWidth"), OLK_SHARED("SetHeight"), OLK_SHARED("GetWidth"),
    OLK_SHARED("GetHeight"), OLK_SHARED("SetBBox"), OLK_SHARED("GetBBox"), OLK_SHARED("SetFocus"),
    OLK_SHARED("GetFocus"), OLK_SHARED("SetMove"), OLK_SHARED("GetMove"), OLK_SHARED("SetVisible"),
    OLK_SHARED("GetVisible"), OLK_SHARED("SetNoScaleRender"), OLK_SHARED("GetNoScaleRender"),
    OLK_SHARED("SetNoRotationRender"), OLK_SHARED("GetNoRotationRender"), OLK_SHARED("SetContainer"),
    OLK_SHARED("GetContainer"), OLK_SHARED("SetReleaseOnTop"), OLK_SHARED("GetReleaseOnTop"),
    OLK_SHARED("SetLinkable"), OLK_SHARED("GetLinkable"), OLK_SHARED("SetShadow"), OLK_SHARED("GetShadow"),
    OLK_SHARED("DropIt"), OLK_SHARED("CenterCamera"), OLK_SHARED("GetDock"), OLK_SHARED("SetDock"),
    OLK_SHARED("SetMargin"), OLK_SHARED("SetMarginLeft"), OLK_SHARED("SetMarginRight"), OLK_SHARED("SetMarginTop"),
    OLK_SHARED("SetMarginBottom"), OLK_SHARED("GetMarginLeft"), OLK_SHARED("GetMarginRight"),
    OLK_SHARED("GetMarginTop"), OLK_SHARED("GetMarginBottom"), OLK_SHARED("FitInsideScreen"),
    OLK_ROW("SetAlpha", &C_OLKSpriteStream::SetAlpha),
    OLK_ROW("GetAlpha", &C_OLKSpriteStream::GetAlpha),
    OLK_ROW("SetStream", &C_OLKSpriteStream::SetStream),
    OLK_ROW("GetStream", &C_OLKSpriteStream::GetStream),
    OLK_ROW("GetStreamID", &C_OLKSpriteStream::GetStreamID),
    OLK_SHARED("ToSpriteStream"), OLK_SHARED("SetULong32List"), OLK_SHARED("GetULong32List"),
};
}  // namespace

// Reached from C_OLKSpriteStream::RegisterScriptClass, which only forwards here, so a caller can
// register the class through the plain type without knowing the hybrid.
void C_OLKSpriteStreamHybrid::RegisterScriptClass()
{
    // The name must agree with the item's type name, since C_OLKSynchObject::CreateSynchObject
    // writes that type name after "OLK." to find the constructor: a sprite stream with id 12 and
    // no class of its own runs OLK.SpriteStream(12,true). GetReferenceSpriteStream and
    // GetSynchMemberSpriteStream compare the type name with the same text.
    RegisterClass("SpriteStream", kSpriteStreamRows);
}
