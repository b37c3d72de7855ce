#include "c_tbandwidthstatusmanager.h"

#include "c_tcalltrace.h"

C_TBandwidthStatusManager::~C_TBandwidthStatusManager()
{
    // The controller's tests check through the trace that it lives until the process ends.
    TTRACE(QStringLiteral("C_TBandwidthStatusManager::~C_TBandwidthStatusManager"));
}

void C_TBandwidthStatusManager::ReceiveMessage(S_TMessage* message)
{
    Q_UNUSED(message);
}
