// scripts/check-sources.sh, run on a small tree with one planted line per case: each rule
// finds its fault, leaves the named form alone, and keeps to its group.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Gives an empty string when the variable is unset. The test asserts against that first, since the
// script path would otherwise become "/scripts/check-sources.sh". The folder must be absolute,
// because RunCheck starts bash in "/".
QString SourceDir()
{
    return qEnvironmentVariable("QELLAN_SOURCE_DIR");
}

struct S_TRun
{
    // Stays -1 when the script does not start or runs past the time limit. The test expects only
    // 0, 1 or 2, so such a run fails its comparison instead of passing as a clean tree.
    int exitCode = -1;
    QString output;
};

// The script on the tree at root, for the groups given (all when none).
S_TRun RunCheck(const QString& root, const QStringList& groups)
{
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QELLAN_CHECK_ROOT"), root);
    script.setProcessEnvironment(env);
    // Away from both the source folder and the planted tree, so the script has to find its files
    // through QELLAN_CHECK_ROOT and not through the current folder.
    script.setWorkingDirectory(QStringLiteral("/"));
    script.start(QStringLiteral("bash"), QStringList{SourceDir() + QStringLiteral("/scripts/check-sources.sh")} + groups);
    S_TRun run;
    if (!script.waitForFinished(60000)) return run;
    run.exitCode = script.exitCode();
    // All of standard output comes first, then all of standard error, so the order of lines across
    // the two is not kept.
    run.output = QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
    return run;
}

bool Plant(const QString& root, const QString& path, const QString& line)
{
    const QString full = root + QLatin1Char('/') + path;
    if (!QDir().mkpath(QFileInfo(full).path())) return false;
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(("int f()\n{\n" + line + "\n}\n").toUtf8());
    return true;
}
}  // namespace

TEST(SourceCheck, EachRuleFindsItsFaultInItsGroupOnly)
{
    ASSERT_FALSE(SourceDir().isEmpty());
    struct S_TCase
    {
        const char* path;
        const char* line;
        const char* group;  // the group that must fail; nullptr: none does
    };
    const QList<S_TCase> cases = {
        {"plateform/client/network/a.cpp", "    SetStatus(2);", "literals"},
        {"plateform/client/network/a.cpp", "    network->SetStatus(TConnectionStatus::kLogged);", nullptr},
        {"plateform/client/renderer/a.cpp", "    case 4: break;", "literals"},
        {"plateform/client/renderer/a.cpp", "    case 12: return 1;", "literals"},
        {"plateform/client/renderer/a.cpp", "    case C_TScene::kScaleFit: break;", nullptr},
        {"plateform/client/renderer/a.cpp", "    case 0x10: break;", nullptr},
        // The codec file that reads a variant off the frame keeps its numbers.
        {"plateform/client/utils/c_tcryptoxor32.cpp", "    case 2: return 1;", nullptr},
        // The option store's option cases belong to the numbering group.
        {"plateform/client/manager/c_tmain_conf.cpp", "    case 8: break;", "numbering"},
        {"plateform/client/manager/a.cpp", "    main->SetConfOption(17, 1);", "numbering"},
        {"plateform/client/manager/a.cpp", "    const QString key = MakeConfKey(42);", "numbering"},
        {"plateform/client/manager/a.cpp", "    main->GetConfOption(TConfOption::PROXY_TYPE);", nullptr},
        {"plateform/client/manager/a.cpp", "    // option 17, stored as \"#17#\"", nullptr},
        {"plateform/client/items/a.cpp", "    item->SetFlag(4, true);", "numbering"},
        {"plateform/client/items/a.cpp", "    item->SetFlag(C_TItem::FLAG_LOCKED, true);", nullptr},
        {"plateform/client/olk/c_tluabridge_constants.cpp", "    {\"FLAG_LOCKED\", 4},", "numbering"},
        {"plateform/client/olk/c_tluabridge_constants.cpp", "    {\"FLAG_LOCKED\", C_TItem::FLAG_LOCKED},", nullptr},
    };
    const QStringList groups = {"literals", "numbering"};
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A new tree for each case: several cases share a path, and a fault left by one would fail
        // the next.
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        ASSERT_TRUE(Plant(tree.path(), QString::fromLatin1(c.path), QString::fromLatin1(c.line)));
        for (const QString& group : groups) {
            // One group at a time shows which one reports: "SetStatus(2);" must give 1 under
            // "literals" and 0 under "numbering".
            const S_TRun run = RunCheck(tree.path(), {group});
            const bool mustFail = c.group && group == QLatin1String(c.group);
            EXPECT_EQ(run.exitCode, mustFail ? 1 : 0) << group.toStdString() << "\n" << run.output.toStdString();
            if (mustFail) {
                EXPECT_TRUE(run.output.contains(QString::fromLatin1(c.path) + QStringLiteral(":3:")))
                    << run.output.toStdString();
            }
        }
        // With no group named, every group runs.
        EXPECT_EQ(RunCheck(tree.path(), {}).exitCode, c.group ? 1 : 0);
    }
    // An unknown group name gives 2, apart from the 1 of a found fault. The tree is empty, so no
    // planted line plays a part.
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(RunCheck(tree.path(), {QStringLiteral("numbers")}).exitCode, 2);
}
