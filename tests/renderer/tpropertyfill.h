#pragma once
// Item properties made and filled for a test, stored silently as the item's own values (the
// item's creation, not a change).
#include "c_titem.h"
#include "c_tproperty.h"
#include "i_tproperty.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace TPropertyFill {
inline C_TProperty* Make(C_TItem* item, quint16 id, I_TProperty::Type type, int count)
{
    C_TProperty* p = item->CreateProperty(id, type, quint16(count), false);
    EXPECT_NE(p, nullptr) << id;
    return p;
}
inline C_TProperty* Longs(C_TItem* item, quint16 id, const QList<qint32>& values)
{
    C_TProperty* p = Make(item, id, I_TProperty::TLong, values.size());
    for (int i = 0; p && i < values.size(); ++i) p->SetLong(i, values[i], true);
    return p;
}
inline C_TProperty* Floats(C_TItem* item, quint16 id, const QList<float>& values)
{
    C_TProperty* p = Make(item, id, I_TProperty::TDouble, values.size());
    for (int i = 0; p && i < values.size(); ++i) p->SetDouble(i, values[i], true);
    return p;
}
// The item's property of that id, made when missing, holding the values from index 0.
inline C_TProperty* SetFloats(C_TItem* item, quint16 id, const QList<float>& values)
{
    C_TProperty* p = item->FindProperty(id);
    if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), false);
    EXPECT_NE(p, nullptr) << id;
    for (int i = 0; p && i < values.size(); ++i) p->SetDouble(i, values[i], true);
    return p;
}
inline C_TProperty* Texts(C_TItem* item, quint16 id, const QStringList& values)
{
    C_TProperty* p = Make(item, id, I_TProperty::TString, values.size());
    for (int i = 0; p && i < values.size(); ++i) p->SetString(i, values[i], true);
    return p;
}
}  // namespace TPropertyFill
