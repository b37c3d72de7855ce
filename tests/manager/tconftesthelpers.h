/*
 * Gives the option store tests the paths of the user and common configuration files, raw access to
 * a file's bytes and mode, and a filter for log lines. The paths are asked from the path manager
 * on each call, so they follow a folder change made during a test.
 */
#pragma once
// Helpers of the option store tests: stored configuration files and log lines.
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "tconffiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace ConfTest {
using Entries = TestSupport::ConfEntries;
using TestSupport::ReadConf;
using TestSupport::StoredValue;
using TestSupport::WriteConf;

inline QString UserFolder()
{
    return C_TPathManager::GetInstance()->GetUserDataFolder();
}

inline QString ClientPath()
{
    return UserFolder() + QStringLiteral("nolu.client.conf");
}

inline QString CommonFolder()
{
    return C_TPathManager::GetInstance()->GetCommonFolder();
}

inline QString CommonPath()
{
    return CommonFolder() + QStringLiteral("nolu.common.conf");
}

// The "<missing>" text keeps a file that cannot be opened apart from an empty one, which gives an
// empty array.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits; -1 means
// that stat failed.
inline int Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// The text of the log lines (level tag and time cut off) of one level, e.g. "ERROR".
inline QStringList LevelTexts(const QStringList& lines, const QString& level)
{
    QStringList out;
    const QString tag = QStringLiteral(" <") + level + QStringLiteral("> ");
    for (const QString& line : lines) {
        // Lines without the tag are skipped.
        const int at = line.indexOf(tag);
        if (at < 0) continue;
        QString text = line.mid(at + tag.size());
        if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
        out << text;
    }
    return out;
}
}  // namespace ConfTest
