#pragma once
#include "c_olkelementtokens.h"
#include "c_olksynchobject.h"
#include "slb_typeid.h"

#include <QList>

// The script class "SynchObjectList": pointers to objects of every script class that it does
// not own; clearing or destroying the list never deletes one. Scripts get each element as a
// "SynchObject" value that keeps its own class. It keeps each element's liveness token: the
// items own their objects and take them along when they go, and such an element then reads as
// null, as does one whose item has left the table; the sizes work on the stored pointers.
class C_OLKSynchObjectHybridList : public QList<C_OLKSynchObject*>
{
public:
    C_OLKSynchObjectHybridList() = default;
    C_OLKSynchObjectHybridList(const QList<C_OLKSynchObject*>& other);
    C_OLKSynchObjectHybridList(const C_OLKSynchObjectHybridList& other);
    C_OLKSynchObjectHybridList& operator=(const C_OLKSynchObjectHybridList& other);
    virtual ~C_OLKSynchObjectHybridList() = default;

    // Index syntax, positions from 1: outside the list or gone null, and no write.
    C_OLKSynchObject* GetAt(int position) const;
    void SetAt(int position, C_OLKSynchObject* value);

    // "at" (from 0), "takefirst", "takelast": null outside the list or gone.
    C_OLKSynchObject* At(int index) const;
    C_OLKSynchObject* TakeFirst();
    C_OLKSynchObject* TakeLast();
    // "append": one element, whose token the list keeps.
    void Append(C_OLKSynchObject* const& value);

    // The script class, with the element reads that present each object as a "SynchObject".
    static void RegisterScriptClass();

private:
    C_OLKSynchObject* Living(C_OLKSynchObject* element) const;

    mutable C_OLKElementTokens m_tokens;  // noting a native element on its first read is no change
};
OLK_TYPE_NAME(C_OLKSynchObjectHybridList, "class C_OLKSynchObjectHybridList")
