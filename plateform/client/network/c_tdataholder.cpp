#include "c_tdataholder.h"

#include "c_tclock.h"
#include "c_tcalltrace.h"
#include "tguithread.h"

namespace {
quint64 HolderNowMs()
{
    const qint64 now = C_TClock::MonotonicMs();
    return now > 0 ? quint64(now) : 0;
}
}

void C_TDataHolder::Create()
{
    C_TSingleton<C_TDataHolder>::Create();
}

C_TDataHolder* C_TDataHolder::GetInstance()
{
    return C_TSingleton<C_TDataHolder>::Get();
}

void C_TDataHolder::Destroy()
{
    C_TSingleton<C_TDataHolder>::Destroy();
}

C_TDataHolder::C_TDataHolder() : m_startTime(HolderNowMs()) {}

C_TDataHolder::~C_TDataHolder()
{
    // The controller's tests follow its shutdown order through the trace.
    TTRACE(QStringLiteral("C_TDataHolder::~C_TDataHolder"));
}

void C_TDataHolder::AddFrame()
{
    TASSERT_GUI_THREAD();
    const quint64 now = HolderNowMs();
    const quint64 elapsed = now > m_startTime ? now - m_startTime : 0;
    ++m_frameCount;
    // Two repaints in the millisecond of a new span: no time to divide by, the rate stands.
    if (elapsed > 0) m_frameRate = double(m_frameCount) * 1000.0 / double(elapsed);
    if (elapsed > 1000) {
        m_startTime = now;
        m_frameCount = 0;
    }
}
