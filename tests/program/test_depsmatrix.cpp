// scripts/deps-matrix.sh, the folder include matrix and its bottom-layer rule: on the real tree
// and on small trees made here, one include each, that it must let through or refuse.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString DepsSourceDir()
{
    return qEnvironmentVariable("QELLAN_SOURCE_DIR");
}

struct S_TDepsRun
{
    int exitCode = -1;
    QString out;
};

S_TDepsRun RunDepsMatrix(const QStringList& arguments)
{
    QProcess script;
    script.setWorkingDirectory(QStringLiteral("/"));  // the script finds the tree by itself
    script.start(QStringLiteral("bash"), QStringList{DepsSourceDir() + QStringLiteral("/scripts/deps-matrix.sh")} + arguments);
    S_TDepsRun run;
    if (!script.waitForFinished(60000)) return run;
    run.exitCode = script.exitCode();
    run.out = QString::fromUtf8(script.readAllStandardOutput()) + QString::fromUtf8(script.readAllStandardError());
    return run;
}

bool WriteSourceFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}  // namespace

TEST(DepsMatrix, TheTreeKeepsItsBottomLayerAndEveryFolderHasItsRow)
{
    ASSERT_FALSE(DepsSourceDir().isEmpty());
    const S_TDepsRun run = RunDepsMatrix({});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    const QStringList folders =
        QDir(DepsSourceDir() + QStringLiteral("/plateform/client")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_GT(folders.size(), 10);
    for (int n = 0; n < folders.size(); ++n) {
        const QString row = QStringLiteral("%1  %2 ").arg(n + 1, 2).arg(folders[n]);
        EXPECT_TRUE(run.out.contains(row)) << row.toStdString() << "\n" << run.out.toStdString();
    }
}

// Each case: a folder's file with one include of a header that another folder (or none) holds.
TEST(DepsMatrix, RefusesOnlyABottomFolderIncludingFromAbove)
{
    struct S_TCase
    {
        const char* from;     // the including file, under the client folder
        const char* include;  // the include's text
        bool refused;
    };
    const S_TCase cases[] = {
        {"utils/c_tlog.cpp", "c_tmain.h", true},            // bottom to above
        {"global/s_tmsg.cpp", "c_titem.h", true},           // the codec to the items
        {"platform/c_tseam.cpp", "c_tmain.h", true},        // the seams to the controller
        {"utils/c_tlog.cpp", "manager/c_tmain.h", true},    // written with its folder
        {"utils/c_tlog.cpp", "s_tmsg.h", false},            // within the bottom layer
        {"platform/c_tseam.cpp", "c_tlog.h", false},        // within the bottom layer
        {"manager/c_tmain.cpp", "c_titem.h", false},        // above to above
        {"items/c_titem.cpp", "c_tlog.h", false},           // above to bottom
        {"utils/c_tlog.cpp", "QString", false},             // no folder holds it
        {"utils/c_tlog.cpp", "qt_generated.h", false},      // no folder holds it
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " includes " + c.include);
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        const QString client = tree.path() + QStringLiteral("/client");
        // One header per folder, so every include above names a folder's header.
        for (const char* header : {"utils/c_tlog.h", "global/s_tmsg.h", "platform/c_tseam.h", "manager/c_tmain.h",
                                   "items/c_titem.h"})
            ASSERT_TRUE(WriteSourceFile(client + QLatin1Char('/') + QLatin1String(header), "#pragma once\n"));
        ASSERT_TRUE(WriteSourceFile(client + QLatin1Char('/') + QLatin1String(c.from),
                              QByteArray("#include <QtGlobal>\n#include \"") + c.include + "\"\n"));

        const S_TDepsRun run = RunDepsMatrix({client});
        EXPECT_EQ(run.exitCode, c.refused ? 1 : 0) << run.out.toStdString();
        const QString line = QString::fromLatin1(c.from) + QStringLiteral(":2: ");
        EXPECT_EQ(run.out.contains(line), c.refused) << run.out.toStdString();
    }
}
