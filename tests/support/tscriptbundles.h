#pragma once
#include "tfileutils.h"

#include <QDir>
#include <QFile>
#include <QString>

// The script bundles the test tree builds into <build>/tests/bundles/: "nlolk.dat" (the test
// script libraries and a "Main" whose entry functions note their calls, version 1.0.3),
// "Fixture.dat", "Fixture_DESC.dat" and a bundle without a version file.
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

}  // namespace TestSupport
