#pragma once
#include "tsystemutils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QTemporaryDir>

// Bundles made at test time, for the cases that vary versions, sizes and file counts. The
// fixed bundles are packed by the build (tscriptbundles.h).
namespace TestSupport {

// Qt's resource compiler of this Qt; /usr/bin/rcc is a chooser link that may pick another.
inline QString RccProgram()
{
    return QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/rcc");
}

// Packs files (resource paths relative to prefix, such as "version.info" under
// "/QRCPackage/P1") into outFile with "rcc -binary -no-compress". Returns outFile, or "" after
// a test failure naming what went wrong.
inline QString MakeBundle(const QMap<QString, QByteArray>& files, const QString& prefix, const QString& outFile)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        ADD_FAILURE() << "no temporary folder for a bundle";
        return QString();
    }
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"") + prefix.toHtmlEscaped() + QStringLiteral("\">\n");
    int index = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++index) {
        // Stored under a plain name of their own, so any resource path can be given.
        const QString stored = work.filePath(QStringLiteral("f%1").arg(index));
        QFile file(stored);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size()) {
            ADD_FAILURE() << "cannot write " << stored.toStdString();
            return QString();
        }
        qrc += QStringLiteral("    <file alias=\"") + it.key().toHtmlEscaped() + QStringLiteral("\">") +
               stored.toHtmlEscaped() + QStringLiteral("</file>\n");
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    const QString qrcFile = work.filePath(QStringLiteral("bundle.qrc"));
    QFile list(qrcFile);
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc.toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write " << qrcFile.toStdString();
        return QString();
    }
    list.close();
    QDir().mkpath(QFileInfo(outFile).absolutePath());
    QFile::remove(outFile);
    const int code = RunProcess(RccProgram(),
                                {QStringLiteral("-binary"), QStringLiteral("-no-compress"), qrcFile,
                                 QStringLiteral("-o"), outFile},
                                QString());
    if (code != 0 || !QFileInfo::exists(outFile)) {
        ADD_FAILURE() << "rcc answered " << code << " for " << outFile.toStdString();
        return QString();
    }
    return outFile;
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
