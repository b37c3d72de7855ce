#pragma once
#include "slb_typeid.h"

namespace OLK {
class ClassInfo;
class Manager;
class Object;

// What OLK::Class configures: a class description of the Manager, which outlives it.
class ClassBase
{
public:
    ClassBase(const ClassBase&) = delete;
    ClassBase& operator=(const ClassBase&) = delete;

    ClassInfo* getClassInfo() const { return m_class; }
    // Stores the member under the name, a "::" path creating sub-tables; an existing member
    // of that name is replaced.
    ClassBase& set(const char* name, Object* member);

protected:
    explicit ClassBase(const TypeID& type);
    ~ClassBase() = default;

    Manager* m_manager;
    ClassInfo* m_class;
};
}  // namespace OLK
