/*
 * Keeps a spline's pen width and colour in the properties of its item, so the object holds no copy
 * of them. The constructor creates both on a new item, and the pen setter counts on that, since it
 * only looks its property up.
 */
#include "c_olkspline.h"

#include "c_olkshapeproperty.h"
#include "c_olksplinehybrid.h"
#include "c_tproperty.h"
#include "tpropertyids.h"

namespace {
using P = C_OLKShapeProperty;
constexpr quint16 kSplinePen = TPropertyId::PROPERTY_PEN_WIDTH;
constexpr quint16 kSplineColor = I_TProperty::PROPERTY_COLOR;
}  // namespace

C_OLKSpline::C_OLKSpline(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    C_TItem* item = GetItem();
    // Only a new item, id 0, gets the type and properties; an existing one is left as it is.
    if (id != 0 || !item) return;
    item->SetType(C_TItem::TypeSpline);
    // The colour takes four entries, the pen width one.
    item->CreateProperty(kSplineColor, I_TProperty::TLong, 4, false);
    item->CreateProperty(kSplinePen, I_TProperty::TLong, 1, false);
}

void C_OLKSpline::SetPenWidth(int width)
{
    if (C_TProperty* pen = GetItem() ? GetItem()->FindProperty(kSplinePen) : nullptr) pen->SetLong(0, width, false);
}

int C_OLKSpline::GetPenWidth() const
{
    return P::Long(GetItem(), kSplinePen, 0);
}

void C_OLKSpline::SetColor(C_TColor color)
{
    P::WriteColor(GetItem(), kSplineColor, color);
}

std::optional<C_TColor> C_OLKSpline::GetColor() const
{
    return P::Color(GetItem(), kSplineColor);
}

void C_OLKSpline::AddPoint(float, float, float)
{
}

int C_OLKSpline::GetNbPoint() const
{
    return 0;
}

QPointF C_OLKSpline::GetPointIndex(int) const
{
    return QPointF(0, 0);
}

void C_OLKSpline::StartDraw()
{
}

void C_OLKSpline::EndDraw()
{
}

void C_OLKSpline::RegisterScriptClass()
{
    C_OLKSplineHybrid::RegisterScriptClass();
}
