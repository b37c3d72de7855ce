/*
 * Runs pdfinfo on a file, waits for it to end and picks its text output apart line by line into a
 * plain struct.
 */
#pragma once
// What poppler's pdfinfo reads of a PDF file: page count, creator and each page's size in
// points. A file pdfinfo cannot read gives pages = -1 and the tool's output in error.
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

struct TPdfInfo
{
    int pages = -1;
    QString creator;
    QVector<QSizeF> pageSizes;  // points
    QString error;

    static TPdfInfo Read(const QString& path)
    {
        TPdfInfo info;
        QProcess tool;
        // With a page range pdfinfo prints a numbered size line for each page, the form the
        // pattern below needs; pages past 9999 are counted but get no size.
        tool.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("9999"), path});
        // waitForFinished also returns false when the tool could not start, so a missing pdfinfo
        // ends here too, as does a run longer than 20 seconds.
        if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            info.error = QStringLiteral("pdfinfo failed (is poppler-utils installed?): ") + tool.errorString() + QLatin1Char(' ')
                         + QString::fromLocal8Bit(tool.readAllStandardError());
            return info;
        }
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
        // "Page    1 size: 595.28 x 841.89 pts (A4)" gives QSizeF(595.28, 841.89).
        static const QRegularExpression pageSize(QStringLiteral("^Page\\s+\\d+\\s+size:\\s+([0-9.]+) x ([0-9.]+) pts"));
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("Pages:"))) info.pages = line.mid(6).trimmed().toInt();
            else if (line.startsWith(QLatin1String("Creator:"))) info.creator = line.mid(8).trimmed();
            const QRegularExpressionMatch m = pageSize.match(line);
            if (m.hasMatch()) info.pageSizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return info;
    }
};
