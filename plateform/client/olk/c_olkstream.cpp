#include "c_olkstream.h"

#include "c_tresource.h"

qint32 C_OLKStream::GetKind() const
{
    const C_TResource* resource = GetResource();
    return resource ? resource->GetType() : 0;
}

void C_OLKStream::RegisterScriptClass()
{
    OLK::Class<C_OLKStream, OLK::Instance::NoCopyNoDestroy>("Stream")
        .constructor<quint32>()
        .set("GetID", &C_OLKResource::GetID)
        .set("SetWidth", &C_OLKStream::SetWidth)
        .set("SetHeight", &C_OLKStream::SetHeight)
        .set("GetWidth", &C_OLKStream::GetWidth)
        .set("GetHeight", &C_OLKStream::GetHeight);
    C_OLKResourceConstructor<C_OLKStream, quint32>::Install();
}
