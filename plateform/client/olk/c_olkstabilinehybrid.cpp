#include "c_olkstabilinehybrid.h"

namespace {
// The rows of "SynchObject" that "Stabiline" leaves out.
const char* const kStabilineLeftOut[] = {
    "GetMemberSpriteStreams", "GetRefSpriteStreams", "SetULong32List", "GetULong32List", "ToLayer", "ToSprite",
    "ToSpline", "ToLinkLine", "ToText", "SetOrigin", "SetLinkTarget", "GetLinkTarget", "SetNoRotationRender",
    "GetNoRotationRender", "DropIt", "CenterCamera", "SetMargin", "SetMarginLeft", "SetMarginRight", "SetMarginTop",
    "SetMarginBottom", "GetMarginLeft", "GetMarginRight", "GetMarginTop", "GetMarginBottom", "SetPinned", "GetPinned",
};

// The bindings of "Stabiline" after the rows of "SynchObject" it keeps (101 in all, in binding
// order): the drag start, the screen fit and ToLine, then its own.
const S_OLKScriptBinding kStabilineRows[] = {
    OLK_SHARED("StartDrag"),
    OLK_SHARED("FitInsideScreen"),
    OLK_SHARED("ToLine"),
    OLK_ROW("SetPenWidth", &C_OLKStabiline::SetPenWidth),
    OLK_ROW("GetPenWidth", &C_OLKStabiline::GetPenWidth),
    OLK_ROW("SetColor", &C_OLKStabiline::SetColor),
    OLK_ROW("GetColor", &C_OLKStabiline::GetColor),
    OLK_ROW("SetStartPoint", &C_OLKStabiline::SetStartPoint),
    OLK_ROW("GetStartPointX", &C_OLKStabiline::GetStartPointX),
    OLK_ROW("GetStartPointY", &C_OLKStabiline::GetStartPointY),
    OLK_ROW("SetEndPoint", &C_OLKStabiline::SetEndPoint),
    OLK_ROW("GetEndPointX", &C_OLKStabiline::GetEndPointX),
    OLK_ROW("GetEndPointY", &C_OLKStabiline::GetEndPointY),
};
}  // namespace

void C_OLKStabilineHybrid::RegisterScriptClass()
{
    RegisterClass("Stabiline", kStabilineLeftOut, kStabilineRows);
}
