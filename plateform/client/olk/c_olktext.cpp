/*
 * Gives scripts a text item's content and look, with the item's properties as the only store:
 * nothing is cached in this object. Setters write through the property helper, and getters read
 * back with a default when a property is absent. Two properties hold a pair of values each:
 * alignment keeps horizontal and vertical, the range keeps line count and first line. Script
 * alignment codes and line numbers differ from the stored ones, so a getter must undo exactly what
 * its setter did.
 */
#include "c_olktext.h"

#include "c_olkfont.h"
#include "c_olkshapeproperty.h"
#include "c_olktexthybrid.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "tpropertyids.h"

namespace {
using P = C_OLKShapeProperty;
// The text is kept as the item's resource value, the counterpart of the resource type the
// constructor writes.
constexpr quint16 kTextText = I_TProperty::PROPERTY_RESSOURCE_VALUE;
constexpr quint16 kTextFont = I_TProperty::PROPERTY_TEXT_FONT_NAME;
// Two longs: horizontal alignment at index 0, vertical at index 1.
constexpr quint16 kTextAlign = I_TProperty::PROPERTY_TEXT_ALIGN;
// Two longs: the number of lines at index 0, the first line, counted from 0, at index 1.
constexpr quint16 kTextRange = TPropertyId::PROPERTY_TEXT_RANGE;
constexpr quint16 kTextHighlight = TPropertyId::PROPERTY_HIGHLIGHT_COLOR;

// The script's alignment codes (OLKTextAlign...).
enum ScriptAlign : unsigned int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2, kAlignTop = 3, kAlignBottom = 4, kAlignJustify = 5 };

// What both colour getters answer when the item has no such colour.
const C_TColor kTextWhite(255, 255, 255, 255);
}  // namespace

// The base class has made or bound the item by the time the body runs. Only a new one (id 0) is
// turned into a text; a bound item keeps the type and properties it has.
C_OLKText::C_OLKText(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    C_TItem* item = GetItem();
    if (id != 0 || !item) return;
    item->SetType(C_TItem::TypeText);
    P::WriteLong(item, I_TProperty::PROPERTY_RESSOURCE_TYPE, 1, 0, TResourceTypeCode::kText);
}

void C_OLKText::SetText(QString text)
{
    P::WriteString(GetItem(), kTextText, text);
}

QString C_OLKText::GetText() const
{
    return P::String(GetItem(), kTextText, 0);
}

// Stores the font's resource name, not the pointer, so GetFont has to find the font again by that
// name.
void C_OLKText::SetFont(C_OLKFont* font)
{
    if (font) P::WriteString(GetItem(), kTextFont, font->GetResourceName());
}

C_OLKFont* C_OLKText::GetFont() const
{
    const C_TItem* item = GetItem();
    // An item that never had a font set is answered here, before any lookup.
    if (!item || !item->FindProperty(kTextFont)) return nullptr;
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    const QString name = P::String(item, kTextFont, 0);
    C_TResource* resource = resources && !name.isEmpty() ? resources->GetResourceByName(name) : nullptr;
    // Names come from peers and files: the object is used only as the Font it must be.
    return resource ? dynamic_cast<C_OLKFont*>(resource->GetObject()) : nullptr;
}

void C_OLKText::SetColor(const C_TColor& color)
{
    P::WriteColor(GetItem(), I_TProperty::PROPERTY_COLOR, color);
}

C_TColor C_OLKText::GetColor() const
{
    return P::Color(GetItem(), I_TProperty::PROPERTY_COLOR).value_or(kTextWhite);
}

void C_OLKText::SetHighlightColor(const C_TColor& color)
{
    P::WriteColor(GetItem(), kTextHighlight, color);
}

C_TColor C_OLKText::GetHighlightColor() const
{
    return P::Color(GetItem(), kTextHighlight).value_or(kTextWhite);
}

// Changes index 0 only, so the vertical setting stays. The property is asked for with two longs to
// have room for both. A code with no horizontal meaning, such as 3 (top), leaves the stored value
// alone.
void C_OLKText::SetHAlign(unsigned int code)
{
    C_TProperty* align = P::Obtain(GetItem(), kTextAlign, I_TProperty::TLong, 2);
    if (!align) return;
    switch (code) {
    case kAlignLeft: align->SetLong(0, TTextAlign::kLeft, false); break;
    case kAlignCenter: align->SetLong(0, TTextAlign::kCenter, false); break;
    case kAlignRight: align->SetLong(0, TTextAlign::kRight, false); break;
    case kAlignJustify: align->SetLong(0, TTextAlign::kJustify, false); break;
    default: break;
    }
}

