#include "c_olksynchobjecthybridlist.h"

#include "tlistpositions.h"

C_OLKSynchObjectHybrid* C_OLKSynchObjectHybridList::GetAt(int position) const
{
    return ListPositions::Get<C_OLKSynchObjectHybrid*>(*this, position);
}

void C_OLKSynchObjectHybridList::SetAt(int position, C_OLKSynchObjectHybrid* value)
{
    ListPositions::Set<C_OLKSynchObjectHybrid*>(*this, position, value);
}

C_OLKSynchObjectHybrid* C_OLKSynchObjectHybridList::At(int index) const
{
    return ListPositions::At<C_OLKSynchObjectHybrid*>(*this, index);
}

C_OLKSynchObjectHybrid* C_OLKSynchObjectHybridList::TakeFirst()
{
    return ListPositions::TakeFirst<C_OLKSynchObjectHybrid*>(*this);
}

C_OLKSynchObjectHybrid* C_OLKSynchObjectHybridList::TakeLast()
{
    return ListPositions::TakeLast<C_OLKSynchObjectHybrid*>(*this);
}
