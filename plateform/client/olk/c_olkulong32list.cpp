/*
 * Forwards each operation to the shared position templates for quint32; no method here checks a
 * position itself.
 */
#include "c_olkulong32list.h"

#include "tlistpositions.h"

quint32 C_OLKULong32List::GetAt(int position) const
{
    return ListPositions::Get<quint32>(*this, position);
}

void C_OLKULong32List::SetAt(int position, quint32 value)
{
    ListPositions::Set<quint32>(*this, position, value);
}

void C_OLKULong32List::InsertAt(int position, quint32 value)
{
    ListPositions::Insert<quint32>(*this, position, value);
}

void C_OLKULong32List::RemoveAt(int position)
{
    ListPositions::Remove<quint32>(*this, position);
}

// Counts from 0, where GetAt counts from 1: At(0) and GetAt(1) read the same element.
quint32 C_OLKULong32List::At(int index) const
{
    return ListPositions::At<quint32>(*this, index);
}

quint32 C_OLKULong32List::TakeFirst()
{
    return ListPositions::TakeFirst<quint32>(*this);
}

quint32 C_OLKULong32List::TakeLast()
{
    return ListPositions::TakeLast<quint32>(*this);
}
