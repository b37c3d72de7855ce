#pragma once

namespace OLK {
class InstanceBase;
class Manager;

// Makes instance records of one class; one implementation per class and policy.
class InstanceFactory
{
public:
    virtual InstanceBase* reference(Manager* manager, void* object) = 0;
    virtual InstanceBase* pointer(Manager* manager, void* object) = 0;
    virtual InstanceBase* constPointer(Manager* manager, const void* object) = 0;
    virtual InstanceBase* copy(Manager* manager, const void* object) = 0;
    virtual ~InstanceFactory() = default;
};
}  // namespace OLK
