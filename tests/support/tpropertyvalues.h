#pragma once
// An item property's elements read back in one list, for comparing with what a case expects.
#include "c_titem.h"
#include "c_tproperty.h"

#include <QList>

namespace TestPropertyValues {
// Every element of the float property; empty without the property (or without the item).
inline QList<float> FloatsOf(const C_TItem* item, quint16 id)
{
    QList<float> out;
    const C_TProperty* p = item ? item->FindProperty(id) : nullptr;
    for (int i = 0; p && i < p->GetSize(); ++i) {
        float v = 0;
        p->GetDouble(i, v);
        out << v;
    }
    return out;
}

// Every element of the integer property; empty without the property (or without the item).
inline QList<qint32> LongsOf(const C_TItem* item, quint16 id)
{
    QList<qint32> out;
    const C_TProperty* p = item ? item->FindProperty(id) : nullptr;
    for (int i = 0; p && i < p->GetSize(); ++i) {
        qint32 v = 0;
        p->GetLong(i, v);
        out << v;
    }
    return out;
}
}  // namespace TestPropertyValues
