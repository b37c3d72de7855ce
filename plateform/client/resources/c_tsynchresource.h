#pragma once
#include "c_tsynchitem.h"

#include <QtGlobal>

// The synchronised form of a resource: a plain synchronised item that the resource
// messages and item lists carry, filled by reading a serialised resource. The resource
// manager makes new ones with kind 1 and value 1.
class C_TSynchResource : public C_TSynchItem
{
public:
    C_TSynchResource(qint32 kind, qint32 value);
    ~C_TSynchResource() override = default;

    qint32 GetKind() const { return m_kind; }
    qint32 GetValue() const { return m_value; }

private:
    qint32 m_kind;
    qint32 m_value;
};
