#pragma once
#include <QString>

// A script package as the controller sees it.
class I_TPackage
{
public:
    virtual ~I_TPackage() = default;
    virtual QString GetName() const = 0;
};
