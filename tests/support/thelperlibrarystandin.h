#pragma once
// A stand-in for the maker's helper library "NoluW10", compiled from C source at test time.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace TestSupport {
// Builds folder/libNoluW10.so from the source; false when no C compiler exists or it fails.
// Load it as folder + "/NoluW10".
inline bool BuildHelperLibraryStandIn(const QString& folder, const QByteArray& source)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (compiler.isEmpty()) return false;
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/standin.c"));
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size()) return false;
    file.close();
    QProcess process;
    process.start(compiler, {"-shared", "-fPIC", "-o", folder + "/libNoluW10.so", file.fileName()});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace TestSupport
