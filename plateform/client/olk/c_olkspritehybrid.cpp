/*
 * Describes the script class "Sprite" with two tables, the inherited names to drop and the rows to
 * add, and hands both to the shared registration. An OLK_SHARED row gives only a name, while an
 * OLK_ROW pairs a name with a member of C_OLKSprite. The names are what scripts call, so renaming
 * one breaks the scripts that use it, whereas a member can be renamed if its row follows. The
 * local and the plain index getter lead to the same member.
 */
#include "c_olkspritehybrid.h"

#include "c_olkbitmap.h"

namespace {
// The rows of "SynchObject" that "Sprite" leaves out.
const char* const kSpriteLeftOut[] = {
    "ToLayer", "ToSpline", "ToLinkLine", "ToText", "OnCreate",
};

// The bindings of "Sprite" after the rows of "SynchObject" it keeps (141 in all, in binding
// order): the further operations, then its own.
const S_OLKScriptBinding kSpriteRows[] = {
    OLK_SHARED("StartDrag"),
    OLK_SHARED("SetFlag"),
    OLK_SHARED("GetFlag"),
    OLK_SHARED("FitInsideScreen"),
    OLK_ROW("IsInPrivateZone", &C_OLKSprite::IsInPrivateZone),
    OLK_ROW("SetAlpha", &C_OLKSprite::SetAlpha),
    OLK_ROW("GetAlpha", &C_OLKSprite::GetAlpha),
    OLK_ROW("SetRender3DIso", &C_OLKSprite::SetRender3DIso),
    OLK_ROW("GetRender3DIso", &C_OLKSprite::GetRender3DIso),
    OLK_ROW("SetScaleAnnotation", &C_OLKSprite::SetScaleAnnotation),
    OLK_ROW("GetScaleAnnotation", &C_OLKSprite::GetScaleAnnotation),
    OLK_ROW("SetBitmap", &C_OLKSprite::SetBitmap),
    OLK_ROW("GetBitmap", &C_OLKSprite::GetBitmap),
    OLK_ROW("SetMagnetStepX", &C_OLKSprite::SetMagnetStepX),
    OLK_ROW("GetMagnetStepX", &C_OLKSprite::GetMagnetStepX),
    OLK_ROW("SetMagnetStepY", &C_OLKSprite::SetMagnetStepY),
    OLK_ROW("GetMagnetStepY", &C_OLKSprite::GetMagnetStepY),
    OLK_ROW("SetBitmapID", &C_OLKSprite::SetBitmapID),
    OLK_ROW("GetBitmapID", &C_OLKSprite::GetBitmapID),
    OLK_ROW("SetHighlightBitmap", &C_OLKSprite::SetHighlightBitmap),
    OLK_ROW("GetHighlightBitmap", &C_OLKSprite::GetHighlightBitmap),
    OLK_ROW("AddBitmap", &C_OLKSprite::AddBitmap),
    OLK_ROW("GetBitmapCount", &C_OLKSprite::GetBitmapCount),
    OLK_ROW("GetBitmapAt", &C_OLKSprite::GetBitmapAt),
    OLK_ROW("SetCurrentLocalBitmapIndex", &C_OLKSprite::SetCurrentLocalBitmapIndex),
    OLK_ROW("GetCurrentLocalBitmapIndex", &C_OLKSprite::GetCurrentBitmapIndex),
    OLK_ROW("SetCurrentBitmapIndex", &C_OLKSprite::SetCurrentBitmapIndex),
    OLK_ROW("GetCurrentBitmapIndex", &C_OLKSprite::GetCurrentBitmapIndex),
    OLK_ROW("SetLocalOverwriteBitmap", &C_OLKSprite::SetLocalOverwriteBitmap),
    OLK_ROW("GetLocalOverwriteBitmap", &C_OLKSprite::GetLocalOverwriteBitmap),
    OLK_ROW("AutoReplace", &C_OLKSprite::AutoReplace),
};
}  // namespace

void C_OLKSpriteHybrid::RegisterScriptClass()
{
    // The left-out names come before the added rows in the arguments. Both tables are constants at
    // namespace scope, so they remain valid after this call returns.
    RegisterClass("Sprite", kSpriteLeftOut, kSpriteRows);
}
