#pragma once
// Themes for tests. The fixed ones are built into <build>/tests/bundles/Themes/ from
// tests/manager/themes/, each ":/Vantrel/Themes/<name>/" at version 1.0.0:
// - "Default": Background/tile.png, UI/add.png, and Fonts/segoeui.ttf and
//   Fonts/LiberationMono-Regular.ttf (fonts-liberation's Sans and Mono Regular);
// - "Blue": Background/tile.png (blue), UI/add.png;
// - "Green": UI/add.png.
// The shared test main installs "Default" in every test HOME, as the start's installers do;
// a test that needs no theme removes it. Themes whose files vary are made at test time with
// WriteTestTheme.
#include "c_tcustoresmgr.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "tbundlemaker.h"
#include "tscriptbundles.h"
#include "tsystemutils.h"

#include <QMap>
#include <QString>

namespace TestSupport {

inline QString ThemeFileName(const QString& name)
{
    return QStringLiteral("Themes/") + name + QStringLiteral("_THEME.dat");
}

// The fixed test theme's bundle in the build tree.
inline QString TestThemeBundle(const QString& name)
{
    return TestBundleDir() + ThemeFileName(name);
}

// Copies a fixed test theme into the user data folder's "Themes/".
inline bool InstallTestTheme(const QString& name)
{
    return InstallTestBundle(ThemeFileName(name), ThemeFileName(name));
}

// The bytes of a theme bundle of the given files (paths below ":/Vantrel/Themes/<name>/");
// "version.info" is the version given unless the files hold one.
inline QByteArray TestThemeBytes(const QString& name, QMap<QString, QByteArray> files,
                                 const QByteArray& version = "1.0.0")
{
    if (!files.contains(QStringLiteral("version.info"))) files.insert(QStringLiteral("version.info"), version);
    return MakeBundleBytes(files, QStringLiteral("/Vantrel/Themes/") + name);
}

// A theme of the given files written to the user data folder's "Themes/<name>_THEME.dat"
// (a registered copy there is released first: a mapped file is never rewritten). Its path,
// or "" after an ADD_FAILURE.
inline QString WriteTestTheme(const QString& name, QMap<QString, QByteArray> files, const QByteArray& version = "1.0.0")
{
    if (!files.contains(QStringLiteral("version.info"))) files.insert(QStringLiteral("version.info"), version);
    const QString target = GetAppDataLocation() + ThemeFileName(name);
    UnregisterResourceFile(target);
    QFile::remove(target);
    QDir().mkpath(GetAppDataLocation() + QStringLiteral("Themes"));
    return MakeBundle(files, QStringLiteral("/Vantrel/Themes/") + name, target);
}

// For tests of the theme's users with a controller already made: theme `name`, installed in
// the user data folder, becomes what the interface reads, as a selection leaves it before
// the reload: registered, the path manager's current theme, the custom resources listed
// again. The themes manager's own choice is not touched.
inline bool UseInstalledTheme(const QString& name)
{
    if (!RegisterResourceFile(GetAppDataLocation() + ThemeFileName(name))) return false;
    C_TPathManager::SetCurrentThemeName(name);
    C_TMain* main = C_TMain::Get();
    if (!main || !main->GetCustoManager()) return false;
    main->GetCustoManager()->Reload();
    return true;
}

}  // namespace TestSupport
