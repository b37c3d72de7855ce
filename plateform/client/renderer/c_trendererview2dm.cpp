#include "c_trendererview2dm.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TRendererView2DM* g_view = nullptr;
}

void C_TRendererView2DM::Create()
{
    if (!g_view) g_view = new C_TRendererView2DM();
}

C_TRendererView2DM* C_TRendererView2DM::GetInstance()
{
    return g_view;
}

void C_TRendererView2DM::Delete()
{
    C_TRendererView2DM* view = g_view;
    g_view = nullptr;
    delete view;
}

// Recorded before the display's own destruction.
C_TRendererView2DM::~C_TRendererView2DM()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRendererView2DM::~C_TRendererView2DM"));
}

void C_TRendererView2DM::Init()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRendererView2DM::Init"));
}

void C_TRendererView2DM::Update(int stepMs)
{
    ++m_updateCount;
    m_lastStepMs = stepMs;
}
