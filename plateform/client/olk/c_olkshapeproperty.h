#pragma once
#include "c_tcolor.h"
#include "i_tproperty.h"

#include <QString>
#include <optional>

class C_TItem;
class C_TProperty;

// The property reads and writes of the script shape classes, which keep all their state in
// their item. A write finds the property, creates it when absent (shared unless local; refused
// when this participant may not write the item) and writes through the item's change hook;
// a read answers the fallback when the property is absent or its element cannot be read (the
// property logs the latter). A null item reads the fallback and writes nothing.
class C_OLKShapeProperty
{
public:
    // The property of that id, created with that type and element count when absent; null
    // when refused.
    static C_TProperty* Obtain(C_TItem* item, quint16 id, qint32 type, quint16 count, bool local = false);

    static qint32 Long(const C_TItem* item, quint16 id, qint32 index, qint32 fallback = 0);
    static float Float(const C_TItem* item, quint16 id, qint32 index, float fallback = 0.0f);
    static bool Bool(const C_TItem* item, quint16 id, qint32 index, bool fallback = false);
    static QString String(const C_TItem* item, quint16 id, qint32 index);

    static void WriteLong(C_TItem* item, quint16 id, quint16 count, qint32 index, qint32 value);
    static void WriteFloat(C_TItem* item, quint16 id, quint16 count, qint32 index, float value);
    static void WriteBool(C_TItem* item, quint16 id, qint32 index, bool value);
    static void WriteString(C_TItem* item, quint16 id, const QString& text);

    // Four integer elements red, green, blue, alpha, written one at a time.
    static void WriteColor(C_TItem* item, quint16 id, const QColor& color);
    // The colour of the four elements; none when the property is absent or an element cannot
    // be read.
    static std::optional<C_TColor> Color(const C_TItem* item, quint16 id);
};
