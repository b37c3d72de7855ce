#include "c_trendererview2dm.h"

#include "c_tplaceholderjournal.h"

void C_TRendererView2DM::Create()
{
    C_TSingleton<C_TRendererView2DM>::Create();
}

C_TRendererView2DM* C_TRendererView2DM::GetInstance()
{
    return C_TSingleton<C_TRendererView2DM>::Get();
}

void C_TRendererView2DM::Delete()
{
    C_TSingleton<C_TRendererView2DM>::Destroy();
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
