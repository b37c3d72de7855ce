#pragma once
#include "c_titemsprite.h"

// The sprite of a stabiline or link line.
class C_TItemLineSprite : public C_TItemSprite
{
public:
    float m_width = 0;
    bool m_switch1 = false;  // property 92
    bool m_switch2 = false;  // property 94
    float m_value = 0;       // property 95
};
