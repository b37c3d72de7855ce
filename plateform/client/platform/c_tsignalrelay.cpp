/*
 * Carries SIGTERM and SIGINT out of signal context into an ordinary handler call. OnSignal writes
 * a byte to one end of a socket pair, and a QSocketNotifier on the other end drains it and calls
 * the stored handler from the event loop. The descriptors, notifier and handler are process-wide,
 * and a non-null notifier marks the relay as installed.
 */
#include "c_tsignalrelay.h"

#include "tlog.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;
std::function<void(unsigned)> g_handler;
}

void C_TSignalRelay::OnSignal(int)
{
    // Runs in the signal handler: only async-signal-safe calls.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}

bool C_TSignalRelay::Install(std::function<void(unsigned)> handler)
{
    if (g_notifier) return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
        TLOG_ERROR(QStringLiteral("C_TSignalRelay::Install() > socketpair failed"));
        return false;
    }
    g_handler = std::move(handler);
    g_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [](int fd) {
        char buffer[64];
        // The socket does not block, so the loop ends once it is empty; signals that arrived
        // together give one call.
        while (::read(fd, buffer, sizeof buffer) > 0) {}
        if (g_handler) g_handler(kSessionEndMessage);
    });
    // Comes last, so that OnSignal finds the pair open.
    struct sigaction action = {};
    action.sa_handler = &C_TSignalRelay::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        TLOG_ERROR(QStringLiteral("C_TSignalRelay::Install() > sigaction failed"));
        Uninstall();
        return false;
    }
    return true;
}

void C_TSignalRelay::Uninstall()
{
    // Default handling returns first, so that no later signal writes to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    g_handler = nullptr;
    for (int& fd : g_fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}
