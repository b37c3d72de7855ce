// The package manager over real packages: the controller's managers, bundles made at test
// time, the test clock for the extraction's pauses.
#include "../manager/c_tcontrollertest.h"
#include "c_tpackagebundles.h"

#include "c_tcalltracerecorder.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "c_tpackagemanager.h"
#include "c_tpackageprobe.h"
#include "c_tresourcemanager.h"
#include "c_ttracetap.h"
#include "c_ttestanswers.h"
#include "tconcretemanagers.h"
#include "tinstancecounters.h"
#include "testsupport.h"
#include "c_ttestseams.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <lua.hpp>

namespace {
// Tests the package manager both as a bare singleton and as the one owned by an attached
// controller. A load or stop is judged by three kinds of evidence: the order of calls in the
// trace, the created and deleted instance counts, and the folders left on disk. Log, trace and
// counts are shared by the process, so cases drain them or note their values just before the step
// under test. The fixture removes nlolk.dat before the controller starts, so a case that needs
// running scripts has to make its bundles before it calls Load.
QStringList ErrorLines(const QStringList& log)
{
    return log.filter(QRegularExpression(QStringLiteral("^ERROR ")));
}

// QFile does not create missing folders, so the parent path is made first. An existing file is
// truncated, and a short write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}  // namespace

TEST(PackageManager, OneInstanceBetweenCreateAndDelete)
{
    // Holds only if no earlier test left an instance behind.
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
    I_TPackageManager::Create();
    I_TPackageManager* first = I_TPackageManager::Get();
    ASSERT_NE(first, nullptr);
    // A second Create must keep the first instance, or pointers already handed out would dangle.
    I_TPackageManager::Create();
    EXPECT_EQ(I_TPackageManager::Get(), first);
    I_TPackageManager::Delete();
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
    I_TPackageManager::Delete();  // nothing left: nothing happens
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
}

TEST(PackageManager, ObsoleteAndNeutralOperations)
{
    I_TPackageManager::Create();
    I_TPackageManager* manager = I_TPackageManager::Get();
    // Drains what Create logged, so the count of three below covers the obsolete calls alone.
    TestSupport::TakeLogLines();
    EXPECT_EQ(manager->GetPackage(QStringLiteral("x")), nullptr);
    EXPECT_EQ(manager->GetPackageIdx(), 0);
    EXPECT_FALSE(manager->Unload());
    const QStringList lines = TestSupport::TakeLogLines();
    const char* expected[] = {"<ERROR> C_TPackageManager::GetPackage() > OBSOLETE",
                              "<ERROR> C_TPackageManager::GetPackageIdx() > OBSOLETE",
                              "<ERROR> C_TPackageManager::Unload() > OBSOLETE"};
    // Fatal on purpose: the loop indexes three lines and must not run on a shorter list.
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].contains(QLatin1String(expected[i]))) << lines[i].toStdString();

    EXPECT_TRUE(manager->Init());
    EXPECT_TRUE(manager->Reload());
    EXPECT_FALSE(manager->HasUpgradeFailed());
    EXPECT_EQ(manager->GetName(), QString());
    manager->SetName(QStringLiteral("Kept"));
    EXPECT_EQ(manager->GetName(), QStringLiteral("Kept"));
    // Without a package both answer true and nothing changes.
    TestSupport::TraceClear();
    EXPECT_TRUE(manager->FrameUpdate(true, false));
    EXPECT_TRUE(manager->StopPackage());
    // The whole trace is compared, so it also proves that stopping without a package resets no
    // manager.
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TPackageManager::StopPackage")});
    EXPECT_EQ(manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(manager->IsPackageRunning());
    I_TPackageManager::Delete();
}

