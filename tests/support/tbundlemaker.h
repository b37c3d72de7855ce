#pragma once
#include "tbundlepacker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

// Bundles made at test time, for the cases that vary versions, sizes and file counts. The
// fixed bundles are packed by the build (tscriptbundles.h).
namespace TestSupport {

// Packs files (resource paths relative to prefix, such as "version.info" under
// "/QRCPackage/P1") into outFile with "rcc -binary -no-compress". Returns outFile, or "" after
// a test failure.
inline QString MakeBundle(const QMap<QString, QByteArray>& files, const QString& prefix, const QString& outFile)
{
    if (PackBundle(files, prefix, outFile)) return outFile;
    ADD_FAILURE() << "cannot pack a bundle into " << outFile.toStdString();
    return QString();
}

// The bytes of such a bundle.
inline QByteArray MakeBundleBytes(const QMap<QString, QByteArray>& files, const QString& prefix)
{
    QTemporaryDir work;
    const QString made = MakeBundle(files, prefix, work.filePath(QStringLiteral("bundle.dat")));
    QFile file(made);
    return !made.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace TestSupport
