// The helper-program runner: what it answers for programs that end, fail, crash, hang or are
// missing, and that it leaves no process behind.
#include "c_tnetworkhelper.h"
#include "c_tscriptedhelperprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(C_TNetworkHelper, AnswersTheExitCodeOfAProgramThatEnds)
{
    for (int code : {0, 1, 3}) {
        C_TScriptedHelperProgram helper(code);
        const C_TNetworkHelper::S_TRunResult run = C_TNetworkHelper::RunHelper(10000, nullptr);
        EXPECT_TRUE(run.m_ended) << code;
        EXPECT_EQ(run.m_exitCode, code);
        EXPECT_FALSE(run.m_killed);
    }
    // Checked after the loop, so it covers the children of all three runs.
    EXPECT_FALSE(C_TScriptedHelperProgram::ChildLeft());
}

TEST(C_TNetworkHelper, KillsAndReapsAProgramPastItsLimitOrOnStop)
{
    // The program would end with code 0 but outlasts the 300 ms limit, so the answer is -1 and not
    // the code it was going to give.
    C_TScriptedHelperProgram helper(0, 60);
    C_TNetworkHelper::S_TRunResult run = C_TNetworkHelper::RunHelper(300, nullptr);
    EXPECT_FALSE(run.m_ended);
    EXPECT_EQ(run.m_exitCode, -1);
    EXPECT_TRUE(run.m_killed);
    EXPECT_FALSE(C_TScriptedHelperProgram::ChildLeft());

    // A stop is noticed within a slice, long before the limit.
    int asked = 0;
    // Answers false for the first two questions and true for the third. A count of exactly three
    // also shows that nothing is asked after the stop.
    run = C_TNetworkHelper::RunHelper(60000, [&] { return ++asked > 2; });
    EXPECT_TRUE(run.m_killed);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(C_TScriptedHelperProgram::ChildLeft());
}

TEST(C_TNetworkHelper, AMissingOrCrashingProgramAnswersMinusOne)
{
    // A program that cannot be started has neither ended nor been killed; only the -1 is shared
    // with the crash below.
    C_TNetworkHelper::SetHelperPath(QStringLiteral("/nonexistent/NoluNetwork"));
    C_TNetworkHelper::S_TRunResult run = C_TNetworkHelper::RunHelper(10000, nullptr);
    EXPECT_FALSE(run.m_ended);
    EXPECT_EQ(run.m_exitCode, -1);
    EXPECT_FALSE(run.m_killed);
    // The path is static, so it is reset here and again below to keep later tests from using it.
    C_TNetworkHelper::SetHelperPath(QString());

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/NoluNetwork");
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // $$ is the shell's own process id, so the script ends itself by a signal and leaves no exit
    // code.
    script.write("#!/bin/sh\nkill -SEGV $$\n");
    // Linux can refuse to run a file that is still open for writing, so it is closed before the
    // run.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    C_TNetworkHelper::SetHelperPath(path);
    run = C_TNetworkHelper::RunHelper(10000, nullptr);
    C_TNetworkHelper::SetHelperPath(QString());
    // A crash does count as ended, which tells it from a program that never started.
    EXPECT_TRUE(run.m_ended);
    EXPECT_EQ(run.m_exitCode, -1);
}

TEST(C_TNetworkHelper, TheProgramIsTheApplicationFoldersUnlessAPathIsSet)
{
    EXPECT_TRUE(C_TNetworkHelper::HelperPath().endsWith(QStringLiteral("/NoluNetwork")));
    C_TNetworkHelper::SetHelperPath(QStringLiteral("/x/y"));
    EXPECT_EQ(C_TNetworkHelper::HelperPath(), "/x/y");
    C_TNetworkHelper::SetHelperPath(QString());
    EXPECT_NE(C_TNetworkHelper::HelperPath(), "/x/y");
}
