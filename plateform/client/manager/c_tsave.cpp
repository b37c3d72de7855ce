#include "c_tsave.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

C_TSave::~C_TSave()
{
    TSTANDIN(QStringLiteral("C_TSave::~C_TSave"));
}

QString C_TSave::GetFolder() const
{
    TSTANDIN(QStringLiteral("C_TSave::GetFolder"));
    return C_TArmedAnswers::Answer<QString>("C_TSave::GetFolder", QString());
}
