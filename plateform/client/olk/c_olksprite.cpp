/*
 * Puts a sprite's script operations into effect as reads and writes of its item's properties and
 * flags. Bitmaps are stored as resource ids, not pointers: setters write the id, and getters go
 * through BitmapOf, which finds the resource and checks that its object is a Bitmap. A getter can
 * therefore give null while an id is stored. Most work passes through the C_OLKShapeProperty
 * helpers, and the code that calls the item directly tests it for null first.
 */
#include "c_olksprite.h"

#include "c_olkbitmap.h"
#include "c_olkshapeproperty.h"
#include "c_olkspritehybrid.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_tresource.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanager.h"
#include "c_tsceneobject.h"
#include "slb_hybridbase.h"
#include "tlog.h"
#include "tluacallstack.h"
#include "tpropertyids.h"

namespace {
using P = C_OLKShapeProperty;
// Layout of the entries: the list holds one resource id per bitmap; the index is a single number;
// the size is width at 0 and height at 1; the colour has its alpha at 3, after three other
// components; the magnet steps are X at 0 and Y at 1.
constexpr quint16 kSpriteList = I_TProperty::PROPERTY_RESSOURCE_VALUE;
constexpr quint16 kSpriteIndex = I_TProperty::PROPERTY_RESSOURCE_INDEX;
constexpr quint16 kSpriteSize = I_TProperty::PROPERTY_SIZE_VALUE;
constexpr quint16 kSpriteColor = I_TProperty::PROPERTY_COLOR;
constexpr quint16 kSpriteMagnet = TPropertyId::PROPERTY_MAGNET_STEPS;

C_TResource* SpriteResource(qint32 id)
{
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    // Id 0 means no resource. The test is for zero, not for a positive value, because properties
    // hold signed numbers: id 0x80000001 is stored as -2147483647 and the cast brings it back.
    return resources && id ? resources->GetResource(quint32(id)) : nullptr;
}
}  // namespace

C_OLKSprite::C_OLKSprite(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    C_TItem* item = GetItem();
    // An existing item keeps its own type, properties and flags; the defaults below are for a new
    // one only.
    if (id != 0 || !item) return;
    item->SetType(C_TItem::TypeSprite);
    P::WriteLong(item, I_TProperty::PROPERTY_RESSOURCE_TYPE, 1, 0, TResourceTypeCode::kBitmap);
    item->SetFlag(C_TItem::FLAG_RELEASE_ON_TOP, true);
}

C_OLKBitmap* C_OLKSprite::BitmapOf(qint32 resourceId)
{
    C_TResource* resource = SpriteResource(resourceId);
    // Ids come from peers and files: the object is used only as the Bitmap it must be.
    return resource ? dynamic_cast<C_OLKBitmap*>(resource->GetObject()) : nullptr;
}

QString C_OLKSprite::ErrorTail()
{
    OLK::HybridBase* hybrid = GetHybridBase();
    // Without a script state there is no call stack to print, and the text ends after the colon.
    lua_State* L = hybrid ? hybrid->getLuaState() : nullptr;
    return QString::number(GetID()) + QStringLiteral(" class ") + GetClass() + QStringLiteral(" : ") +
           (L ? LuaCallStackText(L) : QString());
}

float C_OLKSprite::GetWidth()
{
    // Width and height fall back separately: a stored size of 0 by 50 with a bitmap of 100 by 80
    // gives width 100 here and height 50 in GetHeight.
    const float stored = P::Float(GetItem(), kSpriteSize, 0);
    if (stored != 0.0f) return stored;
    const C_OLKBitmap* bitmap = GetBitmap();
    return bitmap ? float(bitmap->GetWidth()) : 0.0f;
}

float C_OLKSprite::GetHeight()
{
    const float stored = P::Float(GetItem(), kSpriteSize, 1);
    if (stored != 0.0f) return stored;
    const C_OLKBitmap* bitmap = GetBitmap();
    return bitmap ? float(bitmap->GetHeight()) : 0.0f;
}

bool C_OLKSprite::IsInPrivateZone()
{
    C_TSceneObject* scene = GetItem() ? GetItem()->GetSceneObject() : nullptr;
    // The object shows its private face to this client.
    return scene && scene->GetZone();
}

