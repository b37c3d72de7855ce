#pragma once
// Stored configuration files as tests write and read them, through the real envelope.
#include "c_tconffile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

namespace TestSupport {
using ConfEntries = QList<QPair<QString, QString>>;

// Writes a configuration file, making its folder.
inline bool WriteConf(const QString& path, const ConfEntries& entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    C_TConfFile conf;
    conf.SetPath(path);
    for (const auto& entry : entries) conf.Value(entry.first) = entry.second;
    return conf.Save();
}

// The stored file's entries in order, as the next start would read them; empty when the file
// is missing. A damaged file is left where it is.
inline ConfEntries ReadConf(const QString& path)
{
    ConfEntries out;
    if (!QFileInfo::exists(path)) return out;
    C_TConfFile conf;
    conf.SetPath(path);
    conf.SetKeepDamaged(false);
    conf.Load();
    for (const QString& key : conf.GetKeys()) out.append({key, conf.Value(key)});
    return out;
}

// The stored value, or "<absent>".
inline QString StoredValue(const QString& path, const QString& key)
{
    for (const auto& entry : ReadConf(path))
        if (entry.first == key) return entry.second;
    return QStringLiteral("<absent>");
}
}  // namespace TestSupport
