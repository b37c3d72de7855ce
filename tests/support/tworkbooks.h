#pragma once
// Workbooks written and read by tests/support/workbooks.py (openpyxl): the fixtures, and what
// an outside reader sees in a workbook we wrote.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace TestSupport {
// Runs "workbooks.py <arguments>"; its standard output, or empty with a test failure.
inline QByteArray RunWorkbookScript(const QStringList& arguments)
{
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/support/workbooks.py")} + arguments);
    const bool finished = script.waitForFinished(50000);
    EXPECT_TRUE(finished) << "workbooks.py " << arguments.join(' ').toStdString();
    const QByteArray output = script.readAllStandardOutput();
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    return finished && script.exitCode() == 0 ? output : QByteArray();
}

// "fixture", "raw", "xlsm": the fixture workbook of that kind at path.
inline void WriteWorkbookFixture(const QString& kind, const QString& path)
{
    RunWorkbookScript({kind, path});
}

// The JSON dump of the workbook (sheets, active, defined_names, cells per sheet, entries).
inline QJsonObject DumpWorkbook(const QString& path)
{
    return QJsonDocument::fromJson(RunWorkbookScript({QStringLiteral("dump"), path})).object();
}

inline QJsonObject DumpedCell(const QJsonObject& dump, const QString& sheet, const QString& cell)
{
    return dump.value(QStringLiteral("cells")).toObject().value(sheet).toObject().value(QStringLiteral("cells")).toObject().value(cell).toObject();
}
}  // namespace TestSupport