void C_OLKSprite::SetAlpha(int alpha)
{
    C_TItem* item = GetItem();
    if (!item) return;
    C_TProperty* color = item->FindProperty(kSpriteColor);
    // A sprite without a colour first gets 255 in the other three components, so SetAlpha(128)
    // gives 255, 255, 255, 128. An existing colour keeps those three. The alpha is written as
    // given, with no limit applied here.
    if (!color) {
        color = item->CreateProperty(kSpriteColor, I_TProperty::TLong, 4, false);
        if (!color) return;
        for (qint32 i = 0; i < 3; ++i) color->SetLong(i, 255, false);
    }
    color->SetLong(3, alpha, false);
}

int C_OLKSprite::GetAlpha()
{
    return P::Long(GetItem(), kSpriteColor, 3);
}

void C_OLKSprite::SetRender3DIso(bool on)
{
    SetFlag(C_TItem::FLAG_3D_ISO, on);
    // Clears the flag the constructor sets on new sprites. Turning the isometric view off does not
    // set it again.
    if (on) SetFlag(C_TItem::FLAG_RELEASE_ON_TOP, false);
}

bool C_OLKSprite::GetRender3DIso()
{
    return GetFlag(C_TItem::FLAG_3D_ISO);
}

void C_OLKSprite::SetScaleAnnotation(bool on)
{
    // The flag says the opposite of the argument, so an item without it scales its annotations.
    SetFlag(C_TItem::FLAG_NO_SCALE_CHILDREN, !on);
}

bool C_OLKSprite::GetScaleAnnotation()
{
    return !GetFlag(C_TItem::FLAG_NO_SCALE_CHILDREN);
}

void C_OLKSprite::SetBitmap(C_OLKBitmap* bitmap)
{
    C_TItem* item = GetItem();
    if (!item) return;
    if (!bitmap) {
        TLOG_ERROR(QStringLiteral("C_OLKSprite::SetBitmapID() bitmap NULL item ") + ErrorTail());
        return;
    }
    const quint32 id = bitmap->GetID();
    // Id 0 stands for no resource and could not be found again by BitmapOf, so it is refused and
    // the item keeps its bitmap.
    if (id == 0) {
        // The path is only for the log; a bitmap without a local file resource leaves it empty.
        const auto* file = dynamic_cast<const C_TResourceLocalFile*>(bitmap->GetResource());
        TLOG_ERROR(QStringLiteral("C_OLKSprite::SetBitmap() bitmap ") + (file ? file->GetPath() : QString()) +
                   QStringLiteral(" res id 0 for item ") + ErrorTail());
        return;
    }
    P::WriteLong(item, kSpriteList, 1, 0, qint32(id));
    // The size is taken from a bitmap only while the item has no size property. After a first
    // bitmap of 100 by 80, setting one of 200 by 200 leaves the stored size at 100 by 80.
    if (item->FindProperty(kSpriteSize)) return;
    if (C_TProperty* size = item->CreateProperty(kSpriteSize, I_TProperty::TDouble, 2, false)) {
        size->SetDouble(0, float(bitmap->GetWidth()), false);
        size->SetDouble(1, float(bitmap->GetHeight()), false);
    }
}

C_OLKBitmap* C_OLKSprite::GetBitmap()
{
    // Reads entry 0 of the list; the current index plays no part here.
    return BitmapOf(P::Long(GetItem(), kSpriteList, 0));
}

void C_OLKSprite::SetMagnetStepX(int step)
{
    // X and Y share one property of two entries, so whichever is set first obtains it for both.
    // The last argument is the one WriteIndex calls local.
    if (C_TProperty* steps = P::Obtain(GetItem(), kSpriteMagnet, I_TProperty::TLong, 2, true)) steps->SetLong(0, step, false);
}

int C_OLKSprite::GetMagnetStepX()
{
    return P::Long(GetItem(), kSpriteMagnet, 0);
}

void C_OLKSprite::SetMagnetStepY(int step)
{
    if (C_TProperty* steps = P::Obtain(GetItem(), kSpriteMagnet, I_TProperty::TLong, 2, true)) steps->SetLong(1, step, false);
}

int C_OLKSprite::GetMagnetStepY()
{
    return P::Long(GetItem(), kSpriteMagnet, 1);
}

void C_OLKSprite::SetBitmapID(int id)
{
    C_TItem* item = GetItem();
    if (!item) return;
    if (id == 0) {
        TLOG_ERROR(QStringLiteral("C_OLKSprite::SetBitmapID() bitmap id 0 item ") + ErrorTail());
        return;
    }
    // Unlike SetBitmap, this neither checks that the resource exists nor stores a size, so an id
    // can be set before its resource is there.
    P::WriteLong(item, kSpriteList, 1, 0, id);
}

