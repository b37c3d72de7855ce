#pragma once
#include "c_olksynchobject.h"
#include "slb_typeid.h"

#include <QList>

// The script class "SynchObjectList": pointers to objects of every script class that it does
// not own; clearing or destroying the list never deletes one. Scripts get each element as a
// "SynchObject" value that keeps its own class.
class C_OLKSynchObjectHybridList : public QList<C_OLKSynchObject*>
{
public:
    C_OLKSynchObjectHybridList() = default;
    C_OLKSynchObjectHybridList(const QList<C_OLKSynchObject*>& other) : QList<C_OLKSynchObject*>(other) {}
    virtual ~C_OLKSynchObjectHybridList() = default;

    // Index syntax, positions from 1: outside the list null, and no write.
    C_OLKSynchObject* GetAt(int position) const;
    void SetAt(int position, C_OLKSynchObject* value);

    // "at" (from 0), "takefirst", "takelast": null outside the list.
    C_OLKSynchObject* At(int index) const;
    C_OLKSynchObject* TakeFirst();
    C_OLKSynchObject* TakeLast();

    // The script class, with the element reads that present each object as a "SynchObject".
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKSynchObjectHybridList, "class C_OLKSynchObjectHybridList")
