#include "c_tmirelcache.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TMirelCache* g_mirelCache = nullptr;  // lives until the process ends
}

void C_TMirelCache::Create()
{
    if (!g_mirelCache) g_mirelCache = new C_TMirelCache();
}

C_TMirelCache* C_TMirelCache::GetInstance()
{
    return g_mirelCache;
}

void C_TMirelCache::Init()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TMirelCache::Init"));
}