int C_OLKSprite::GetBitmapID()
{
    const qint32 id = P::Long(GetItem(), kSpriteList, 0);
    // Gives the id only while its resource can be found: a stored 12 without a resource 12 reads
    // as 0.
    return SpriteResource(id) ? id : 0;
}

void C_OLKSprite::WriteBitmapId(quint16 property, const C_OLKBitmap* bitmap)
{
    // A null bitmap leaves the property as it was. A bitmap with id 0 is written as 0, which
    // BitmapOf reads as none.
    if (bitmap) P::WriteLong(GetItem(), property, 1, 0, qint32(bitmap->GetID()));
}

void C_OLKSprite::SetHighlightBitmap(C_OLKBitmap* bitmap)
{
    WriteBitmapId(I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE, bitmap);
}

C_OLKBitmap* C_OLKSprite::GetHighlightBitmap()
{
    return BitmapOf(P::Long(GetItem(), I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE, 0));
}

int C_OLKSprite::AddBitmap(C_OLKBitmap* bitmap)
{
    C_TItem* item = GetItem();
    if (!bitmap || !item) return 0;
    C_TProperty* list = item->FindProperty(kSpriteList);
    qint32 index = 0;
    if (!list) {
        // The list is created with its one entry, so a first bitmap that succeeds returns index 0,
        // the same value as a refusal.
        list = item->CreateProperty(kSpriteList, I_TProperty::TLong, 1, false);
        if (!list) return 0;
    } else {
        // A list this participant may not write is not grown here either; nor past its size.
        if (!item->CanWrite() || list->GetType() != I_TProperty::TLong || list->GetSize() == 0xFFFF) return 0;
        // The old length is the new entry's index: a list of 3 grows to 4 and the id goes in at 3.
        // The size test above keeps index + 1 within quint16, so the longest list has 65535
        // entries.
        index = list->GetSize();
        list->Resize(quint16(index + 1));
        // The new length travels even when the entry's value does not change.
        item->MarkPropertyChanged(kSpriteList);
    }
    list->SetLong(index, qint32(bitmap->GetID()), false);
    return index;
}

int C_OLKSprite::GetBitmapCount()
{
    const C_TProperty* list = GetItem() ? GetItem()->FindProperty(kSpriteList) : nullptr;
    // A property of another type counts as an empty list, as its entries are not ids.
    return list && list->GetType() == I_TProperty::TLong ? list->GetSize() : 0;
}

C_OLKBitmap* C_OLKSprite::GetBitmapAt(int index)
{
    const C_TProperty* list = GetItem() ? GetItem()->FindProperty(kSpriteList) : nullptr;
    qint32 id = 0;
    // GetLong tells by its result whether it read an entry; if not, the answer is null and the 0
    // in id is not used.
    return list && list->GetLong(index, id) ? BitmapOf(id) : nullptr;
}

void C_OLKSprite::WriteIndex(int index, bool local)
{
    // Both setters write the same property and differ only in what they pass to Obtain. The index
    // is not compared with the length of the list.
    if (C_TProperty* current = P::Obtain(GetItem(), kSpriteIndex, I_TProperty::TLong, 1, local)) current->SetLong(0, index, false);
}

void C_OLKSprite::SetCurrentLocalBitmapIndex(int index)
{
    WriteIndex(index, true);
}

void C_OLKSprite::SetCurrentBitmapIndex(int index)
{
    WriteIndex(index, false);
}

int C_OLKSprite::GetCurrentBitmapIndex()
{
    return P::Long(GetItem(), kSpriteIndex, 0);
}

void C_OLKSprite::SetLocalOverwriteBitmap(C_OLKBitmap* bitmap)
{
    WriteBitmapId(I_TProperty::PROPERTY_RESSOURCE_PRIVATE_VALUE, bitmap);
}

C_OLKBitmap* C_OLKSprite::GetLocalOverwriteBitmap()
{
    return BitmapOf(P::Long(GetItem(), I_TProperty::PROPERTY_RESSOURCE_PRIVATE_VALUE, 0));
}

void C_OLKSprite::AutoReplace(float, float)
{
    C_TItem* item = GetItem();
    // The two coordinates are ignored, and an item that already has a scene object is left alone,
    // so repeated calls do not replace it.
    if (item && !item->GetSceneObject()) item->CreateSceneObject(true, false);
}

void C_OLKSprite::RegisterScriptClass()
{
    C_OLKSpriteHybrid::RegisterScriptClass();
}