// Gives each case an initialised, attached controller and empties log and trace afterwards, so
// that exact comparisons see only what the case itself did.
class PackageManagerTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        // Each case makes the bundles it reads.
        QFile::remove(GetAppDataLocation() + QStringLiteral("nlolk.dat"));
        CreateAndInit();
        Attach();
        m_manager = ConcretePackageManager();
        ASSERT_NE(m_manager, nullptr);
        TakeLog();
        TestSupport::TraceClear();
    }
    C_TItemManager* Items() const { return static_cast<C_TItemManager*>(m_main->GetItemManager()); }

    // Borrowed, not owned: it dangles once I_TPackageManager::Delete has run, so it must not be
    // used after that.
    C_TPackageManager* m_manager = nullptr;
};

// Fault: a package whose system item is missing never starts its scripts, yet runs; its
// update steps must not reach a state that was never opened.
TEST_F(PackageManagerTest, APackageWhoseStartFailsStillRuns)
{
    // Has to come before Load, because the item is looked up while the package initialises.
    TestSupport::Seams().LeaveOutPackageItem();
    // False reports the failed start, not a missing package: the new package still becomes the
    // current one and counts as running.
    EXPECT_FALSE(m_manager->Load(QStringLiteral("Main")));
    EXPECT_TRUE(m_manager->IsPackageRunning());
    C_TPackage* package = m_manager->GetCurrentPackage();
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->GetName(), QStringLiteral("Main"));
    EXPECT_TRUE(package->IsLoaded());
    EXPECT_TRUE(ErrorLines(TakeLog()).contains(QStringLiteral("ERROR C_TPackage::Init() > no package manager item found")));
    // The package's own update answers false while the manager's answers true, so the manager does
    // not pass that failure on. A hundred rounds with Step(30) between them add up to 3000, which
    // also catches a closed state being touched only on a later update.
    for (int step = 0; step < 100; ++step) {
        EXPECT_FALSE(package->FrameUpdate(true, false)) << step;
        EXPECT_TRUE(m_manager->FrameUpdate(true, false)) << step;
        Step(30);
    }
    EXPECT_EQ(m_manager->GetCurrentPackage(), package);
}

TEST_F(PackageManagerTest, LoadStartsTheScripts)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    // Whatever set-up left current is stopped first, so the load starts from no package.
    m_manager->StopPackage();
    EXPECT_TRUE(m_manager->Load(QStringLiteral("Main")));
    ASSERT_NE(m_manager->GetCurrentPackage(), nullptr);
    // An open Lua state is the sign that the scripts were started, which the failed start above
    // never reaches.
    EXPECT_NE(m_manager->GetCurrentPackage()->GetScriptBridge()->GetLuaState(), nullptr);
}

// The previous package is unloaded (its files go) but not stopped: its managers are not
// reset and its script does not shut.
TEST_F(PackageManagerTest, LoadReplacesTheCurrentPackage)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    ASSERT_TRUE(PackageBundles::MakeFixture());
    m_manager->StopPackage();
    m_manager->Load(QStringLiteral("Main"));
    C_TPackage* main = m_manager->GetCurrentPackage();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QDir(PackageBundles::ELFolder() + "Main").exists());
    // The counts are running totals for the process, so only their growth across the second load
    // means anything: one package created, one deleted.
    const int created = GetInstanceCreatedCount(QStringLiteral("C_TPackage"));
    const int deleted = GetInstanceDeletedCount(QStringLiteral("C_TPackage"));
    TestSupport::TraceClear();

    m_manager->Load(QStringLiteral("Fixture"));
    const QStringList trace = TestSupport::Trace();
    EXPECT_EQ(trace.indexOf(QStringLiteral("C_TPackageManager::Load(Fixture)")), 0);
    // The old package must be gone before the new one's system items are set up. indexOf gives -1
    // for an entry it does not find, so the deleted count below is what proves that the destructor
    // ran.
    EXPECT_LT(trace.indexOf(QStringLiteral("C_TPackage::~C_TPackage")), trace.indexOf(QStringLiteral("C_TItemManager::InitSystemItems")));
    EXPECT_EQ(trace.count(QStringLiteral("C_TItemManager::Reset")), 0) << "the old package was not stopped";
    // Main unpacks directly under the folder and Fixture under Packages, so the swap shows as one
    // directory vanishing and another appearing.
    EXPECT_FALSE(QDir(PackageBundles::ELFolder() + "Main").exists());
    EXPECT_TRUE(QDir(PackageBundles::ELFolder() + "Packages/Fixture").exists());
    ASSERT_NE(m_manager->GetCurrentPackage(), nullptr);
    EXPECT_EQ(m_manager->GetCurrentPackage()->GetName(), QStringLiteral("Fixture"));
    EXPECT_TRUE(m_manager->IsPackageRunning());
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TPackage")), created + 1);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TPackage")), deleted + 1);
}

