#pragma once
#include "slb_object.h"

namespace OLK {
class ClassInfo;

// What ties one Lua userdata to a native object: how the object is held and the class that
// made the record. The userdata holds one pointer to it.
class InstanceBase
{
public:
    enum : int {
        kOwned = 0x20000,      // the record deletes the object (policies Default and NoCopy)
        kReference = 0x40000,  // made from a reference
        kPointer = 0x80000,    // made from a pointer
        kConst = 0x100000,     // only const operations accept the instance
    };

    InstanceBase(int flags, ClassInfo* classInfo);
    InstanceBase(const InstanceBase&) = delete;
    InstanceBase& operator=(const InstanceBase&) = delete;

    // The object as a modifiable pointer; null for a const record or without object.
    virtual void* getPtr() = 0;
    virtual const void* getConstPtr() = 0;
    virtual void* memoryRaw();
    // Deletes the object as the policy and the owned flag say, then releases the class.
    virtual ~InstanceBase();

    int getFlags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }
    ClassInfo* getClass() const { return m_class.get(); }

protected:
    int m_flags;
    ref_ptr<ClassInfo> m_class;
};
}  // namespace OLK
