#pragma once
#include "c_titemsprite.h"

// The sprite of scene objects that show nothing (layers, the probes of the free-space
// search): it paints nothing but keeps an outline, so it can still be hit, and it exports its
// children.
class C_TItemDummySprite : public C_TItemSprite
{
public:
    C_TItemDummySprite();

    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;
    void DrawForExport(C_TExportPainter& painter) override;
};