TEST_F(PackageManagerTest, StopPackageStopsUnloadsAndDeletes)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    m_manager->StopPackage();
    const int created = GetInstanceCreatedCount(QStringLiteral("C_TPackage"));
    const int deleted = GetInstanceDeletedCount(QStringLiteral("C_TPackage"));
    auto* resources = static_cast<C_TResourceManager*>(m_main->GetResourceManager());
    // Fills the resource manager beforehand, so that the count seen at the item reset can be above
    // zero.
    ASSERT_TRUE(resources->InitSystemResources());
    m_manager->Load(QStringLiteral("Main"));
    ASSERT_TRUE(QDir(PackageBundles::ELFolder()).exists());
    TestSupport::TraceClear();

    // The items, then the resources are reset, before the script host goes.
    int resourcesAtItemReset = -1, resourcesAtBridgeEnd = -1;
    // Each tap runs its lambda at the moment the named call is traced. Both counts start at -1, so
    // a tap that never fires fails its check instead of passing as an empty manager. The counts
    // are captured by reference and declared before the taps, so they outlive them.
    C_TTraceTap atItems(QStringLiteral("C_TItemManager::Reset"), [&] { resourcesAtItemReset = resources->GetResourceCount(); });
    C_TTraceTap atBridge(QStringLiteral("C_TLUABridge::~C_TLUABridge"),
                         [&] { resourcesAtBridgeEnd = resources->GetResourceCount(); });
    EXPECT_TRUE(m_manager->StopPackage());
    // Above zero here and zero at the bridge's end places the resource reset between the two.
    EXPECT_GT(resourcesAtItemReset, 0);
    EXPECT_EQ(resourcesAtBridgeEnd, 0);
    EXPECT_FALSE(m_manager->IsPackageRunning());
    EXPECT_EQ(m_manager->GetCurrentPackage(), nullptr);
    EXPECT_FALSE(QDir(PackageBundles::ELFolder()).exists());
    // The filter keeps entries that mention Package or LUABridge or that end in Reset, which
    // leaves the shut-down order free of unrelated calls.
    EXPECT_EQ(TestSupport::Trace().filter(QRegularExpression(QStringLiteral("Package|Reset$|LUABridge"))),
              QStringList({QStringLiteral("C_TPackageManager::StopPackage"), QStringLiteral("C_TItemManager::Reset"),
                           QStringLiteral("C_TResourceManager::Reset"), QStringLiteral("C_TLUABridge::~C_TLUABridge"),
                           QStringLiteral("C_TPackage::~C_TPackage")}));
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TPackage")), created + 1);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TPackage")), deleted + 1);
    // Totals are compared here, not growth: no bridge at all may be left alive.
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TLUABridge")), GetInstanceDeletedCount(QStringLiteral("C_TLUABridge")));

    TestSupport::TraceClear();
    // A repeated stop succeeds and leaves only its own trace entry, and the update after it adds
    // none.
    EXPECT_TRUE(m_manager->StopPackage());
    EXPECT_TRUE(m_manager->FrameUpdate(true, true));
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TPackageManager::StopPackage")});
}

