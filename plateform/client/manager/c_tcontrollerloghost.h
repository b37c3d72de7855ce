#pragma once
#include "i_tloghost.h"

// The controller's answers to the log, which cannot include it: the first errors go to the
// controller's pending back-end log lines, and the log's session number is option 51.
// Installed by C_TMain::Create; stateless, so one object serves the process.
class C_TControllerLogHost final : public I_TLogHost
{
public:
    static void Install();

    void CopyError(const QString& message) override;
    int NextLogSession() override;
    void StoreLogSession(int session) override;
};
