#pragma once
#include <QtGlobal>

// The renderer view's display. The body is a stand-in until the scene engine is built: in
// the program it is never dirty.
class C_TRendererDisplay
{
public:
    Q_DISABLE_COPY(C_TRendererDisplay)
    C_TRendererDisplay() = default;
    ~C_TRendererDisplay();

    // Not traced: the update step asks it.
    bool IsDirty() const;
    void Invalidate();
};
