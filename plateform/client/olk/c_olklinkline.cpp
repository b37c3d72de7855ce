/*
 * Keeps what a link line shows as properties of its item, read and written through the shape
 * property helpers, so the class adds no fields of its own. The constructor marks a new item as a
 * link line, and the setters and getters then work on whatever item the object has at the time of
 * the call. The anchor is stored as an item id and turned back into a script object on reading.
 * Release depends on it: an unanchored, writable line is deleted as an item, any other is released
 * like a plain object.
 */
#include "c_olklinkline.h"

#include "c_olklinklinehybrid.h"
#include "c_olkshapeproperty.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "tpropertyids.h"

namespace {
using P = C_OLKShapeProperty;
constexpr quint16 kLinePen = TPropertyId::PROPERTY_PEN_WIDTH;
constexpr quint16 kLineColor = I_TProperty::PROPERTY_COLOR;
constexpr quint16 kLineAnchor = TPropertyId::PROPERTY_LINK_TARGET;
constexpr quint16 kLineStartArrow = TPropertyId::PROPERTY_LINK_START_ARROW;
constexpr quint16 kLineEndArrow = TPropertyId::PROPERTY_LINK_END_ARROW;
constexpr quint16 kLineArrowLength = TPropertyId::PROPERTY_LINK_ARROW_SIZE;

C_TItemManager* LineItems()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}
}  // namespace

C_OLKLinkLine::C_OLKLinkLine(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    C_TItem* item = GetItem();
    // Binding to an existing item must not rewrite its type or resource type, so only id 0 goes
    // on.
    if (id != 0 || !item) return;
    item->SetType(C_TItem::TypeLinkline);
    P::WriteLong(item, I_TProperty::PROPERTY_RESSOURCE_TYPE, 1, 0, TResourceTypeCode::kLinkline);
}

void C_OLKLinkLine::Release()
{
    // The item and manager are fetched up front because the test below needs both. Its GetAnchor
    // call can have a side effect: it makes the anchor's script object if there is none yet.
    C_TItem* item = GetItem();
    C_TItemManager* items = LineItems();
    // Another participant's line is released as any object: deleting it would delete it on
    // every machine.
    if (GetAnchor() || !item || !items || !item->CanWrite()) {
        C_OLKSynchObject::Release();
        return;
    }
    // The item deletes this object with the pending deletions: nothing of it is read after.
    items->DeleteItem(item->GetID());
}

void C_OLKLinkLine::SetPenWidth(float width)
{
    P::WriteFloat(GetItem(), kLinePen, 1, 0, width);
}

float C_OLKLinkLine::GetPenWidth() const
{
    return P::Float(GetItem(), kLinePen, 0);
}

void C_OLKLinkLine::SetColor(const C_TColor& color)
{
    P::WriteColor(GetItem(), kLineColor, color);
}

C_TColor C_OLKLinkLine::GetColor() const
{
    return P::Color(GetItem(), kLineColor).value_or(C_TColor(255, 255, 255, 255));
}

void C_OLKLinkLine::SetStartArrow(bool on)
{
    P::WriteBool(GetItem(), kLineStartArrow, 0, on);
}

bool C_OLKLinkLine::GetStartArrow() const
{
    return P::Bool(GetItem(), kLineStartArrow, 0);
}

void C_OLKLinkLine::SetEndArrow(bool on)
{
    P::WriteBool(GetItem(), kLineEndArrow, 0, on);
}

bool C_OLKLinkLine::GetEndArrow() const
{
    return P::Bool(GetItem(), kLineEndArrow, 0);
}

void C_OLKLinkLine::SetArrowLength(int length)
{
    P::WriteLong(GetItem(), kLineArrowLength, 1, 0, length);
}

int C_OLKLinkLine::GetArrowLength() const
{
    return P::Long(GetItem(), kLineArrowLength, 0);
}

void C_OLKLinkLine::SetAnchor(C_OLKSynchObject* anchor)
{
    // An object that has lost its item clears the anchor just as null does, since both store 0.
    const C_TItem* target = anchor ? anchor->GetItem() : nullptr;
    P::WriteLong(GetItem(), kLineAnchor, 1, 0, target ? qint32(target->GetID()) : 0);
}

C_OLKSynchObject* C_OLKLinkLine::GetAnchor()
{
    const C_TItem* item = GetItem();
    C_TItemManager* items = LineItems();
    // A line that never got an anchor property returns here, without a lookup in the manager.
    if (!item || !items || !item->FindProperty(kLineAnchor)) return nullptr;
    // The manager logs an id that names no item.
    C_TItem* anchor = items->GetItem(P::Long(item, kLineAnchor, 0));
    return anchor ? anchor->GetSynchObject(true) : nullptr;
}

void C_OLKLinkLine::RegisterScriptClass()
{
    C_OLKLinkLineHybrid::RegisterScriptClass();
}
