#pragma once
// Ends what one case made of the process-wide controller, so that the cases of a file share a
// process and each still starts as it would in a process of its own: no controller and none of
// its managers, no log line or trace entry left from before, and the HOME as the file's first
// case found it. A fixture calls MarkHome in SetUp before it makes anything and
// EndController in TearDown.
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace TestSupport {
// Everything under HOME, folders with a trailing slash.
inline QSet<QString> HomeEntries()
{
    QSet<QString> entries;
    const QString home = HomeDir();
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString path = it.filePath();
        entries.insert(it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? path + QLatin1Char('/') : path);
    }
    return entries;
}

// The log's folder is left alone: the log is the process's, open from the first case to the
// end, as it is in the program.
inline bool IsLogEntry(const QString& path)
{
    return path.contains(QLatin1String("/Log/")) || path.endsWith(QLatin1String("/Log"));
}

// Folders under HOME that outlive a case (a peer the file's cases share): a case's end leaves
// what is in them alone.
inline QStringList& KeptFolders()
{
    static QStringList folders;
    return folders;
}

inline void KeepFolder(const QString& folder)
{
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    if (!KeptFolders().contains(prefix)) KeptFolders() << prefix;
}

inline bool IsKeptEntry(const QString& path)
{
    for (const QString& prefix : qAsConst(KeptFolders()))
        if (path.startsWith(prefix)) return true;
    return false;
}

// The entries of HOME when the file's first case began, with the files' bytes (the support
// main's few small files: the settings copy, the Default theme).
struct S_THomeBaseline
{
    QSet<QString> m_entries;
    QHash<QString, QByteArray> m_files;
};

inline S_THomeBaseline*& HomeBaseline()
{
    static S_THomeBaseline* baseline = nullptr;
    return baseline;
}

// The HOME of the file's first case, once per process.
inline void MarkHome()
{
    if (HomeBaseline()) return;
    auto* baseline = new S_THomeBaseline{HomeEntries(), {}};
    for (const QString& path : qAsConst(baseline->m_entries)) {
        if (path.endsWith(QLatin1Char('/')) || IsLogEntry(path)) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) baseline->m_files.insert(path, file.readAll());
    }
    HomeBaseline() = baseline;
}

// Removes what was made in HOME since MarkHome and puts back what was removed.
inline void RestoreHome()
{
    const S_THomeBaseline* baseline = HomeBaseline();
    if (!baseline) return;
    QStringList added = (HomeEntries() - baseline->m_entries).values();
    // Deepest first, so a folder is empty when its turn comes.
    std::sort(added.begin(), added.end(), [](const QString& a, const QString& b) { return a > b; });
    for (const QString& path : added) {
        if (IsLogEntry(path) || IsKeptEntry(path)) continue;
        if (path.endsWith(QLatin1Char('/')))
            QDir().rmdir(path);
        else
            QFile::remove(path);
    }
    for (const QString& path : baseline->m_entries)
        if (path.endsWith(QLatin1Char('/'))) QDir().mkpath(path);
    // Only what is missing: a bundle file may still be mapped by Qt's resource system, and a
    // mapped file is never rewritten.
    for (auto it = baseline->m_files.constBegin(); it != baseline->m_files.constEnd(); ++it) {
        if (QFileInfo::exists(it.key())) continue;
        QFile file(it.key());
        if (file.open(QIODevice::WriteOnly)) file.write(it.value());
    }
}

// The controller and its managers deleted, the events they posted delivered, the log's
// pending lines and the trace dropped, HOME restored.
inline void EndController()
{
    C_TMain::Destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    TakeLogLines();
    TraceClear();
    RestoreHome();
}

// A fixture's first member: its cases start from the file's first HOME, and the controller
// ends after every other member, which may still reach it, has gone.
struct S_TControllerScope
{
    S_TControllerScope() { MarkHome(); }
    ~S_TControllerScope() { EndController(); }
    S_TControllerScope(const S_TControllerScope&) = delete;
    S_TControllerScope& operator=(const S_TControllerScope&) = delete;
};
}  // namespace TestSupport
