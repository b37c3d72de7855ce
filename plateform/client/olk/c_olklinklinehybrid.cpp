#include "c_olklinklinehybrid.h"

#include "c_olksynchobjecthybrid.h"

namespace {
// The rows of "SynchObject" that "Linkline" leaves out.
const char* const kLinklineLeftOut[] = {
    "GetMemberSpriteStreams", "GetRefSpriteStreams", "SetULong32List", "GetULong32List", "ToLayer", "ToSprite",
    "ToSpline", "ToText", "SetOrigin", "SetLinkTarget", "GetLinkTarget", "SetNoRotationRender", "GetNoRotationRender",
    "DropIt", "CenterCamera", "SetMargin", "SetMarginLeft", "SetMarginRight", "SetMarginTop", "SetMarginBottom",
    "GetMarginLeft", "GetMarginRight", "GetMarginTop", "GetMarginBottom", "SetPinned", "GetPinned",
};

// The bindings of "Linkline" after the rows of "SynchObject" it keeps (102 in all, in binding
// order; its "Release" reaches the line's own): the drag start, then its own.
const S_OLKScriptBinding kLinklineRows[] = {
    OLK_SHARED("StartDrag"),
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
    RegisterClass("Linkline", kLinklineLeftOut, kLinklineRows);
}
