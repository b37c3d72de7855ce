#include "c_tsave.h"

#include "c_tcalltrace.h"

C_TSave::~C_TSave()
{
    TSTANDIN(QStringLiteral("C_TSave::~C_TSave"));
}
