#include "c_tpackagemanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tpackage.h"
#include "tlog.h"

C_TPackageManager::~C_TPackageManager()
{
    TSTANDIN(QStringLiteral("C_TPackageManager::~C_TPackageManager"));
    DropPackage();
}

bool C_TPackageManager::IsLoading() const
{
    return C_TArmedAnswers::Answer<bool>("C_TPackageManager::IsLoading", false);
}

void C_TPackageManager::FrameUpdate(bool, bool scriptsPaused)
{
    ++m_frameUpdates;
    m_lastScriptsPaused = scriptsPaused;
}

bool C_TPackageManager::Load(const QString& name)
{
    TSTANDIN(QStringLiteral("C_TPackageManager::Load(%1)").arg(name));
    DropPackage();
    if (!C_TArmedAnswers::Answer<bool>("C_TPackageManager::Load", false)) {
        TLOG_ERROR(QStringLiteral("C_TPackageManager::Load() > ") + name + QStringLiteral(" not loaded: no script host"));
        return false;
    }
    m_current = new C_TPackage(name);
    m_running = true;
    return true;
}

bool C_TPackageManager::Unload()
{
    TSTANDIN(QStringLiteral("C_TPackageManager::Unload"));
    DropPackage();
    return true;
}

bool C_TPackageManager::StopPackage()
{
    TSTANDIN(QStringLiteral("C_TPackageManager::StopPackage"));
    DropPackage();
    return true;
}

void C_TPackageManager::DropPackage()
{
    C_TPackage* package = m_current;
    m_current = nullptr;
    m_running = false;
    delete package;
}
