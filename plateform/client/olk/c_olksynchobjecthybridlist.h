#pragma once
#include "c_olksynchobjecthybrid.h"
#include "slb_typeid.h"

#include <QList>

// The script class "SynchObjectList": pointers to objects it does not own; clearing or destroying
// the list never deletes one.
class C_OLKSynchObjectHybridList : public QList<C_OLKSynchObjectHybrid*>
{
public:
    C_OLKSynchObjectHybridList() = default;
    C_OLKSynchObjectHybridList(const QList<C_OLKSynchObjectHybrid*>& other) : QList<C_OLKSynchObjectHybrid*>(other) {}
    virtual ~C_OLKSynchObjectHybridList() = default;

    // Index syntax, positions from 1: outside the list null, and no write.
    C_OLKSynchObjectHybrid* GetAt(int position) const;
    void SetAt(int position, C_OLKSynchObjectHybrid* value);

    // "at" (from 0), "takefirst", "takelast": null outside the list.
    C_OLKSynchObjectHybrid* At(int index) const;
    C_OLKSynchObjectHybrid* TakeFirst();
    C_OLKSynchObjectHybrid* TakeLast();
};
OLK_TYPE_NAME(C_OLKSynchObjectHybridList, "class C_OLKSynchObjectHybridList")
