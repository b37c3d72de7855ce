#pragma once
#include <functional>

class QSocketNotifier;

// Stands for the session-end window message: SIGTERM and SIGINT are turned, through a
// socket pair read on the GUI thread, into calls of the handler with message number 17.
// A signal handler may do almost nothing, so it only writes one byte.
class C_TSignalRelay
{
public:
    static constexpr unsigned kSessionEndMessage = 17;

    // Installs the handlers; false when the socket pair or the handlers cannot be set up.
    // One relay per process.
    static bool Install(std::function<void(unsigned)> handler);
    // Restores the default handlers and closes the pair.
    static void Uninstall();

private:
    static void OnSignal(int signal);
};