// An absent or unknown stored value reads as left.
unsigned int C_OLKText::GetHAlign() const
{
    switch (P::Long(GetItem(), kTextAlign, 0)) {
    case TTextAlign::kCenter: return kAlignCenter;
    case TTextAlign::kRight: return kAlignRight;
    case TTextAlign::kJustify: return kAlignJustify;
    default: return kAlignLeft;
    }
}

// The counterpart at index 1. Script code 1 serves both directions, but here it is stored as
// kMiddle, not kCenter; 0, 2 and 5 are ignored.
void C_OLKText::SetVAlign(unsigned int code)
{
    C_TProperty* align = P::Obtain(GetItem(), kTextAlign, I_TProperty::TLong, 2);
    if (!align) return;
    switch (code) {
    case kAlignCenter: align->SetLong(1, TTextAlign::kMiddle, false); break;
    case kAlignTop: align->SetLong(1, TTextAlign::kTop, false); break;
    case kAlignBottom: align->SetLong(1, TTextAlign::kBottom, false); break;
    default: break;
    }
}

// An absent or unknown stored value reads as top.
unsigned int C_OLKText::GetVAlign() const
{
    switch (P::Long(GetItem(), kTextAlign, 1)) {
    case TTextAlign::kMiddle: return kAlignCenter;
    case TTextAlign::kBottom: return kAlignBottom;
    default: return kAlignTop;
    }
}

// Word wrap, underline, italic and bold work alike: one flag at index 0 of a property of its own,
// so setting one leaves the others alone.
void C_OLKText::SetWordWrap(bool on)
{
    P::WriteBool(GetItem(), I_TProperty::PROPERTY_TEXT_WORDWRAP, 0, on);
}

bool C_OLKText::GetWordWrap() const
{
    return P::Bool(GetItem(), I_TProperty::PROPERTY_TEXT_WORDWRAP, 0);
}

void C_OLKText::SetUnderline(bool on)
{
    P::WriteBool(GetItem(), I_TProperty::PROPERTY_TEXT_UNDERLINE, 0, on);
}

bool C_OLKText::GetUnderline() const
{
    return P::Bool(GetItem(), I_TProperty::PROPERTY_TEXT_UNDERLINE, 0);
}

void C_OLKText::SetItalic(bool on)
{
    P::WriteBool(GetItem(), I_TProperty::PROPERTY_TEXT_ITALIC, 0, on);
}

bool C_OLKText::GetItalic() const
{
    return P::Bool(GetItem(), I_TProperty::PROPERTY_TEXT_ITALIC, 0);
}

void C_OLKText::SetBold(bool on)
{
    P::WriteBool(GetItem(), I_TProperty::PROPERTY_TEXT_BOLD, 0, on);
}

bool C_OLKText::GetBold() const
{
    return P::Bool(GetItem(), I_TProperty::PROPERTY_TEXT_BOLD, 0);
}

void C_OLKText::SetNbLine(int count)
{
    P::WriteLong(GetItem(), kTextRange, 2, 0, count);
}

int C_OLKText::GetNbLine() const
{
    return P::Long(GetItem(), kTextRange, 0);
}

void C_OLKText::SetStartLine(int line)
{
    // Wraps as the integer conversion does: a start of INT_MIN is stored as INT_MAX.
    P::WriteLong(GetItem(), kTextRange, 2, 1, qint32(quint32(line) - 1u));
}

int C_OLKText::GetStartLine() const
{
    const C_TProperty* range = GetItem() ? GetItem()->FindProperty(kTextRange) : nullptr;
    qint32 stored = 0;
    return range && range->GetLong(1, stored) ? qint32(quint32(stored) + 1u) : 0;
}

// Two separate writes to the same property, the count first.
void C_OLKText::SetRange(int count, int line)
{
    SetNbLine(count);
    SetStartLine(line);
}

// The class scripts get is the hybrid, which adds the pointer methods to this one, so registration
// is left to it.
void C_OLKText::RegisterScriptClass()
{
    C_OLKTextHybrid::RegisterScriptClass();
}
