#pragma once
#include "i_tnetworkconfigurations.h"

#include <QString>

#include <functional>

// The platform side of the network check: runs the helper program "NoluNetwork" of the
// application folder, and reads the system's network configurations through Qt's bearer
// management.
class C_TNetworkHelper
{
public:
    struct S_TRunResult
    {
        bool m_ended = false;   // the program ran and ended on its own
        int m_exitCode = -1;    // -1 when it did not start, crashed or was killed
        bool m_killed = false;  // killed on time-out or stop
    };

    // Starts the helper program on the calling thread and waits, in short slices on real time,
    // at most timeoutMs or until stop() answers true; then kills and reaps it. A program that
    // cannot start answers (false, -1); a crash (true, -1).
    static S_TRunResult RunHelper(int timeoutMs, const std::function<bool()>& stop);

    // The application folder + "NoluNetwork", unless a path was set.
    static QString HelperPath();
    // Seam: runs this program instead (empty restores the application folder's).
    static void SetHelperPath(const QString& path);

    // The system's configurations, unless a test installed a list.
    static I_TNetworkConfigurations* Configurations();
    // Installs a list (not owned); null restores the system's.
    static void SetConfigurations(I_TNetworkConfigurations* configurations);
};
