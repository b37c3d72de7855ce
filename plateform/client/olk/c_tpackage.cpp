#include "c_tpackage.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

C_TPackage::C_TPackage(const QString& name)
    : m_name(name)
{
}

// Recorded before the bridge's own destruction.
C_TPackage::~C_TPackage()
{
    TSTANDIN(QStringLiteral("C_TPackage::~C_TPackage"));
}

bool C_TPackage::AreItemForAllLocked()
{
    return C_TArmedAnswers::Answer<bool>("C_TPackage::AreItemForAllLocked", false);
}

void C_TPackage::Start()
{
    TSTANDIN(QStringLiteral("C_TPackage::Start"));
    m_started = true;
}

void C_TPackage::InitGlobalRes(bool tableLoaded)
{
    TSTANDIN(QStringLiteral("C_TPackage::InitGlobalRes(%1)").arg(tableLoaded ? 1 : 0));
}

void C_TPackage::InitGlobal(bool tableLoaded)
{
    TSTANDIN(QStringLiteral("C_TPackage::InitGlobal(%1)").arg(tableLoaded ? 1 : 0));
}
