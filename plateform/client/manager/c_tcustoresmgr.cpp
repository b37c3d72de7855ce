#include "c_tcustoresmgr.h"

#include "c_tplaceholderjournal.h"

C_TCustoResMgr::~C_TCustoResMgr()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TCustoResMgr::~C_TCustoResMgr"));
}

void C_TCustoResMgr::Reload()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TCustoResMgr::Reload"));
}
