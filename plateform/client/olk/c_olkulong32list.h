#pragma once
#include "slb_typeid.h"

#include <QList>

// The script class "ULong32List": the list itself, no data of its own.
class C_OLKULong32List : public QList<quint32>
{
public:
    C_OLKULong32List() = default;
    C_OLKULong32List(const QList<quint32>& other) : QList<quint32>(other) {}
    virtual ~C_OLKULong32List() = default;

    // Positions from 1; outside 1 to size: 0 on reads, no change otherwise. InsertAt cannot
    // append (size + 1 is outside too).
    quint32 GetAt(int position) const;
    void SetAt(int position, quint32 value);
    void InsertAt(int position, quint32 value);
    void RemoveAt(int position);

    // "at" (from 0), "takefirst", "takelast": 0 outside the list.
    quint32 At(int index) const;
    quint32 TakeFirst();
    quint32 TakeLast();
};
OLK_TYPE_NAME(C_OLKULong32List, "class C_OLKULong32List")
