#pragma once
#include "c_tinput.h"

// What tests set by hand in the input object: a pointer slot where no Qt event gives the case.
class C_TInputProbe
{
public:
    // Slot 0 to 8 of the input object that exists.
    static S_TPointerSlot& Slot(int index) { return *C_TInput::GetInstance()->GetPointer(index); }
};
