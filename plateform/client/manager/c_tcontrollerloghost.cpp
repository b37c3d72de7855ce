#include "c_tcontrollerloghost.h"

#include "c_tlogfile.h"
#include "c_tmain.h"

namespace {
constexpr int kLogSessionOption = 51;  // TCONF_LOG_SESSION_ID
}  // namespace

void C_TControllerLogHost::Install()
{
    static C_TControllerLogHost host;
    C_TLogFile::SetHost(&host);
}

void C_TControllerLogHost::CopyError(const QString& message)
{
    // The controller's map takes only a zero-time try-lock.
    if (C_TMain* main = C_TMain::Get()) main->SetPendingLog(QStringLiteral("ERROR_LOG"), message);
}

int C_TControllerLogHost::NextLogSession()
{
    C_TMain* main = C_TMain::Get();
    return main ? int(main->GetConfOption(kLogSessionOption) + 1) : 0;
}

void C_TControllerLogHost::StoreLogSession(int session)
{
    if (C_TMain* main = C_TMain::Get())
        main->SetConfString(MakeConfKey(kLogSessionOption), QString::number(session), true);
}
