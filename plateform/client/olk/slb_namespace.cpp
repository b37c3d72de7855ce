/*
 * Gives Namespace its own type identity; casts it does not match go to Table.
 */
#include "slb_namespace.h"

OLK::TypeID OLK::Namespace::typeId() const
{
    return TypeID::of<Namespace>();
}

OLK::Object* OLK::Namespace::castTo(const TypeID& type)
{
    return type == TypeID::of<Namespace>() ? this : Table::castTo(type);
}
