/*
 * Stores a record's flags and class and finds the start of its most derived object.
 */
#include "slb_instancebase.h"

#include "slb_classinfo.h"

OLK::InstanceBase::InstanceBase(int flags, ClassInfo* classInfo) : m_flags(flags), m_class(classInfo)
{
}

OLK::InstanceBase::~InstanceBase() = default;

void* OLK::InstanceBase::memoryRaw()
{
    return dynamic_cast<void*>(this);
}
