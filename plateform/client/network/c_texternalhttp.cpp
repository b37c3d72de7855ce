#include "c_texternalhttp.h"

#include "c_tcalltrace.h"

C_TExternalHttp::~C_TExternalHttp()
{
    TSTANDIN(QStringLiteral("C_TExternalHttp::~C_TExternalHttp"));
}
