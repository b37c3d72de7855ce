#pragma once
#include <QtGlobal>

// The renderer view's display. The body is a stand-in until the scene engine is built:
// never dirty unless a test says so.
class C_TRendererDisplay
{
public:
    Q_DISABLE_COPY(C_TRendererDisplay)
    C_TRendererDisplay() = default;
    ~C_TRendererDisplay();

    bool IsDirty() const { return m_dirty; }
    void Invalidate();

    // Set by tests.
    bool m_dirty = false;
};
