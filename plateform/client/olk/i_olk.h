#pragma once

// The common base of script objects: a virtual destructor, so that the kit's collection of
// a script-owned object destroys it whole.
class I_OLK
{
public:
    virtual ~I_OLK() = default;
};
