#include "c_tmirelcache.h"

#include "c_tplaceholderjournal.h"

void C_TMirelCache::Create()
{
    C_TSingleton<C_TMirelCache>::Create();
}

C_TMirelCache* C_TMirelCache::GetInstance()
{
    return C_TSingleton<C_TMirelCache>::Get();
}

void C_TMirelCache::Init()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TMirelCache::Init"));
}
