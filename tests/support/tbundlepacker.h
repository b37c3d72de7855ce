#pragma once
#include "tsystemutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QTemporaryDir>

// Resource bundles packed at run time by Qt's resource compiler, for tests and benchmarks
// (no test framework here; tbundlemaker.h reports failures to GoogleTest).
namespace TestSupport {

// Qt's resource compiler of this Qt; /usr/bin/rcc is a chooser link that may pick another.
inline QString RccProgram()
{
    return QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/rcc");
}

// Packs files (resource paths relative to prefix, such as "version.info" under
// "/QRCPackage/P1") into outFile in the binary format. Uncompressed unless compress is set;
// "version.info" is always stored uncompressed, as the client reads its raw bytes. An
// existing outFile is removed first. False when a file or rcc failed.
inline bool PackBundle(const QMap<QString, QByteArray>& files, const QString& prefix, const QString& outFile,
                       bool compress = false)
{
    QTemporaryDir work;
    if (!work.isValid()) return false;
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"") + prefix.toHtmlEscaped() + QStringLiteral("\">\n");
    int index = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++index) {
        // Stored under a plain name of its own, so any resource path can be given.
        const QString stored = work.filePath(QStringLiteral("f%1").arg(index));
        QFile file(stored);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size()) return false;
        const bool raw = QFileInfo(it.key()).fileName() == QLatin1String("version.info");
        qrc += QStringLiteral("    <file alias=\"") + it.key().toHtmlEscaped() + QLatin1Char('"') +
               (raw ? QStringLiteral(" compression-algorithm=\"none\"") : QString()) + QLatin1Char('>') +
               stored.toHtmlEscaped() + QStringLiteral("</file>\n");
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    const QString qrcFile = work.filePath(QStringLiteral("bundle.qrc"));
    QFile list(qrcFile);
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc.toUtf8()) < 0) return false;
    list.close();
    QDir().mkpath(QFileInfo(outFile).absolutePath());
    QFile::remove(outFile);
    QStringList arguments{QStringLiteral("-binary")};
    if (!compress) arguments << QStringLiteral("-no-compress");
    arguments << qrcFile << QStringLiteral("-o") << outFile;
    return RunProcess(RccProgram(), arguments, QString(), kRunProcessStartTimeoutMs, 120000) == 0 &&
           QFileInfo::exists(outFile);
}

}  // namespace TestSupport
