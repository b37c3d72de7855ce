#pragma once
#include <QString>

// What stands here for the system's crash-dump facility: a handler of the fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that writes "Qellan.<pid>.dmp" into the dump
// folder, holding the signal number and the stack as backtrace_symbols_fd lists it, and then
// lets the signal end the process as it would have. The file holds no memory contents.
class C_TCrashWriter
{
public:
    // Makes the folder and the file's path, warms up the stack walker (its first call loads
    // a library, which a signal handler must not do) and installs the handler on an
    // alternate stack, so that a stack overflow is written too. False, with a log line, when
    // the folder cannot be made or the path is too long.
    static bool Install(const QString& dumpFolder);
    // Puts back the actions found at Install.
    static void Uninstall();
    static bool IsInstalled();
    // "Qellan.<pid>.dmp" in the folder, as Install builds it.
    static QString DumpPathFor(const QString& dumpFolder, qint64 pid);

private:
    C_TCrashWriter() = delete;
};
