#pragma once

// Whether the item manager makes the package manager's system item, for a test that leaves
// it out to see the package refuse to start: InitSystemItems asks it when one is installed.
class I_TSystemItems
{
public:
    virtual ~I_TSystemItems() = default;
    // False: item 23 is left out.
    virtual bool MakesPackageItem() = 0;
};
