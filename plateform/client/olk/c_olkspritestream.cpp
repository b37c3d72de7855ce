/*
 * Binds a live stream resource to an item by writing item properties: a resource type code, the
 * stream's id and, the first time, its size. The object holds no pointer to the stream, so
 * GetStream resolves the stored id through the resource manager on each call, and the size getters
 * fall back on the stream it finds. The alpha is the fourth number of the item's colour property.
 */
#include "c_olkspritestream.h"

#include "c_olkshapeproperty.h"
#include "c_olkspritestreamhybrid.h"
#include "c_olkstream.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "tlog.h"
#include "tpropertyids.h"

namespace {
using P = C_OLKShapeProperty;
constexpr quint16 kStreamStreamId = I_TProperty::PROPERTY_RESSOURCE_VALUE;
constexpr quint16 kStreamSize = I_TProperty::PROPERTY_SIZE_VALUE;
constexpr quint16 kStreamColor = I_TProperty::PROPERTY_COLOR;
}  // namespace

C_OLKSpriteStream::C_OLKSpriteStream(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    // The base constructor can end without an item, when the id is unknown or the creation failed,
    // hence the test.
    if (C_TItem* item = GetItem()) item->SetFlag(C_TItem::FLAG_RELEASE_ON_TOP, true);
}

void C_OLKSpriteStream::SetStream(C_OLKStream* stream)
{
    C_TItem* item = GetItem();
    if (!item) return;
    if (!stream) {
        TLOG_ERROR(QStringLiteral("C_OLKSpriteStream::SetStream() stream NULL for item ") + QString::number(GetID()));
        return;
    }
    const quint32 resource = stream->GetID();
    // GetStream reads a stored 0 as no stream, so a stream that has no resource yet is refused
    // before anything is written.
    if (resource == 0) {
        TLOG_ERROR(QStringLiteral("C_OLKSpriteStream::SetStream() stream  res id 0 for item ") + QString::number(GetID()));
        return;
    }
    const qint32 kind = stream->GetKind();
    // The item refuses another type than its first, with its own line; the rest still runs.
    if (kind == I_TResource::TVideoStream || kind == I_TResource::TImageStream) item->SetType(quint8(kind));
    if (C_TProperty* type = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_TYPE, I_TProperty::TLong, 1, false)) {
        if (kind == I_TResource::TVideoStream) type->SetLong(0, TResourceTypeCode::kVideoStream, false);
        if (kind == I_TResource::TImageStream) type->SetLong(0, TResourceTypeCode::kBitmapStream, false);
    }
    P::WriteLong(item, kStreamStreamId, 1, 0, qint32(resource));
    // A size already on the item is kept: one sized 640 by 480 stays so when a 1280 by 720 stream
    // is bound, and only the id changes.
    if (item->FindProperty(kStreamSize)) return;
    if (C_TProperty* size = item->CreateProperty(kStreamSize, I_TProperty::TDouble, 2, false)) {
        size->SetDouble(0, float(stream->GetWidth()), false);
        size->SetDouble(1, float(stream->GetHeight()), false);
    }
}

C_OLKStream* C_OLKSpriteStream::GetStream() const
{
    const qint32 id = P::Long(GetItem(), kStreamStreamId, 0);
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    C_TResource* resource = resources && id ? resources->GetResource(quint32(id)) : nullptr;
    // Ids come from peers and files: the object is used only as the Stream it must be.
    return resource ? dynamic_cast<C_OLKStream*>(resource->GetObject()) : nullptr;
}

int C_OLKSpriteStream::GetStreamID() const
{
    return P::Long(GetItem(), kStreamStreamId, 0);
}

float C_OLKSpriteStream::GetWidth()
{
    // A stored 0 counts as no size. A stream bound while its width was still 0 therefore reports
    // its live width later, for example 640 once its device captures.
    const float stored = P::Float(GetItem(), kStreamSize, 0);
    if (stored != 0.0f) return stored;
    const C_OLKStream* stream = GetStream();
    return stream ? float(stream->GetWidth()) : 0.0f;
}

float C_OLKSpriteStream::GetHeight()
{
    const float stored = P::Float(GetItem(), kStreamSize, 1);
    if (stored != 0.0f) return stored;
    const C_OLKStream* stream = GetStream();
    return stream ? float(stream->GetHeight()) : 0.0f;
}

void C_OLKSpriteStream::SetAlpha(int alpha)
{
    C_TProperty* color = P::Obtain(GetItem(), kStreamColor, I_TProperty::TLong, 4);
    if (!color) return;
    // SetAlpha(128) leaves 255, 255, 255, 128, so an earlier tint is lost. The alpha is written as
    // given, without a clamp, at the index GetAlpha reads.
    for (qint32 i = 0; i < 3; ++i) color->SetLong(i, 255, false);
    color->SetLong(3, alpha, false);
}

int C_OLKSpriteStream::GetAlpha() const
{
    return P::Long(GetItem(), kStreamColor, 3);
}

void C_OLKSpriteStream::RegisterScriptClass()
{
    C_OLKSpriteStreamHybrid::RegisterScriptClass();
}
