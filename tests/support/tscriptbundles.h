#pragma once
#include "tfileutils.h"

#include <QDir>
#include <QFile>
#include <QString>

// The script bundles the test tree builds into <build>/tests/bundles/ from tests/olk/bundles/:
// - "nlolk.dat": the test script libraries (with a TLibraries/readme.txt the extraction leaves
//   out) and a "Main" whose entry functions append their names to the global list CALLS and
//   give their neutral answers, version 1.0.3;
// - "Fixture.dat": ":/QRCPackage/Fixture/" with Fixture.lua (entry functions as in "Main"),
//   version.info 2.4.7, sub/mod.lua, table.xls, Table.XLSX, notes.txt and pic.png;
// - "Fixture_DESC.dat": ":/QRCPackage/Fixture_DESC/" with version.info 1.0.0 and card.png;
// - "NoVersion.dat": ":/QRCPackage/NoVersion/" with NoVersion.lua and no version file;
// - "DragFixture.dat": ":/QRCPackage/DragFixture/" with DragFixture.lua (the table driver's
//   package: entry functions, the items and methods of the two-client drag checks),
//   version.info 1.0.0 and picture.png (64 x 64, opaque);
// - "DropFixture.dat": ":/QRCPackage/DropFixture/" with DropFixture.lua (entry functions, the
//   drop methods of Layer and Sprite objects that note their calls and delete the items a
//   test names) and version.info 1.0.0;
// - "ShapesFixture.dat": ":/QRCPackage/ShapesFixture/" with ShapesFixture.lua (entry functions
//   and MakeShapes, which builds the shapes' render check from four picture ids) and
//   version.info 1.0.0;
// - "Probe.dat": ":/QRCPackage/Probe/" with Probe.lua (entry functions), version.info 1.0.0 and
//   the demo workbook Excel_Import.xlsx;
// - "DocFixture.dat": ":/QRCPackage/DocFixture/" with DocFixture.lua (entry functions and the
//   sprite subclass OLK.Sprite.Card, whose CreateGlobal notes "Card.CreateGlobal <id> <a> <b>";
//   the seven document entry points note their arguments, the create calls give 100, 101 ...
//   or 0 from NEXT_DOCUMENT = 0, and TCheckExcelFile answers TAKE_WORKBOOKS),
//   version.info 1.0.0, img/card.png (64 x 32, opaque), img/hand20.png (20 x 20, opaque),
//   img/wide.png (150 x 40, opaque), img/icon64.png (64 x 64, opaque), txt/crlf.txt ("a\r\nb\r\n"),
//   txt/bom.txt (a UTF-8 mark and "é") and docs/a.pdf (one empty page). Its EditOnReturnPressed
//   notes "EditOnReturnPressed <n>".
namespace TestSupport {

inline QString TestBundleDir()
{
    return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/bundles/");
}

// Copies a test bundle into the user data folder of the test HOME under the given name
// (relative, as "nlolk.dat" or "Packages/Fixture.dat"), replacing an older copy.
inline bool InstallTestBundle(const QString& bundle, const QString& installedName)
{
    const QString target = GetAppDataLocation() + installedName;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(TestBundleDir() + bundle, target);
}

// What the fixtures that start "Main" share: the test script-library bundle in the test
// HOME, so that "Main" starts for real.
inline bool InstallTestScriptBundle()
{
    return InstallTestBundle(QStringLiteral("nlolk.dat"), QStringLiteral("nlolk.dat"));
}

// The shipped script bundle in the test HOME in place of the test one: the libraries and the
// home package "Main" of scripts/nlolk, which the program's build packs into <build>/nlolk.dat.
inline bool InstallShippedScriptBundle()
{
    const QString target = GetAppDataLocation() + QStringLiteral("nlolk.dat");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/nlolk.dat"), target);
}

}  // namespace TestSupport
