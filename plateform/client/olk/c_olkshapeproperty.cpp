/*
 * Lets shape classes keep their state in item properties without repeating the find, create and
 * null handling. The writers all go through Obtain, which makes a missing property, while the
 * readers only look one up and so never change the item.
 */
#include "c_olkshapeproperty.h"

#include "c_titem.h"
#include "c_tproperty.h"

// Type, count and local matter only on creation; an existing property is returned as it is,
// whatever its type or size.
C_TProperty* C_OLKShapeProperty::Obtain(C_TItem* item, quint16 id, qint32 type, quint16 count, bool local)
{
    if (!item) return nullptr;
    C_TProperty* property = item->FindProperty(id);
    return property ? property : item->CreateProperty(id, type, count, local);
}

qint32 C_OLKShapeProperty::Long(const C_TItem* item, quint16 id, qint32 index, qint32 fallback)
{
    const C_TProperty* property = item ? item->FindProperty(id) : nullptr;
    qint32 value = fallback;
    // The success flag decides, not the content of value, so a failed read gives the fallback even
    // if the call touched the variable. Float and Bool work the same way.
    return property && property->GetLong(index, value) ? value : fallback;
}

float C_OLKShapeProperty::Float(const C_TItem* item, quint16 id, qint32 index, float fallback)
{
    const C_TProperty* property = item ? item->FindProperty(id) : nullptr;
    float value = fallback;
    return property && property->GetDouble(index, value) ? value : fallback;
}

bool C_OLKShapeProperty::Bool(const C_TItem* item, quint16 id, qint32 index, bool fallback)
{
    const C_TProperty* property = item ? item->FindProperty(id) : nullptr;
    bool value = fallback;
    return property && property->GetBool(index, value) ? value : fallback;
}

QString C_OLKShapeProperty::String(const C_TItem* item, quint16 id, qint32 index)
{
    const C_TProperty* property = item ? item->FindProperty(id) : nullptr;
    QString value;
    return property && property->GetString(index, value) ? value : QString();
}

// The count sizes a property that has to be created, so it must cover the highest index the caller
// will use, not just this one.
void C_OLKShapeProperty::WriteLong(C_TItem* item, quint16 id, quint16 count, qint32 index, qint32 value)
{
    if (C_TProperty* property = Obtain(item, id, I_TProperty::TLong, count)) property->SetLong(index, value, false);
}

void C_OLKShapeProperty::WriteFloat(C_TItem* item, quint16 id, quint16 count, qint32 index, float value)
{
    if (C_TProperty* property = Obtain(item, id, I_TProperty::TDouble, count)) property->SetDouble(index, value, false);
}

void C_OLKShapeProperty::WriteBool(C_TItem* item, quint16 id, qint32 index, bool value)
{
    if (C_TProperty* property = Obtain(item, id, I_TProperty::TBool, 1)) property->SetBool(index, value, false);
}

void C_OLKShapeProperty::WriteString(C_TItem* item, quint16 id, const QString& text)
{
    if (C_TProperty* property = Obtain(item, id, I_TProperty::TString, 1)) property->SetString(0, text, false);
}

void C_OLKShapeProperty::WriteColor(C_TItem* item, quint16 id, const QColor& color)
{
    C_TProperty* property = Obtain(item, id, I_TProperty::TLong, 4);
    if (!property) return;
    // A refused element leaves the others to be tried.
    const qint32 components[] = {color.red(), color.green(), color.blue(), color.alpha()};
    for (qint32 i = 0; i < 4; ++i) property->SetLong(i, components[i], false);
}

// All or nothing: if three components can be read and the fourth cannot, the caller gets no colour
// rather than a partly filled one.
std::optional<C_TColor> C_OLKShapeProperty::Color(const C_TItem* item, quint16 id)
{
    const C_TProperty* property = item ? item->FindProperty(id) : nullptr;
    if (!property) return std::nullopt;
    qint32 components[4] = {};
    for (qint32 i = 0; i < 4; ++i)
        if (!property->GetLong(i, components[i])) return std::nullopt;
    // Out-of-range components (a peer's or a file's) get QColor's own handling.
    return C_TColor(components[0], components[1], components[2], components[3]);
}