namespace {
// A plain C function registered with Lua captures nothing, so the count has to live outside the
// test.
int g_managerShuts = 0;
int CountManagerShut(lua_State*)
{
    ++g_managerShuts;
    // The number of results left on the Lua stack: none.
    return 0;
}
// A TShut in the running state that counts its calls.
bool CountShuts(C_TPackage* package)
{
    // Without a package or an open state the answer is false, so the caller's assertion fails
    // instead of a zero count looking like a result.
    lua_State* L = package ? package->GetScriptBridge()->GetLuaState() : nullptr;
    if (!L) return false;
    lua_register(L, "CountManagerShut", CountManagerShut);
    // Replaces any TShut the package's own scripts defined. luaL_dostring gives 0 only if the
    // chunk both compiled and ran.
    return luaL_dostring(L, "function TShut() CountManagerShut() return true end") == 0;
}
}  // namespace

// A package replaced by Load is unloaded without its script's shut-down; StopPackage runs
// it once.
TEST_F(PackageManagerTest, TheScriptShutsOnceWhenStoppedAndNotWhenReplaced)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    ASSERT_TRUE(PackageBundles::MakeFixture());
    m_manager->StopPackage();
    m_manager->Load(QStringLiteral("Main"));
    ASSERT_TRUE(CountShuts(m_manager->GetCurrentPackage()));
    m_manager->Load(QStringLiteral("Fixture"));
    EXPECT_EQ(g_managerShuts, 0);
    // The new package has a script state of its own, so the counting function must be installed
    // again. Without it the stop below would count nothing.
    ASSERT_TRUE(CountShuts(m_manager->GetCurrentPackage()));
    EXPECT_TRUE(m_manager->StopPackage());
    EXPECT_EQ(g_managerShuts, 1);
    EXPECT_TRUE(m_manager->StopPackage());
    EXPECT_EQ(g_managerShuts, 1);
}

// The manager's destructor deletes the package as it stands, without stopping it.
TEST_F(PackageManagerTest, DeletingTheManagerDeletesTheCurrentPackage)
{
    // No bundles are made, since only the package object matters here and not whether its scripts
    // start.
    m_manager->Load(QStringLiteral("Main"));
    ASSERT_NE(m_manager->GetCurrentPackage(), nullptr);
    const int deleted = GetInstanceDeletedCount(QStringLiteral("C_TPackage"));
    const int bridges = GetInstanceDeletedCount(QStringLiteral("C_TLUABridge"));
    TestSupport::TraceClear();
    I_TPackageManager::Delete();
    EXPECT_EQ(I_TPackageManager::Get(), nullptr);
    // The package's destructor is entered first and the bridge goes after it, the reverse of
    // StopPackage, which ends the bridge before deleting the package. No Reset entry appears
    // either.
    EXPECT_EQ(TestSupport::Trace(),
              QStringList({QStringLiteral("C_TPackageManager::~C_TPackageManager"), QStringLiteral("C_TPackage::~C_TPackage"),
                           QStringLiteral("C_TLUABridge::~C_TLUABridge")}));
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TPackage")), deleted + 1);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TLUABridge")), bridges + 1);
}

