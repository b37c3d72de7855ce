#include "c_olklinklinehybrid.h"

#include "c_olksynchobjecthybrid.h"

namespace {
// The 102 bindings of "Linkline", in binding order: the rows of "SynchObject" but
// 26 (its "Release" reaches the line's own), the drag start, then its own.
const S_OLKScriptBinding kLinklineRows[] = {
    OLK_SHARED("SetClass"), OLK_SHARED("GetClass"), OLK_SHARED("SetCppClass"), OLK_SHARED("GetCppClass"),
    OLK_SHARED("GetOwner"), OLK_SHARED("IsCurrentUserOwner"), OLK_SHARED("IsGlobal"), OLK_SHARED("SetMemberOf"),
    OLK_SHARED("GetMemberOf"), OLK_SHARED("SetZone"), OLK_SHARED("GetZone"), OLK_SHARED("MemberLongExists"),
    OLK_SHARED("MemberBoolExists"), OLK_SHARED("MemberStringExists"), OLK_SHARED("MemberFloatExists"),
    OLK_SHARED("GetRefObjects"), OLK_SHARED("GetMemberObjectsName"), OLK_SHARED("GetMemberObjects"),
    OLK_SHARED("GetMemberSprites"), OLK_SHARED("GetRefSprites"), OLK_SHARED("GetMemberSplines"),
    OLK_SHARED("GetRefSplines"), OLK_SHARED("GetMemberTexts"), OLK_SHARED("GetRefTexts"),
    OLK_SHARED("GetMemberLongs"), OLK_SHARED("GetMemberBools"), OLK_SHARED("GetMemberFloats"),
    OLK_SHARED("GetMemberStrings"), OLK_SHARED("ToLinkLine"), OLK_SHARED("GetID"), OLK_SHARED("SetID"),
    OLK_SHARED("SetEnable"), OLK_SHARED("GetEnable"), OLK_SHARED("SetSaveable"), OLK_SHARED("GetSaveable"),
    OLK_SHARED("SetKeepOwnership"), OLK_SHARED("GetKeepOwnership"), OLK_SHARED("RegisterEvent"),
    OLK_SHARED("UnregisterEvent"), OLK_SHARED("Acquire"), OLK_SHARED("Release"), OLK_SHARED("ReleaseAll"),
    OLK_SHARED("Lock"), OLK_SHARED("Unlock"), OLK_SHARED("OnCreate"), OLK_SHARED("SetParent"),
    OLK_SHARED("GetParent"), OLK_SHARED("HasChildren"), OLK_SHARED("GetChildren"), OLK_SHARED("SetScene"),
    OLK_SHARED("GetScene"), OLK_SHARED("SetPos"), OLK_SHARED("SetX"), OLK_SHARED("SetY"), OLK_SHARED("SetZ"),
    OLK_SHARED("GetX"), OLK_SHARED("GetY"), OLK_SHARED("GetZ"), OLK_SHARED("SetAngle"), OLK_SHARED("GetAngle"),
    OLK_SHARED("SetScaleX"), OLK_SHARED("SetScaleY"), OLK_SHARED("GetScaleX"), OLK_SHARED("GetScaleY"),
    OLK_SHARED("SetSize"), OLK_SHARED("SetWidth"), OLK_SHARED("SetHeight"), OLK_SHARED("GetWidth"),
    OLK_SHARED("GetHeight"), OLK_SHARED("SetBBox"), OLK_SHARED("GetBBox"), OLK_SHARED("SetFocus"),
    OLK_SHARED("GetFocus"), OLK_SHARED("SetMove"), OLK_SHARED("GetMove"), OLK_SHARED("SetVisible"),
    OLK_SHARED("GetVisible"), OLK_SHARED("SetNoScaleRender"), OLK_SHARED("GetNoScaleRender"),
    OLK_SHARED("SetContainer"), OLK_SHARED("GetContainer"), OLK_SHARED("SetReleaseOnTop"),
    OLK_SHARED("GetReleaseOnTop"), OLK_SHARED("SetLinkable"), OLK_SHARED("GetLinkable"), OLK_SHARED("SetShadow"),
    OLK_SHARED("GetShadow"), OLK_SHARED("GetDock"), OLK_SHARED("SetDock"), OLK_SHARED("StartDrag"),
    OLK_ROW("SetPenWidth", &C_OLKLinkLine::SetPenWidth),
    OLK_ROW("GetPenWidth", &C_OLKLinkLine::GetPenWidth),
    OLK_ROW("SetColor", &C_OLKLinkLine::SetColor),
    OLK_ROW("GetColor", &C_OLKLinkLine::GetColor),
    OLK_ROW("SetStartArrow", &C_OLKLinkLine::SetStartArrow),
    OLK_ROW("GetStartArrow", &C_OLKLinkLine::GetStartArrow),
    OLK_ROW("SetEndArrow", &C_OLKLinkLine::SetEndArrow),
    OLK_ROW("GetEndArrow", &C_OLKLinkLine::GetEndArrow),
    OLK_ROW("SetArrowLength", &C_OLKLinkLine::SetArrowLength),
    OLK_ROW("GetArrowLength", &C_OLKLinkLine::GetArrowLength),
    OLK_ROW("SetAnchor", &C_OLKLinkLine::SetAnchor),
    {"GetAnchor", [] { return OLKBinding::Presented<C_OLKSynchObjectHybrid>(&C_OLKLinkLine::GetAnchor); }},
};
}  // namespace

void C_OLKLinkLineHybrid::RegisterScriptClass()
{
    RegisterClass("Linkline", kLinklineRows);
}
