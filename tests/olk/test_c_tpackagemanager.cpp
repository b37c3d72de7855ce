#include "c_tcalltracerecorder.h"
#include "c_tpackage.h"
#include "c_tpackagemanager.h"
#include "tconcretemanagers.h"
#include "c_ttestanswers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
QStringList TraceSince(int start)
{
    return TestSupport::Trace().mid(start);
}
}

TEST(PackageManager, LoadReplacesTheCurrentPackageAndStopPackageDropsIt)
{
    TestSupport::Arm(QStringLiteral("C_TPackageManager::Load"), true);
    I_TPackageManager::Create();
    C_TPackageManager* manager = ConcretePackageManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(manager->IsPackageRunning());
    EXPECT_TRUE(manager->StopPackage());  // nothing runs: still true

    TestSupport::TraceClear();
    EXPECT_TRUE(manager->Load(QStringLiteral("Main")));
    ASSERT_NE(manager->GetCurrentPackage(), nullptr);
    EXPECT_EQ(manager->GetCurrentPackage()->GetName(), QStringLiteral("Main"));
    EXPECT_NE(manager->GetCurrentPackage()->GetScriptBridge(), nullptr);
    EXPECT_TRUE(manager->IsPackageRunning());

    // A second load deletes the first package and its bridge before the new one is current.
    EXPECT_TRUE(manager->Load(QStringLiteral("Other")));
    EXPECT_EQ(manager->GetCurrentPackage()->GetName(), QStringLiteral("Other"));
    EXPECT_TRUE(manager->IsPackageRunning());

    EXPECT_TRUE(manager->StopPackage());
    EXPECT_EQ(manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(manager->IsPackageRunning());
    EXPECT_EQ(TestSupport::Trace(),
              QStringList({QStringLiteral("C_TPackageManager::Load(Main)"), QStringLiteral("C_TPackageManager::Load(Other)"),
                           QStringLiteral("C_TPackage::~C_TPackage"), QStringLiteral("C_TLUABridge::~C_TLUABridge"),
                           QStringLiteral("C_TPackageManager::StopPackage"), QStringLiteral("C_TPackage::~C_TPackage"),
                           QStringLiteral("C_TLUABridge::~C_TLUABridge")}));

    // Unload drops it as well; deleting the manager deletes a package still loaded.
    manager->Load(QStringLiteral("Main"));
    const int beforeUnload = TestSupport::Trace().size();
    EXPECT_TRUE(manager->Unload());
    EXPECT_EQ(manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(manager->IsPackageRunning());
    EXPECT_EQ(TraceSince(beforeUnload).first(), QStringLiteral("C_TPackageManager::Unload"));

    manager->Load(QStringLiteral("Main"));
    const int beforeDelete = TestSupport::Trace().size();
    I_TPackageManager::Delete();
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
    EXPECT_EQ(TraceSince(beforeDelete),
              QStringList({QStringLiteral("C_TPackageManager::~C_TPackageManager"),
                           QStringLiteral("C_TPackage::~C_TPackage"), QStringLiteral("C_TLUABridge::~C_TLUABridge")}));
}

// Checks of the stand-ins' own answers, rewritten when the script host lands: without an
// armed answer a load loads nothing (the program's home package never runs) and says so, no
// load is in progress, and a package's items never count as all acquired.
TEST(PackageManager, StandInAnswersNothingLoadedUnlessArmed)
{
    I_TPackageManager::Create();
    C_TPackageManager* manager = ConcretePackageManager();
    ASSERT_NE(manager, nullptr);
    TestSupport::TakeLogLines();
    TestSupport::TraceClear();
    EXPECT_FALSE(manager->Load(QStringLiteral("Main")));
    EXPECT_EQ(manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(manager->IsPackageRunning());
    EXPECT_FALSE(manager->IsLoading());
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TPackageManager::Load(Main)")});
    const QStringList lines = TestSupport::TakeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("<ERROR> C_TPackageManager::Load() > Main not loaded: no script host")))
        << lines[0].toStdString();

    // An armed load replaces the package; the next unarmed one drops it again.
    TestSupport::Arm(QStringLiteral("C_TPackageManager::Load"), true, 1);
    EXPECT_TRUE(manager->Load(QStringLiteral("Main")));
    ASSERT_NE(manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(manager->Load(QStringLiteral("Other")));
    EXPECT_EQ(manager->GetCurrentPackage(), nullptr);
    I_TPackageManager::Delete();
}

TEST(PackageManager, StandInItemsLockedAnswersFalseUnlessArmed)
{
    C_TPackage package(QStringLiteral("Main"));
    EXPECT_FALSE(package.AreItemForAllLocked());
    TestSupport::Arm(QStringLiteral("C_TPackage::AreItemForAllLocked"), true, 1);
    EXPECT_TRUE(package.AreItemForAllLocked());
    EXPECT_FALSE(package.AreItemForAllLocked());
    EXPECT_FALSE(package.AreItemForAllLocked());
}

TEST(PackageManager, BridgeRecordsItsValuesJoined)
{
    TestSupport::TraceClear();
    C_TLUABridge bridge;
    bridge.PlateformCallBack(QStringLiteral("INACTIVITY"), {2});
    bridge.PlateformCallBack(QStringLiteral("X"), {1, QStringLiteral("a"), true});
    bridge.PlateformCallBack(QStringLiteral("EMPTY"), {});
    bridge.TryToQuit(1);
    bridge.ProjectorUpdate(3, -4, false);
    EXPECT_EQ(TestSupport::Trace(),
              QStringList({QStringLiteral("C_TLUABridge::PlateformCallBack(INACTIVITY,2)"),
                           QStringLiteral("C_TLUABridge::PlateformCallBack(X,1,a,true)"),
                           QStringLiteral("C_TLUABridge::PlateformCallBack(EMPTY)"),
                           QStringLiteral("C_TLUABridge::TryToQuit(1)"),
                           QStringLiteral("C_TLUABridge::ProjectorUpdate(3,-4,false)")}));
}
