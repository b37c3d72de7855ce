/*
 * Holds the one current package and takes it through loading, frame updates and stopping. Load
 * checks the name, drops any previous package, then prepares, loads and initialises the new one,
 * and StopPackage stops, unloads and deletes it. Both keep m_current and m_running in step, and
 * every deletion goes through DeletePackage so that the instance count stays right.
 */
#include "c_tpackagemanager.h"

#include "c_tcalltrace.h"
#include "c_tpackage.h"
#include "tbundleutils.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"

namespace {
const QString kManagerPackageCounter = QStringLiteral("C_TPackage");
}

C_TPackageManager::~C_TPackageManager()
{
    TTRACE(QStringLiteral("C_TPackageManager::~C_TPackageManager"));
    C_TPackage* package = m_current;
    m_current = nullptr;
    m_running = false;
    DeletePackage(package);
}

void C_TPackageManager::DeletePackage(C_TPackage* package)
{
    if (!package) return;
    delete package;
    CountInstanceDeleted(kManagerPackageCounter);
}

bool C_TPackageManager::IsValidPackageName(const QString& name)
{
    // The name becomes part of file and resource paths in C_TPackage, so it must be a plain key.
    return IsPlainBundleKey(name);
}

I_TPackage* C_TPackageManager::GetPackage(const QString&)
{
    TLOG_ERROR(QStringLiteral("C_TPackageManager::GetPackage() > OBSOLETE"));
    return nullptr;
}

int C_TPackageManager::GetPackageIdx()
{
    TLOG_ERROR(QStringLiteral("C_TPackageManager::GetPackageIdx() > OBSOLETE"));
    return 0;
}

// False has more than one meaning: a refused name leaves the previous package running, a failed
// Prepare or Load leaves none, and a failed Init leaves the new one current.
bool C_TPackageManager::Load(const QString& name)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TPackageManager::Load(%1)").arg(name));
    // The name comes from room records, join links and saved meetings.
    if (!IsValidPackageName(name)) {
        TLOG_ERROR(QStringLiteral("C_TPackageManager::Load() > invalid package name ") + name);
        return false;
    }

    if (C_TPackage* previous = m_current) {
        // Cleared first, so nothing reached during the unload finds a package that is going away.
        m_current = nullptr;
        m_running = false;
        previous->Unload();
        DeletePackage(previous);
    }

    C_TPackage* package = new C_TPackage(name);
    CountInstanceCreated(kManagerPackageCounter);
    if (!package->Prepare()) {
        DeletePackage(package);
        TLOG_ERROR(QStringLiteral("C_TPackageManager::Load() > Cannot load package description ") + name);
        return false;
    }
    // Set before Load, so code that runs during loading already finds the package.
    m_current = package;
    if (!package->Load()) {
        m_current = nullptr;
        package->Stop();
        package->Unload();
        DeletePackage(package);
        return false;
    }
    m_running = true;
    // A package whose scripts did not start still runs; only StopPackage ends it.
    return package->Init();
}

bool C_TPackageManager::Unload()
{
    TASSERT_GUI_THREAD();
    TLOG_ERROR(QStringLiteral("C_TPackageManager::Unload() > OBSOLETE"));
    return false;
}

bool C_TPackageManager::Reload()
{
    TASSERT_GUI_THREAD();
    return Init();
}

bool C_TPackageManager::StopPackage()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TPackageManager::StopPackage"));
    C_TPackage* package = m_current;
    // Stopping with no package is a success, so a repeated call does no harm.
    if (!package) return true;
    m_running = false;
    package->Stop();
    package->Unload();
    // Cleared only after Stop and Unload, so the shutdown steps can still find their package, but
    // before the delete, so the pointer never dangles.
    m_current = nullptr;
    DeletePackage(package);
    return true;
}

bool C_TPackageManager::FrameUpdate(bool sendStep, bool scriptsPaused)
{
    TASSERT_GUI_THREAD();
    // The package's result is dropped: a failing script step does not end the frame loop.
    if (m_current) m_current->FrameUpdate(sendStep, scriptsPaused);
    return true;
}
