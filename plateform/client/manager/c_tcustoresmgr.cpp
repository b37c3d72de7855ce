#include "c_tcustoresmgr.h"

#include "c_tcalltrace.h"

C_TCustoResMgr::~C_TCustoResMgr()
{
    TSTANDIN(QStringLiteral("C_TCustoResMgr::~C_TCustoResMgr"));
}

void C_TCustoResMgr::Reload()
{
    TSTANDIN(QStringLiteral("C_TCustoResMgr::Reload"));
}
