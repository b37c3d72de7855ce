#pragma once
#include <QString>

// Packs a folder into a ZIP file through a temporary file, so that a failed run leaves no
// half archive under the final name.
class C_TArchiver
{
public:
    // An existing file at archivePath is replaced. True when the archive exists afterwards.
    static bool Archive(const QString& folder, const QString& archivePath);
};
