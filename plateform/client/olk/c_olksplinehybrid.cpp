#include "c_olksplinehybrid.h"

namespace {
// The rows of "SynchObject" that "Spline" leaves out.
const char* const kSplineLeftOut[] = {
    "GetMemberSpriteStreams", "GetRefSpriteStreams", "ToLayer", "ToSprite", "ToLinkLine", "ToText", "SetOrigin",
    "SetLinkTarget", "GetLinkTarget", "SetNoRotationRender", "GetNoRotationRender", "DropIt", "CenterCamera",
    "SetMargin", "SetMarginLeft", "SetMarginRight", "SetMarginTop", "SetMarginBottom", "GetMarginLeft",
    "GetMarginRight", "GetMarginTop", "GetMarginBottom", "SetPinned", "GetPinned",
};

// The bindings of "Spline" after the rows of "SynchObject" it keeps (102 in all, in binding
// order): the drag start and the screen fit, then its own.
const S_OLKScriptBinding kSplineRows[] = {
    OLK_SHARED("StartDrag"),
    OLK_SHARED("FitInsideScreen"),
    OLK_ROW("SetPenWidth", &C_OLKSpline::SetPenWidth),
    OLK_ROW("GetPenWidth", &C_OLKSpline::GetPenWidth),
    OLK_ROW("SetColor", &C_OLKSpline::SetColor),
    OLK_ROW("GetColor", &C_OLKSpline::GetColor),
    OLK_ROW("AddPoint", &C_OLKSpline::AddPoint),
    OLK_ROW("GetNbPoint", &C_OLKSpline::GetNbPoint),
    OLK_ROW("GetPointIndex", &C_OLKSpline::GetPointIndex),
    OLK_ROW("StartDraw", &C_OLKSpline::StartDraw),
    OLK_ROW("EndDraw", &C_OLKSpline::EndDraw),
};
}  // namespace

void C_OLKSplineHybrid::RegisterScriptClass()
{
    RegisterClass("Spline", kSplineLeftOut, kSplineRows);
}
