#pragma once
#include "c_titemsprite.h"

// The sprite of an annotation (strokes).
class C_TItemAnnotationSprite : public C_TItemSprite
{
public:
    int m_drawingState = 0;
    float m_penWidth = 0;
};
