/*
 * Passes the path manager's questions about developer options on to the controller, and stores the
 * last opened path there. The controller is looked up on each call, so Install may run while it is
 * still being constructed.
 */
#include "c_tcontrollerpathoptions.h"

#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "tconfoptions.h"

void C_TControllerPathOptions::Install()
{
    static C_TControllerPathOptions options;
    if (C_TPathManager* paths = C_TPathManager::GetInstance()) paths->SetOptions(&options);
}

QString C_TControllerPathOptions::GetCustomDevPath() const
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetConfString(QStringLiteral("CUSTOM_DEV_PATH")) : QString();
}

bool C_TControllerPathOptions::IsDevCustomMode() const
{
    C_TMain* main = C_TMain::Get();
    // Both options have to be on: developer mode without a custom theme answers false.
    return main && main->GetConfOption(TConfOption::DEV_MODE) != 0 && main->GetConfOption(TConfOption::THEME_CUSTOM) != 0;
}

bool C_TControllerPathOptions::IsInPackageDev(const QString& name) const
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsInPackageDev(name);
}

void C_TControllerPathOptions::StoreOpenFilePath(const QString& path)
{
    if (C_TMain* main = C_TMain::Get()) main->SetConfString(QStringLiteral("OpenFilePath"), path, true);
}
