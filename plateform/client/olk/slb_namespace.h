#pragma once
#include "slb_table.h"

namespace OLK {
class Namespace;
}
OLK_TYPE_NAME(OLK::Namespace, "class OLK::Namespace")

namespace OLK {
// A name table whose names are "::" paths ("Sys::Debug" lands in a sub-table "Sys").
class Namespace : public Table
{
public:
    Namespace() : Table("::", true) {}

    TypeID typeId() const override;
    Object* castTo(const TypeID& type) override;
};
}  // namespace OLK
