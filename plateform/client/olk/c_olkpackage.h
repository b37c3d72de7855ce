#pragma once
#include "slb_typeid.h"

// The script class "Package"; empty until the package classes are built. Lists of it
// ("PackageList") hold pointers only.
class C_OLKPackage
{
};
OLK_TYPE_NAME(C_OLKPackage, "class C_OLKPackage")
