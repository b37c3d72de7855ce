#include "c_olkbitmap.h"

#include "c_tcalltrace.h"
#include "c_tresourceimage.h"
#include "c_tstateownedconstructor.h"

C_OLKBitmap::C_OLKBitmap(quint32 id) : C_OLKResource(id)
{
    TSTANDIN(QStringLiteral("C_OLKBitmap::C_OLKBitmap(%1)").arg(id));
}

C_TResourceImage* C_OLKBitmap::Image() const
{
    return dynamic_cast<C_TResourceImage*>(GetResource());
}

int C_OLKBitmap::GetWidth() const
{
    C_TResourceImage* image = Image();
    return image ? qMax(0, image->GetWidth()) : 0;
}

int C_OLKBitmap::GetHeight() const
{
    C_TResourceImage* image = Image();
    return image ? qMax(0, image->GetHeight()) : 0;
}

void C_OLKBitmap::RegisterScriptClass()
{
    OLK::Class<C_OLKBitmap, OLK::Instance::NoCopyNoDestroy>("Bitmap")
        .constructor<quint32>()
        .set("GetID", &C_OLKResource::GetID)
        .set("GetWidth", &C_OLKBitmap::GetWidth)
        .set("GetHeight", &C_OLKBitmap::GetHeight);
    C_TStateOwnedConstructor<C_OLKBitmap, quint32>::Install();
}
