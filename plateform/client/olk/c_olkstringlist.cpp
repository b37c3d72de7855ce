/*
 * Gives scripts element access to the string list by passing each call, with the list itself, to
 * the ListPositions templates, so the handling of positions lies in one place.
 */
#include "c_olkstringlist.h"

#include "tlistpositions.h"

QString C_OLKStringList::GetAt(int position) const
{
    return ListPositions::Get<QString>(*this, position);
}

void C_OLKStringList::SetAt(int position, const QString& value)
{
    ListPositions::Set<QString>(*this, position, value);
}

QString C_OLKStringList::At(int index) const
{
    return ListPositions::At<QString>(*this, index);
}

QString C_OLKStringList::TakeFirst()
{
    return ListPositions::TakeFirst<QString>(*this);
}

QString C_OLKStringList::TakeLast()
{
    return ListPositions::TakeLast<QString>(*this);
}
