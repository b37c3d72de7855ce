#pragma once
#include "c_olksynchobject.h"

class C_OLKBitmap;

// The script object of a sprite item (type 1): its bitmap list and the bitmap shown, the
// highlight and private bitmaps, the tint's alpha, the magnet steps, the isometric views and
// annotation scaling, all kept in the item's properties and flags.
class C_OLKSprite : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item with a sprite's defaults; any other id binds the existing item.
    C_OLKSprite(quint32 id, bool global);
    // The script class "Sprite", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // The size stored in the item, or where it is 0 the shown bitmap's.
    float GetWidth() override;
    float GetHeight() override;

    bool IsInPrivateZone();
    void SetAlpha(int alpha);
    int GetAlpha();
    void SetRender3DIso(bool on);
    bool GetRender3DIso();
    void SetScaleAnnotation(bool on);
    bool GetScaleAnnotation();
    void SetBitmap(C_OLKBitmap* bitmap);
    C_OLKBitmap* GetBitmap();
    void SetMagnetStepX(int step);
    int GetMagnetStepX();
    void SetMagnetStepY(int step);
    int GetMagnetStepY();
    void SetBitmapID(int id);
    int GetBitmapID();
    void SetHighlightBitmap(C_OLKBitmap* bitmap);
    C_OLKBitmap* GetHighlightBitmap();
    // The index of the new entry; 0 when nothing was added.
    int AddBitmap(C_OLKBitmap* bitmap);
    int GetBitmapCount();
    C_OLKBitmap* GetBitmapAt(int index);
    void SetCurrentLocalBitmapIndex(int index);
    void SetCurrentBitmapIndex(int index);
    // The index however its property was made (scripts call it under two names).
    int GetCurrentBitmapIndex();
    void SetLocalOverwriteBitmap(C_OLKBitmap* bitmap);
    C_OLKBitmap* GetLocalOverwriteBitmap();
    // Gives the item its scene object when it has none (a hidden item gets none).
    void AutoReplace(float x, float y);

    // The Bitmap object attached to the resource of that id; null when there is no resource
    // or its object is no Bitmap.
    static C_OLKBitmap* BitmapOf(qint32 resourceId);

private:
    void WriteIndex(int index, bool local);
    void WriteBitmapId(quint16 property, const C_OLKBitmap* bitmap);
    // "<id> class <class> : <call stack>", the end of the error lines.
    QString ErrorTail();
};
OLK_TYPE_NAME(C_OLKSprite, "class C_OLKSprite")
