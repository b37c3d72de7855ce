/*
 * Keeps a line's pen width, colour and ends in the properties of its item, so the object itself
 * holds no drawing state. The ends share one property of four numbers, x and y of the start at 0
 * and 1, those of the end at 2 and 3, and both point setters write through SetEnd.
 */
#include "c_olkstabiline.h"

#include "c_olkshapeproperty.h"
#include "c_olkstabilinehybrid.h"
#include "c_tproperty.h"
#include "tpropertyids.h"

namespace {
using P = C_OLKShapeProperty;
constexpr quint16 kStabilinePen = TPropertyId::PROPERTY_PEN_WIDTH;
constexpr quint16 kStabilineColor = I_TProperty::PROPERTY_COLOR;
constexpr quint16 kStabilineEnds = TPropertyId::PROPERTY_STABILINE_ENDS;
}  // namespace

C_OLKStabiline::C_OLKStabiline(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    C_TItem* item = GetItem();
    // Binding to an existing id must leave that item's type and properties as they are; only a
    // newly made item is set up below.
    if (id != 0 || !item) return;
    item->SetType(C_TItem::TypeStabiline);
    P::WriteLong(item, I_TProperty::PROPERTY_RESSOURCE_TYPE, 1, 0, TResourceTypeCode::kStabiline);
    // The scene object fills the origin size in when it is placed.
    item->CreateProperty(TPropertyId::PROPERTY_ORIGIN_SIZE, I_TProperty::TDouble, 2, false);
}

void C_OLKStabiline::SetPenWidth(float width)
{
    P::WriteFloat(GetItem(), kStabilinePen, 1, 0, width);
}

float C_OLKStabiline::GetPenWidth() const
{
    return P::Float(GetItem(), kStabilinePen, 0);
}

void C_OLKStabiline::SetColor(C_TColor color)
{
    P::WriteColor(GetItem(), kStabilineColor, color);
}

C_TColor C_OLKStabiline::GetColor() const
{
    return P::Color(GetItem(), kStabilineColor).value_or(C_TColor(255, 255, 255, 255));
}

void C_OLKStabiline::SetEnd(qint32 first, float x, float y)
{
    // SetEndPoint(30, 40) arrives with first = 2 and writes 30 at index 2 and 40 at index 3,
    // leaving the start alone.
    C_TProperty* ends = P::Obtain(GetItem(), kStabilineEnds, I_TProperty::TDouble, 4);
    if (!ends) return;
    ends->SetDouble(first, x, false);
    ends->SetDouble(first + 1, y, false);
}

void C_OLKStabiline::SetStartPoint(float x, float y)
{
    SetEnd(0, x, y);
}

float C_OLKStabiline::GetStartPointX() const
{
    return P::Float(GetItem(), kStabilineEnds, 0);
}

float C_OLKStabiline::GetStartPointY() const
{
    return P::Float(GetItem(), kStabilineEnds, 1);
}

void C_OLKStabiline::SetEndPoint(float x, float y)
{
    SetEnd(2, x, y);
}

float C_OLKStabiline::GetEndPointX() const
{
    return P::Float(GetItem(), kStabilineEnds, 2);
}

float C_OLKStabiline::GetEndPointY() const
{
    return P::Float(GetItem(), kStabilineEnds, 3);
}

void C_OLKStabiline::RegisterScriptClass()
{
    C_OLKStabilineHybrid::RegisterScriptClass();
}
