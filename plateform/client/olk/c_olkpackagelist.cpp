#include "c_olkpackagelist.h"

#include "tlistpositions.h"

C_OLKPackage* C_OLKPackageList::GetAt(int position) const
{
    return ListPositions::Get<C_OLKPackage*>(*this, position);
}

void C_OLKPackageList::SetAt(int position, C_OLKPackage* value)
{
    ListPositions::Set<C_OLKPackage*>(*this, position, value);
}

C_OLKPackage* C_OLKPackageList::At(int index) const
{
    return ListPositions::At<C_OLKPackage*>(*this, index);
}

C_OLKPackage* C_OLKPackageList::TakeFirst()
{
    return ListPositions::TakeFirst<C_OLKPackage*>(*this);
}

C_OLKPackage* C_OLKPackageList::TakeLast()
{
    return ListPositions::TakeLast<C_OLKPackage*>(*this);
}
