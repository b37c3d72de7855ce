/*
 * Describes the script class "Text" as two tables and registers it from them. The first names
 * inherited operations to withhold, the second lists what is added: shared operations taken by
 * name alone, and rows that pair a script name with a method. Text methods point into C_OLKText
 * and the pointer methods into the hybrid, whose versions run the script's own handlers.
 */
#include "c_olktexthybrid.h"

#include "c_olkfont.h"

namespace {
// The rows of "SynchObject" that "Text" leaves out.
const char* const kTextLeftOut[] = {
    "GetMemberSpriteStreams", "GetRefSpriteStreams", "ToLayer", "ToSprite", "ToSpline", "ToLinkLine", "SetOrigin",
    "DropIt", "CenterCamera",
};

// The bindings of "Text" after the rows of "SynchObject" it keeps (142 under 140 names, in
// binding order): GetMemberOf and SetDock bound a second time, the further operations, then
// its own.
const S_OLKScriptBinding kTextRows[] = {
    OLK_SHARED("GetMemberOf"),
    OLK_SHARED("SetDock"),
    OLK_SHARED("StartDrag"),
    OLK_SHARED("SetFlag"),
    OLK_SHARED("GetFlag"),
    OLK_SHARED("FitInsideScreen"),
    OLK_ROW("SetText", &C_OLKText::SetText),
    OLK_ROW("GetText", &C_OLKText::GetText),
    OLK_ROW("SetFont", &C_OLKText::SetFont),
    OLK_ROW("GetFont", &C_OLKText::GetFont),
    OLK_ROW("SetColor", &C_OLKText::SetColor),
    OLK_ROW("GetColor", &C_OLKText::GetColor),
    OLK_ROW("SetHighlightColor", &C_OLKText::SetHighlightColor),
    OLK_ROW("GetHighlightColor", &C_OLKText::GetHighlightColor),
    OLK_ROW("SetHAlign", &C_OLKText::SetHAlign),
    OLK_ROW("GetHAlign", &C_OLKText::GetHAlign),
    OLK_ROW("SetVAlign", &C_OLKText::SetVAlign),
    OLK_ROW("GetVAlign", &C_OLKText::GetVAlign),
    OLK_ROW("SetWordWrap", &C_OLKText::SetWordWrap),
    OLK_ROW("GetWordWrap", &C_OLKText::GetWordWrap),
    OLK_ROW("SetUnderline", &C_OLKText::SetUnderline),
    OLK_ROW("GetUnderline", &C_OLKText::GetUnderline),
    OLK_ROW("SetItalic", &C_OLKText::SetItalic),
    OLK_ROW("GetItalic", &C_OLKText::GetItalic),
    OLK_ROW("SetBold", &C_OLKText::SetBold),
    OLK_ROW("GetBold", &C_OLKText::GetBold),
    OLK_ROW("SetNbLine", &C_OLKText::SetNbLine),
    OLK_ROW("GetNbLine", &C_OLKText::GetNbLine),
    OLK_ROW("SetStartLine", &C_OLKText::SetStartLine),
    OLK_ROW("GetStartLine", &C_OLKText::GetStartLine),
    OLK_ROW("SetRange", &C_OLKText::SetRange),
    OLK_ROW("MousePress", &C_OLKTextHybrid::MousePress),
    OLK_ROW("MouseUp", &C_OLKTextHybrid::MouseUp),
    OLK_ROW("MouseDblClick", &C_OLKTextHybrid::MouseDblClick),
    OLK_ROW("MouseMove", &C_OLKTextHybrid::MouseMove),
    OLK_ROW("MouseWheel", &C_OLKTextHybrid::MouseWheel),
};
}  // namespace

// Hands both tables to the base template under the name scripts use. A new script method of texts
// needs a row in the second table to be reachable; a name in the first one keeps an operation of
// "SynchObject" away from texts.
void C_OLKTextHybrid::RegisterScriptClass()
{
    RegisterClass("Text", kTextLeftOut, kTextRows);
}
