#pragma once
#include "s_tnetworkconfiguration.h"

#include <QList>

#include <atomic>
#include <functional>

// The operating system's list of network configurations, behind one seam so tests give the
// list a check reads.
class I_TNetworkConfigurations
{
public:
    virtual ~I_TNetworkConfigurations() = default;
    // The default configuration (empty fields when the system names none).
    virtual S_TNetworkConfiguration DefaultConfiguration() = 0;
    // Asks the system to refresh its list and waits, in short slices, for the refresh to end,
    // at most timeoutMs or until stop() answers true. True when the refresh ended.
    virtual bool UpdateConfigurations(int timeoutMs, const std::function<bool()>& stop) = 0;
    // The active configurations, in the system's order.
    virtual QList<S_TNetworkConfiguration> ActiveConfigurations() = 0;
};
