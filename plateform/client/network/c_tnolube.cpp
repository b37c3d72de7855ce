#include "c_tnolube.h"

namespace {
C_TNoluBE* g_backEnd = nullptr;
}

C_TNoluBE* C_TNoluBE::Create()
{
    if (!g_backEnd) g_backEnd = new C_TNoluBE();
    return g_backEnd;
}

C_TNoluBE* C_TNoluBE::Get()
{
    return g_backEnd;
}

int C_TNoluBE::LogInfo(const QString& key, const QString& value, bool async)
{
    m_logged.append({key, value.left(255), async});
    if (m_hook) m_hook();
    return 0;
}
