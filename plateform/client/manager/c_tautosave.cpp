#include "c_tautosave.h"

#include "c_tcalltrace.h"
#include "c_tresourcemanager.h"

C_TAutoSave::~C_TAutoSave()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::~C_TAutoSave"));
    delete m_resources;
}

void C_TAutoSave::Start()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::Start"));
}

void C_TAutoSave::StopAndWait()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::StopAndWait"));
}
