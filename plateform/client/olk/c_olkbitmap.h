#pragma once
#include "c_olkresource.h"
#include "slb_typeid.h"

class C_TResourceImage;

// The script class "Bitmap": a picture resource for the sprites. A stand-in until the document
// classes are built: the id and the picture's size, nothing more.
class C_OLKBitmap : public C_OLKResource
{
public:
    explicit C_OLKBitmap(quint32 id);

    // The picture's size, loading it first; 0 without resource and for a resource that is no
    // picture.
    int GetWidth() const;
    int GetHeight() const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    C_TResourceImage* Image() const;
};
OLK_TYPE_NAME(C_OLKBitmap, "class C_OLKBitmap")
