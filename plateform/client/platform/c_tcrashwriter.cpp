/*
 * Writes a small text dump when a fatal signal arrives. Install does the work that is unsafe
 * inside a signal handler beforehand: it fixes the path in a static buffer, warms up the stack
 * walker and sets the alternate stack. OnCrashSignal then only reads that prepared state, writes
 * the dump and raises the signal again.
 */
#include "c_tcrashwriter.h"

#include "tfileutils.h"
#include "tlog.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignalCount = int(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));
constexpr int kMaxFrames = 64;

// Written once at Install, read by the handler only.
char g_crashDumpPath[4096];
// Entry i belongs to kCrashSignals[i]; Install and Uninstall rely on the shared index.
struct sigaction g_previousActions[kCrashSignalCount];
bool g_crashWriterInstalled = false;
alignas(16) char g_crashAltStack[64 * 1024];

// Async-signal-safe from here down: open, write, close, backtrace (warmed up),
// backtrace_symbols_fd, sigaction, raise.
void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        // An interrupted write is retried, a partial one continues after the bytes written, and
        // any other failure gives up.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

void WriteNumber(int fd, long value)
{
    char digits[24];
    int at = int(sizeof(digits));
    const bool negative = value < 0;
    // Subtracting from 0UL also handles the smallest long, whose plain negation would overflow.
    // For -42 the digits fill slots 23 and 22, the sign slot 21, and three bytes are written.
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && at > 1);
    if (negative) digits[--at] = '-';
    WriteAll(fd, digits + at, size_t(int(sizeof(digits)) - at));
}

void OnCrashSignal(int number)
{
    // If the open fails, the dump is skipped but the signal still ends the process.
    const int fd = ::open(g_crashDumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteText(fd, "Qellan crash\nsignal ");
        WriteNumber(fd, number);
        WriteText(fd, "\npid ");
        WriteNumber(fd, long(::getpid()));
        WriteText(fd, "\nstack:\n");
        void* frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // The default action ends the process with this very signal.
    struct sigaction fallback;
    // The signal is blocked while its handler runs, so the raised one stays pending and takes
    // effect when the handler returns.
    std::memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
}
}  // namespace

QString C_TCrashWriter::DumpPathFor(const QString& dumpFolder, qint64 pid)
{
    QString folder = QDir::fromNativeSeparators(dumpFolder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + QStringLiteral("Qellan.%1.dmp").arg(pid);
}

bool C_TCrashWriter::Install(const QString& dumpFolder)
{
    if (dumpFolder.isEmpty() || !CreatePath(dumpFolder)) {
        TLOG_ERROR(QStringLiteral("C_TCrashWriter::Install() > no dump folder ") + dumpFolder);
        return false;
    }
    const QByteArray path = QFile::encodeName(DumpPathFor(dumpFolder, qint64(::getpid())));
    // Using >= keeps one byte for the terminating NUL, which the copy below includes.
    if (path.size() >= int(sizeof(g_crashDumpPath))) {
        TLOG_ERROR(QStringLiteral("C_TCrashWriter::Install() > dump path too long"));
        return false;
    }
    std::memcpy(g_crashDumpPath, path.constData(), size_t(path.size()) + 1);

    void* warm[2];
    const int warmCount = ::backtrace(warm, 2);
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink >= 0) {
        ::backtrace_symbols_fd(warm, warmCount, sink);
        ::close(sink);
    }

    // An alternate stack belongs to the thread that sets it, here the caller of Install.
    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = g_crashAltStack;
    stack.ss_size = sizeof(g_crashAltStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnCrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    // A repeated Install does not save the actions again, or it would record this handler as the
    // previous one.
    for (int i = 0; i < kCrashSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &action, g_crashWriterInstalled ? nullptr : &g_previousActions[i]);
    g_crashWriterInstalled = true;
    TLOG1(QStringLiteral("C_TCrashWriter::Install() > ") + QString::fromLocal8Bit(path));
    return true;
}

void C_TCrashWriter::Uninstall()
{
    // Without a prior Install the saved actions are all zero, and restoring them would reset the
    // signals to their defaults.
    if (!g_crashWriterInstalled) return;
    for (int i = 0; i < kCrashSignalCount; ++i) ::sigaction(kCrashSignals[i], &g_previousActions[i], nullptr);
    g_crashWriterInstalled = false;
}

bool C_TCrashWriter::IsInstalled()
{
    return g_crashWriterInstalled;
}
