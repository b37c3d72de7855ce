#pragma once
// What zbar-tools' zbarimg reads of a QR-code picture, without its line end: empty when it
// finds no code, "<not saved>" or "<zbarimg did not end>" when it could not be asked.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {
inline QByteArray QrReadBack(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(path, "PNG")) return "<not saved>";
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(30000)) return "<zbarimg did not end>";
    QByteArray text = zbar.readAllStandardOutput();
    if (text.endsWith('\n')) text.chop(1);
    return text;
}
}  // namespace TestSupport
