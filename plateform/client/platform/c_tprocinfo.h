#pragma once
#include <QString>
#include <QtGlobal>

// Processor name, processor times and memory figures read from the kernel's /proc files.
class C_TProcInfo
{
public:
    // The processor's "model name"; false when /proc/cpuinfo has none.
    static bool ReadCPUName(QString& name);
    // Idle and total processor time since the system started, in clock ticks, summed over
    // all processors. Total counts idle too, as the kernel + user times of other systems do.
    static bool ReadCPUTimes(quint64& idle, quint64& total);
    // Physical memory in bytes: the total and what is available to new programs.
    static bool ReadMemory(quint64& totalBytes, quint64& availableBytes);

    // The readers above parse these; kept apart so the formats can be checked on fixed text.
    static bool ParseCPUName(const QByteArray& cpuinfo, QString& name);
    static bool ParseCPUTimes(const QByteArray& stat, quint64& idle, quint64& total);
    static bool ParseMemory(const QByteArray& meminfo, quint64& totalBytes, quint64& availableBytes);

    // Folder the files are read from, "/proc" by default; tests point it at fixed files.
    static void SetRoot(const QString& root);
    static QString GetRoot();
};
