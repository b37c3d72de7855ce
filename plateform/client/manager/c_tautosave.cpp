#include "c_tautosave.h"

#include "c_tcalltrace.h"

C_TAutoSave::~C_TAutoSave()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::~C_TAutoSave"));
}

void C_TAutoSave::Start()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::Start"));
}

void C_TAutoSave::StopAndWait()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::StopAndWait"));
}
