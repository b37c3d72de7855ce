#pragma once
// Script bundles made at test time with Qt's resource compiler, in the layout the package
// reads: "nlolk.dat" under "/Vantrel", package bundles under "/QRCPackage".
#include "c_tpathmanager.h"
#include "tbundlepacker.h"
#include "tsystemutils.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace PackageBundles {

using Files = QMap<QString, QByteArray>;  // path inside the prefix -> contents

inline QString UserData()
{
    return C_TPathManager::GetInstance()->GetUserDataFolder();
}

inline QString ELFolder()
{
    return C_TPathManager::GetInstance()->GetELFolder();
}

// Packs the files under the prefix into the bundle (a path relative to the user data folder
// unless absolute). Version files are stored uncompressed, as the shipped bundles are.
inline bool Make(const QString& bundle, const QString& prefix, const Files& files)
{
    const QString target = QFileInfo(bundle).isAbsolute() ? bundle : UserData() + bundle;
    // A registered bundle keeps its old contents until it is released.
    UnregisterResourceFile(target);
    return TestSupport::PackBundle(files, prefix, target);
}

// The script libraries and "Main" of version 1.0.3, with a file that is no script beside the
// libraries.
inline bool MakeLibraries(const QString& version = QStringLiteral("1.0.3"))
{
    Files files{{QStringLiteral("TLibraries/utf8_filenames.lua"), "function convertFromUtf8(s) return s end\n"},
                {QStringLiteral("TLibraries/TSystem/OLK.lua"), "\n"},
                {QStringLiteral("TLibraries/readme.txt"), "libraries\n"},
                {QStringLiteral("Main/Main.lua"), "function TInitLocal() return true end\n"},
                {QStringLiteral("Main/notes.txt"), "home\n"}};
    if (!version.isNull()) files.insert(QStringLiteral("Main/version.info"), version.toUtf8() + "\n");
    return Make(QStringLiteral("nlolk.dat"), QStringLiteral("/Vantrel"), files);
}

// The package "Fixture", version 2.4.7: scripts, workbooks and files the package leaves.
inline bool MakeFixture()
{
    return Make(QStringLiteral("Packages/Fixture.dat"), QStringLiteral("/QRCPackage"),
                {{QStringLiteral("Fixture/Fixture.lua"), "function TInitLocal() return true end\n"},
                 {QStringLiteral("Fixture/version.info"), " 2.4.7\r\n"},
                 {QStringLiteral("Fixture/sub/mod.lua"), "return {}\n"},
                 {QStringLiteral("Fixture/table.xls"), "xls"},
                 {QStringLiteral("Fixture/Table.XLSX"), "xlsx"},
                 {QStringLiteral("Fixture/notes.txt"), "notes"},
                 {QStringLiteral("Fixture/pic.png"), "png"}});
}

// The description bundle of "Fixture", registered as the configuration registers it.
inline bool MakeFixtureDescription()
{
    const QString bundle = QStringLiteral("Packages/Fixture_DESC.dat");
    return Make(bundle, QStringLiteral("/QRCPackage"),
                {{QStringLiteral("Fixture_DESC/version.info"), "2.4.7"},
                 {QStringLiteral("Fixture_DESC/card.png"), "card"}}) &&
           RegisterResourceFile(UserData() + bundle);
}

// Files of a folder, relative and sorted ("" when it does not exist).
inline QStringList FilesIn(const QString& folder)
{
    QStringList files;
    const QDir root(folder);
    if (!root.exists()) return files;
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString sub = pending.takeFirst();
        const QDir dir(root.filePath(sub));
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString relative = sub.isEmpty() ? entry.fileName() : sub + QLatin1Char('/') + entry.fileName();
            if (entry.isDir())
                pending << relative;
            else
                files << relative;
        }
    }
    files.sort();
    return files;
}

}  // namespace PackageBundles
