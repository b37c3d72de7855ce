// scripts/standins.sh, the list of the stand-ins left in the tree, against a scan of the
// sources for the marker made here.
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// Gives an empty string when the variable is unset, so the test asserts on it before any path is
// built from it.
QString SourceDir()
{
    return qEnvironmentVariable("QELLAN_SOURCE_DIR");
}

// "file:line" of every line that opens a stand-in body, relative to the source tree.
QSet<QString> MarkedLines()
{
    QSet<QString> marked;
    // Anchored at the line start, with only white space allowed before it, so a mention of the
    // marker further along a line is not counted.
    const QRegularExpression marker(QStringLiteral("^\\s*TSTANDIN\\("));
    for (const char* folder : {"plateform", "launcher", "filepicker"}) {
        QDirIterator it(SourceDir() + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) continue;
            // Drops the root and the one slash after it: with root "/src", mid(5) turns
            // "/src/launcher/a.cpp" into "launcher/a.cpp", the form the script's entries are
            // compared in.
            const QString relative = file.fileName().mid(SourceDir().size() + 1);
            int number = 0;
            while (!file.atEnd()) {
                // Counted before the match, so the first line is number 1.
                ++number;
                if (marker.match(QString::fromUtf8(file.readLine())).hasMatch())
                    marked << relative + QLatin1Char(':') + QString::number(number);
            }
        }
    }
    return marked;
}
}  // namespace

TEST(StandInList, NamesEveryMarkedBodyOnceWithItsOperationAndCountsThemByClass)
{
    ASSERT_FALSE(SourceDir().isEmpty());
    QProcess script;
    script.setWorkingDirectory(QStringLiteral("/"));  // the script finds the tree by itself
    script.start(QStringLiteral("bash"), {SourceDir() + QStringLiteral("/scripts/standins.sh")});
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'));

    // Captures the place, the class and the operation; the optional "~" lets destructors through.
    const QRegularExpression entry(QStringLiteral("^(\\S+:\\d+) (\\w+)::(~?\\w+)$"));
    const QRegularExpression perClass(QStringLiteral("^  (\\w+)\\s+(\\d+)$"));
    QSet<QString> listed;
    QMap<QString, int> operationsOfClass;
    QMap<QString, int> countOfClass;
    QString total;
    for (const QString& line : lines) {
        const QRegularExpressionMatch op = entry.match(line);
        if (op.hasMatch()) {
            // Checked before the insertion, because the set would silently swallow a place listed
            // twice.
            EXPECT_FALSE(listed.contains(op.captured(1))) << line.toStdString();
            listed << op.captured(1);
            ++operationsOfClass[op.captured(2)];
            continue;
        }
        const QRegularExpressionMatch count = perClass.match(line);
        if (count.hasMatch()) countOfClass[count.captured(1)] = count.captured(2).toInt();
        // Stays empty when no such line is printed, and the comparison of the total below then
        // fails.
        if (line.endsWith(QLatin1String(" classes."))) total = line;
    }

    const QSet<QString> marked = MarkedLines();
    // Without a floor, a scan and a listing that both found nothing would compare equal.
    EXPECT_GT(marked.size(), 100);
    EXPECT_EQ(listed, marked);
    // The script's own count per class must agree with the tally of its entries, class by class.
    EXPECT_EQ(countOfClass, operationsOfClass);
    EXPECT_EQ(total, QStringLiteral("%1 stand-in operations in %2 classes.").arg(marked.size()).arg(countOfClass.size()));

    // Spot checks: a body whose entry goes on over two lines, and the two programs.
    const QRegularExpression twoLineEntry(
        QStringLiteral("^plateform/client/file/c_tpermaroomexporter\\.cpp:[0-9]+ C_TPermaRoomExporter::Export$"));
    EXPECT_GE(lines.indexOf(twoLineEntry), 0) << lines.join(QLatin1Char('\n')).toStdString();
    // value() gives 0 for a class that was not listed, so a missing one fails here too.
    EXPECT_EQ(countOfClass.value(QStringLiteral("Launcher")), 1);
    EXPECT_EQ(countOfClass.value(QStringLiteral("FilePicker")), 1);
}
