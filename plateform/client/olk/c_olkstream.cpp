#include "c_olkstream.h"

#include "c_tcalltrace.h"
#include "c_tresource.h"
#include "c_tstateownedconstructor.h"

C_OLKStream::C_OLKStream(quint32 id) : C_OLKResource(id)
{
    TSTANDIN(QStringLiteral("C_OLKStream::C_OLKStream(%1)").arg(id));
}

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
    C_TStateOwnedConstructor<C_OLKStream, quint32>::Install();
}
