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

inline QSet<QString>*& HomeBaseline()
{
    static QSet<QString>* baseline = nullptr;
    return baseline;
}

// The HOME of the file's first case, once per process.
inline void MarkHome()
{
    if (!HomeBaseline()) HomeBaseline() = new QSet<QString>(HomeEntries());
}

// Removes what was made in HOME since MarkHome. The log's folder stays: the log is the
// process's, open from the first case to the end, as it is in the program.
inline void RestoreHome()
{
    if (!HomeBaseline()) return;
    QStringList added = (HomeEntries() - *HomeBaseline()).values();
    // Deepest first, so a folder is empty when its turn comes.
    std::sort(added.begin(), added.end(), [](const QString& a, const QString& b) { return a > b; });
    for (const QString& path : added) {
        if (path.contains(QLatin1String("/Log/")) || path.endsWith(QLatin1String("/Log"))) continue;
        if (path.endsWith(QLatin1Char('/')))
            QDir().rmdir(path);
        else
            QFile::remove(path);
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
}  // namespace TestSupport
