// The crash writer: a child process installs it and dies of a fatal signal, raised or real;
// the parent reads what it left. The sanitizer builds take SIGSEGV over themselves, so these
// cases run in the plain build only (the platform tests have no sanitizer twin).
#include "c_tcrashwriter.h"
#include "c_ttempfoldertest.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kChildDidNotDie = 3;

// Runs the body in a forked child; the child's pid and its wait status.
std::pair<pid_t, int> RunChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(kChildDidNotDie);
    }
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return {pid, status};
}

// Recurses until the stack runs out: the crash the writer must survive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Deeper(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    return Deeper(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

class CrashWriter : public C_TTempFolderTest
{
protected:
    QString Folder() const { return m_root + QStringLiteral("/Crash"); }
    QStringList Dumps() const { return QDir(Folder()).entryList(QDir::Files); }
};
}  // namespace

TEST_F(CrashWriter, AFatalSignalLeavesItsDumpAndStillEndsTheProcessWithIt)
{
    struct Case
    {
        const char* what;
        int signal;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {"raised SIGSEGV", SIGSEGV, [] { ::raise(SIGSEGV); }},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"raised SIGFPE", SIGFPE, [] { ::raise(SIGFPE); }},
        {"raised SIGBUS", SIGBUS, [] { ::raise(SIGBUS); }},
        {"null write", SIGSEGV, [] {
             volatile int* volatile nowhere = nullptr;
             *nowhere = 1;
         }},
        // Written from the alternate stack: the thread's own is used up.
        {"stack overflow", SIGSEGV, [] { Deeper(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Folder()).removeRecursively();
        const auto [pid, status] = RunChild([&] {
            if (!C_TCrashWriter::Install(Folder())) return;
            c.crash();
        });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const QString dump = C_TCrashWriter::DumpPathFor(Folder(), pid);
        EXPECT_EQ(Dumps(), QStringList{QStringLiteral("Qellan.%1.dmp").arg(pid)});
        const QByteArray text = TestSupport::ReadFile(dump);
        EXPECT_TRUE(text.startsWith("Qellan crash\nsignal " + QByteArray::number(c.signal) + "\npid " +
                                    QByteArray::number(pid) + "\nstack:\n"))
            << text.left(200).toStdString();
        // backtrace_symbols_fd lists one frame per line, each with its address.
        EXPECT_GE(text.count("[0x"), 2) << text.toStdString();
    }
}

TEST_F(CrashWriter, WithoutTheWriterNoFileIsLeftAndTheSignalStillKills)
{
    EXPECT_FALSE(C_TCrashWriter::IsInstalled());
    QDir().mkpath(Folder());
    const auto [pid, status] = RunChild([] { ::raise(SIGSEGV); });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(Dumps().isEmpty());
}

TEST_F(CrashWriter, InstallRefusesAFolderItCannotMakeAndUninstallPutsTheOldActionsBack)
{
    TestSupport::WriteFile(m_root + QStringLiteral("/plain"), "x");
    EXPECT_FALSE(C_TCrashWriter::Install(m_root + QStringLiteral("/plain/Crash")));
    EXPECT_FALSE(C_TCrashWriter::Install(QString()));
    EXPECT_FALSE(C_TCrashWriter::IsInstalled());

    struct sigaction before;
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &before), 0);
    ASSERT_TRUE(C_TCrashWriter::Install(Folder()));
    EXPECT_TRUE(C_TCrashWriter::IsInstalled());
    EXPECT_TRUE(QFileInfo(Folder()).isDir());
    struct sigaction during;
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &during), 0);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    // A second install keeps the actions found by the first.
    ASSERT_TRUE(C_TCrashWriter::Install(Folder()));
    C_TCrashWriter::Uninstall();
    EXPECT_FALSE(C_TCrashWriter::IsInstalled());
    struct sigaction after;
    ASSERT_EQ(::sigaction(SIGSEGV, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_TRUE(Dumps().isEmpty());
}
