#pragma once
#include "c_olkpackage.h"
#include "slb_typeid.h"

#include <QList>

// The script class "PackageList": pointers to packages it does not own; clearing or destroying
// the list never deletes one.
class C_OLKPackageList : public QList<C_OLKPackage*>
{
public:
    C_OLKPackageList() = default;
    C_OLKPackageList(const QList<C_OLKPackage*>& other) : QList<C_OLKPackage*>(other) {}
    virtual ~C_OLKPackageList() = default;

    // Index syntax, positions from 1: outside the list null, and no write.
    C_OLKPackage* GetAt(int position) const;
    void SetAt(int position, C_OLKPackage* value);

    // "at" (from 0), "takefirst", "takelast": null outside the list.
    C_OLKPackage* At(int index) const;
    C_OLKPackage* TakeFirst();
    C_OLKPackage* TakeLast();
};
OLK_TYPE_NAME(C_OLKPackageList, "class C_OLKPackageList")
