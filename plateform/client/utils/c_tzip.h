#pragma once
#include <QString>
#include <QStringList>

// Writes a folder tree into a ZIP archive.
class C_TZip
{
public:
    // Every file and subfolder of folder, except names beginning with "." and the folder
    // whose path is exclusionRoot (by default the folder receiving the archive). True on
    // success; a missing folder gives an empty archive.
    static bool ZipFolder(const QString& folder, const QString& zipPath, const QString& exclusionRoot);
    // Appends the relative names below folder + "/" + prefix, a folder ("name/") always
    // before its contents.
    static void ListEntries(QStringList& list, const QString& folder, const QString& prefix,
                            const QString& exclusionRoot);
};
