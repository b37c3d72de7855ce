/*
 * Answers the log through the controller, which is looked up anew on each call: without one,
 * errors are not copied and the session number is 0.
 */
#include "c_tcontrollerloghost.h"

#include "c_tlogfile.h"
#include "c_tmain.h"
#include "tconfoptions.h"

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
    // A stored 41 gives 42; the new number is kept only once StoreLogSession writes it.
    return main ? int(main->GetConfOption(TConfOption::LOG_SESSION_ID) + 1) : 0;
}

void C_TControllerLogHost::StoreLogSession(int session)
{
    if (C_TMain* main = C_TMain::Get())
        main->SetConfString(MakeConfKey(TConfOption::LOG_SESSION_ID), QString::number(session), true);
}
