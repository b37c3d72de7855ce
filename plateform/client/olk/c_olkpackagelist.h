#pragma once
#include "c_olkelementtokens.h"
#include "c_olkpackage.h"
#include "slb_typeid.h"

#include <QList>

// The script class "PackageList": pointers to packages it does not own; clearing or destroying
// the list never deletes one. It keeps each element's liveness token, so that an element whose
// package is gone reads as null; the sizes and "contains" work on the stored pointers.
class C_OLKPackageList : public QList<C_OLKPackage*>
{
public:
    C_OLKPackageList() = default;
    C_OLKPackageList(const QList<C_OLKPackage*>& other);
    C_OLKPackageList(const C_OLKPackageList& other);
    C_OLKPackageList& operator=(const C_OLKPackageList& other);
    virtual ~C_OLKPackageList() = default;

    // Index syntax, positions from 1: outside the list or gone null, and no write.
    C_OLKPackage* GetAt(int position) const;
    void SetAt(int position, C_OLKPackage* value);

    // "at" (from 0), "takefirst", "takelast": null outside the list or gone.
    C_OLKPackage* At(int index) const;
    C_OLKPackage* TakeFirst();
    C_OLKPackage* TakeLast();
    // "append": one element, whose token the list keeps.
    void Append(C_OLKPackage* const& value);

private:
    C_OLKPackage* Living(C_OLKPackage* element) const;

    mutable C_OLKElementTokens m_tokens;  // noting a native element on its first read is no change
};
OLK_TYPE_NAME(C_OLKPackageList, "class C_OLKPackageList")