// Fault: a name from a room record, a join link or a saved meeting was joined into the
// folders the extraction removes, so "../../.." removed the user data folder.
TEST_F(PackageManagerTest, NamesThatLeaveThePackageFoldersAreRefused)
{
    const QString userData = PackageBundles::UserData();
    const QString inside = userData + QStringLiteral("sentinel.txt");
    // For a user data folder /u/data/ the cleaned path is /u, so this sentinel is
    // /u/sentinel-beside.txt, one level above the other.
    const QString beside = QDir::cleanPath(userData + QStringLiteral("..")) + QStringLiteral("/sentinel-beside.txt");
    ASSERT_TRUE(WriteFile(inside, "in"));
    ASSERT_TRUE(WriteFile(beside, "beside"));
    m_manager->Load(QStringLiteral("Main"));
    C_TPackage* current = m_manager->GetCurrentPackage();
    ASSERT_NE(current, nullptr);
    TakeLog();  // what the load of Main without its scripts said

    // The second name climbs one level further than the first, hence the sentinel beside the
    // folder as well as the one inside it.
    for (const QString& name : {QStringLiteral("../../.."), QStringLiteral("../../../..")}) {
        SCOPED_TRACE(name.toStdString());
        TestSupport::TraceClear();
        EXPECT_FALSE(m_manager->Load(name));
        EXPECT_EQ(ErrorLines(TakeLog()), QStringList{QStringLiteral("ERROR C_TPackageManager::Load() > invalid package name ") + name});
        EXPECT_TRUE(QFile::exists(inside));
        EXPECT_TRUE(QFile::exists(beside));
        // The name is checked before the current package is touched, so a bad name costs the user
        // nothing.
        EXPECT_EQ(m_manager->GetCurrentPackage(), current);
        EXPECT_TRUE(m_manager->IsPackageRunning());
        // Only the call itself is traced: no unload, no destructor and no item set-up followed it.
        EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TPackageManager::Load(") + name + QLatin1Char(')')});
    }
    // This one lies outside the user data folder, so the case removes it itself.
    QFile::remove(beside);
}

TEST_F(PackageManagerTest, PackageNamesRefusedAndAccepted)
{
    // Either kind of slash is refused anywhere in a name, and dots only when they are the whole
    // name. So "../x" fails on its slash while "..x" and "a.b" pass, and the empty name is
    // accepted too.
    const struct
    {
        QString name;
        bool accepted;
    } rows[] = {{"a/b", false}, {"a\\b", false}, {".", false},      {"..", false},   {"../x", false},
                {"Main", true}, {"Fixture", true}, {"a.b", true},     {"..x", true},   {"", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(C_TPackageManager::IsValidPackageName(row.name), row.accepted);
        C_TPackage* before = m_manager->GetCurrentPackage();
        // The result is not used, because an accepted name may still fail to start. The log line
        // is what tells a refusal from any other failure.
        m_manager->Load(row.name);
        const bool refused = ErrorLines(TakeLog()).contains(QStringLiteral("ERROR C_TPackageManager::Load() > invalid package name ") + row.name);
        EXPECT_EQ(refused, !row.accepted);
        if (row.accepted) {
            ASSERT_NE(m_manager->GetCurrentPackage(), nullptr);
            EXPECT_EQ(m_manager->GetCurrentPackage()->GetName(), row.name);
        } else {
            EXPECT_EQ(m_manager->GetCurrentPackage(), before);
        }
    }
}

TEST(PackageManager, BridgeRecordsItsValuesJoined)
{
    TestSupport::TraceClear();
    C_TLUABridge bridge;
    bridge.PlateformCallBack(QStringLiteral("INACTIVITY"), {2});
    // Mixed types show the written forms: the number 1, the bare text a and the word true, joined
    // by commas after the name.
    bridge.PlateformCallBack(QStringLiteral("X"), {1, QStringLiteral("a"), true});
    // An empty list must leave no trailing comma.
    bridge.PlateformCallBack(QStringLiteral("EMPTY"), {});
    bridge.TryToQuit(1);
    bridge.ProjectorUpdate(3, -4, false);
    // Read while the bridge is still alive, so its destructor is not in the list.
    EXPECT_EQ(TestSupport::Trace(),
              QStringList({QStringLiteral("C_TLUABridge::PlateformCallBack(INACTIVITY,2)"),
                           QStringLiteral("C_TLUABridge::PlateformCallBack(X,1,a,true)"),
                           QStringLiteral("C_TLUABridge::PlateformCallBack(EMPTY)"),
                           QStringLiteral("C_TLUABridge::TryToQuit(1)"),
                           QStringLiteral("C_TLUABridge::ProjectorUpdate(3,-4,false)")}));
}
