// ctest: one process per case
// (Its cases read state an earlier case leaves behind in the process: not traced yet.)
// The script package between its bundles, the item and resource managers and the room
// server: extraction, start-up, the table steps and the stop. Bundles are made by the cases
// with Qt's resource compiler; the bridge's own behaviour is tested with the bridge.
#include "../items/c_tlocalidentity.h"
#include "../manager/c_tcontrollertest.h"
#include "c_tpackagebundles.h"

#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"
#include "c_ttracetap.h"
#include "tinstancecounters.h"
#include "c_ttestseams.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <lua.hpp>

#include <memory>

namespace {
// The id under which the package looks up its referencer. The cases that build the item themselves
// must use it too, or Start finds no referencer.
constexpr quint32 kReferencer = 1024;
// Larger than 16 bits can hold, so it can be an item id but not a property id. The property lists
// store longs, hence the qint32 casts further down.
constexpr quint32 kShared = 3355448;
// The local user in the cases that set an identity. kOther stands for somebody else, so an item it
// holds does not count as acquired here.
constexpr quint64 kMe = 0x42;
constexpr quint64 kOther = 0x77;

// Matches the start of the line and keeps the order, so comparing the result with a whole list
// also catches missing, repeated and swapped lines. Blanks in the prefix count: "LOG1 C_T" does
// not match a line that starts with "LOG1  C_T".
QStringList Lines(const QStringList& log, const QString& prefix)
{
    QStringList out;
    for (const QString& line : log)
        if (line.startsWith(prefix)) out << line;
    return out;
}

// The package's own LOG1 lines: the version reports it hands the back end log theirs too.
QStringList PackageLines(const QStringList& log)
{
    QStringList out;
    for (const QString& line : Lines(log, "LOG1 "))
        if (!line.startsWith("LOG1 C_TNoluBE::") && !line.startsWith("LOG1 C_THttp::")) out << line;
    return out;
}
}  // namespace

// Fixture that owns one package at a time. m_main, m_clock and m_gui are inherited, and the
// managers are reached through m_main.
class PackageTest : public C_TControllerTest
{
protected:
    // The old libraries bundle goes before the controller is created, so a case that does not call
    // MakeLibraries runs without one. Log and trace are emptied last, because many cases compare
    // whole lists or exact counts and would otherwise see the lines of the start-up.
    void SetUp() override
    {
        // Each case makes the bundles it reads.
        QFile::remove(GetAppDataLocation() + QStringLiteral("nlolk.dat"));
        CreateAndInit();
        Attach();
        TakeLog();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        // Unload comes before the delete because deleting a package leaves its extracted files on
        // disk, where a later case would find them. The pointer is null when a case has already
        // reset it.
        if (m_package) {
            m_package->Unload();
            m_package.reset();
        }
    }

    // Replaces the package of an earlier call: the new one is constructed first, then the old one
    // is deleted without an Unload. The returned pointer is good until the next Make or reset.
    // Prepare runs here, so a case can go straight to Load.
    C_TPackage* Make(const QString& name)
    {
        m_package = std::make_unique<C_TPackage>(name);
        EXPECT_TRUE(m_package->Prepare());
        return m_package.get();
    }
    // The controller hands out a base pointer, and the cases need methods of the concrete class.
    // The cast is unchecked and relies on the controller having created this very type.
    C_TItemManager* Items() const { return static_cast<C_TItemManager*>(m_main->GetItemManager()); }
    C_TResourceManager* Resources() const { return static_cast<C_TResourceManager*>(m_main->GetResourceManager()); }

    // The referencer as the table's scripts fill it: property 40 lists the per-user
    // properties, each holding one item id per slot.
    C_TItem* Referencer(const QList<qint32>& references, const QMap<quint16, QList<qint32>>& perUser)
    {
        // Handed to the item manager and not deleted here. The fixed id means a second call needs
        // an Items()->Reset() first, as the row loop of StartReadsTheReferencer does.
        C_TItem* referencer = new C_TItem(Items(), kReferencer);
        EXPECT_TRUE(Items()->AddItem(referencer));
        C_TProperty* list =
            referencer->CreateProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL, I_TProperty::TLong,
                                       quint16(references.size()), false);
        for (int i = 0; i < references.size(); ++i) list->SetLong(i, references[i], true);
        for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it) {
            // The property gets exactly as many entries as the list, so a list shorter than the
            // user's slot gives a property that really has no entry there.
            C_TProperty* p = referencer->CreateProperty(it.key(), I_TProperty::TLong, quint16(it->size()), false);
            for (int i = 0; i < it->size(); ++i) p->SetLong(i, it->at(i), true);
        }
        return referencer;
    }
    // Acquires before adding, so the item already has its owner when the package first finds it in
    // the manager.
    C_TItem* Owned(quint32 id, quint64 owner)
    {
        C_TItem* item = new C_TItem(Items(), id);
        item->TryAcquire(owner);
        EXPECT_TRUE(Items()->AddItem(item));
        return item;
    }

    std::unique_ptr<C_TPackage> m_package;
};

// ---- names and folders

TEST_F(PackageTest, NamesFoldersAndRenderer)
{
    // "Main" and the empty name share the Main/ folder directly under the extraction folder, while
    // "Fixture" gets a folder of its own under Packages/.
    const QString extraction = PackageBundles::UserData() + QStringLiteral("cache/ELFolder/");
    EXPECT_EQ(PackageBundles::ELFolder(), extraction);
    const struct
    {
        QString name;
        QString path;
    } rows[] = {{"Fixture", extraction + "Packages/Fixture/"}, {"Main", extraction + "Main/"}, {"", extraction + "Main/"}};
    for (const auto& row : rows) {
        C_TPackage* package = Make(row.name);
        EXPECT_EQ(package->GetName(), row.name);
        EXPECT_EQ(package->GetInternalName(), row.name);
        EXPECT_EQ(package->GetVersion(), "5.2");
        EXPECT_EQ(package->GetPath(), row.path);
        // Make prepares the package but does not load it, so there is no bridge at this point.
        // Callers have to expect null from GetScriptBridge until Load has run.
        EXPECT_FALSE(package->IsLoaded());
        EXPECT_EQ(package->GetScriptBridge(), nullptr);
    }
    ASSERT_NE(C_TRendererView2DM::GetInstance(), nullptr);
    // m_package is now the one from the last row, with the empty name. Kind 0 gives the shared 2D
    // renderer and the other kinds tried give null.
    EXPECT_EQ(m_package->GetRenderer(0), C_TRendererView2DM::GetInstance());
    for (int kind : {1, 2, -1}) EXPECT_EQ(m_package->GetRenderer(kind), nullptr) << kind;
}

// ---- extraction

TEST_F(PackageTest, LoadOfMainExtractsTheLibrariesMainAndTheDescriptions)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    // The description travels in a bundle of its own, yet it is Main's load that unpacks it, into
    // DESC/Fixture below Main.
    ASSERT_TRUE(PackageBundles::MakeFixtureDescription());
    // Left from an earlier run: the extraction starts from empty folders.
    QDir().mkpath(PackageBundles::ELFolder() + "Main/DESC/Fixture");
    QFile stale(PackageBundles::ELFolder() + "Main/DESC/Fixture/stale.txt");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Taken before the load, so that the difference counts the pauses of this load alone.
    const int pauses = m_clock->SleepCount();

    C_TPackage* package = Make("Main");
    EXPECT_TRUE(package->Load());
    EXPECT_TRUE(package->IsLoaded());
    ASSERT_NE(package->GetScriptBridge(), nullptr);
    EXPECT_EQ(package->GetScriptBridge()->GetPackage(), package);
    EXPECT_EQ(PackageBundles::FilesIn(PackageBundles::ELFolder() + "TLibraries"),
              QStringList({"TSystem/OLK.lua", "utf8_filenames.lua"}));
    // stale.txt is missing from this list, which shows that the old folder was emptied and not
    // merely written over.
    EXPECT_EQ(PackageBundles::FilesIn(PackageBundles::ELFolder() + "Main"),
              QStringList({"DESC/Fixture/card.png", "DESC/Fixture/version.info", "Main.lua", "notes.txt", "version.info"}));
    // The two fixed pauses, one before each copy.
    EXPECT_EQ(m_clock->SleepCount() - pauses, 2);

    const QStringList log = TakeLog();
    // The order matters: the version is read first, then the libraries are extracted, then Main.
    // The description bundle adds no line of its own.
    EXPECT_EQ(PackageLines(log), QStringList({"LOG1 C_TPackage() nlolk.dat Version 1.0.3", "LOG1 ExtracLuaLibraries",
                                              "LOG1 ExtracLuaMain"}));
    EXPECT_EQ(Lines(log, "ERROR "), QStringList());
}

// Steps 2 and 3 of the libraries' extraction are the controller's libraries version.
TEST_F(PackageTest, LoadOfMainReportsTheLibrariesVersion)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    Make("Main")->Load();
    // The same version is kept in two forms, with the name and a "v" in front for display and bare
    // as the last one reported. The GUI gets a single message for the load.
    EXPECT_EQ(m_main->GetLibrariesVersionText(), "TLibraries v1.0.3");
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_VERSION_CHANGED).size(), 1);
    EXPECT_EQ(m_main->GetLastReportedLibrariesVersion(), "1.0.3");
}

TEST_F(PackageTest, LoadOfAPackageExtractsItsScriptsAndWorkbooksOnly)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    ASSERT_TRUE(PackageBundles::MakeFixture());
    // Made by hand, since loading "Fixture" does not create it. Without the folder the check
    // further down would have nothing to lose.
    QDir().mkpath(PackageBundles::ELFolder() + "Main");
    C_TPackage* package = Make("Fixture");
    EXPECT_TRUE(package->Load());
    // Both spellings of the extension case come through, .XLSX and .xls, and the subfolder is
    // kept. Unlike Main's list this one has no version.info, although the bundle's version is read
    // and logged.
    EXPECT_EQ(PackageBundles::FilesIn(package->GetPath()),
              QStringList({"Fixture.lua", "Table.XLSX", "sub/mod.lua", "table.xls"}));
    EXPECT_EQ(PackageBundles::FilesIn(PackageBundles::ELFolder() + "TLibraries"),
              QStringList({"TSystem/OLK.lua", "utf8_filenames.lua"}));
    EXPECT_TRUE(QDir(PackageBundles::ELFolder() + "Main").exists()) << "only Main's own load replaces it";
    const QStringList log = TakeLog();
    // Two bundles, two pairs of lines: the version of nlolk.dat and its libraries come first, then
    // the version of Fixture.dat and its scripts. The scripts thus find their libraries already in
    // place.
    EXPECT_EQ(PackageLines(log), QStringList({"LOG1 C_TPackage() nlolk.dat Version 1.0.3", "LOG1 ExtracLuaLibraries",
                                              "LOG1 C_TPackage() Fixture.dat Version 2.4.7", "LOG1 ExtracLuaPackage"}));
}

TEST_F(PackageTest, LoadOfAPackageReportsItsVersion)
{
    // No libraries bundle is made here, so the package's version must be reported without one.
    ASSERT_TRUE(PackageBundles::MakeFixture());
    Make("Fixture")->Load();
    EXPECT_EQ(m_main->GetPackageVersionText(), "Fixture v2.4.7");
}

// Shipped or downloaded bundles that cannot be read leave the version empty and extract
// nothing; the load itself goes on.
TEST_F(PackageTest, BundlesThatCannotBeRead)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    // A good bundle is read back as raw material for the "cut" case, which keeps the first half of
    // its bytes.
    QFile whole(PackageBundles::UserData() + "nlolk.dat");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();

    // "missing" has no branch below: its file is simply not written. "other folder" is a valid
    // bundle whose files lie under /Elsewhere, so it can be read but has nothing at the path asked
    // for.
    const QString cases[] = {"missing", "junk", "cut", "other folder"};
    for (const QString& c : cases) {
        SCOPED_TRACE(c.toStdString());
        // A path of its own per case: a registered bundle stays registered in the process.
        const QString bundle = PackageBundles::UserData() + "bad-" + QString(c).replace(' ', '-') + ".dat";
        if (c == "junk" || c == "cut") {
            QFile file(bundle);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c == "junk" ? QByteArray(4096, 'j') : bytes.left(bytes.size() / 2));
        } else if (c == "other folder") {
            ASSERT_TRUE(PackageBundles::Make(bundle, "/Elsewhere", {{"Main/version.info", "9.9.9"}}));
        }
        // Declared inside the loop, so a version read in one pass cannot show up in the next.
        QString version;
        EXPECT_FALSE(ReadResourceVersion(bundle, QStringLiteral(":/QRCPackage/Bad/version.info"), version));
        EXPECT_TRUE(version.isEmpty());
    }

    // Loaded as the package's own bundle: empty version, nothing extracted.
    QFile junk(PackageBundles::UserData() + "Packages/Bad.dat");
    // The folder has to exist before the open below, because QFile does not create missing
    // folders.
    QDir().mkpath(PackageBundles::UserData() + "Packages");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    C_TPackage* package = Make("Bad");
    // Load reports success although nothing could be unpacked, so its result says nothing about
    // whether the scripts are there.
    EXPECT_TRUE(package->Load());
    EXPECT_TRUE(PackageBundles::FilesIn(package->GetPath()).isEmpty());
    // The expected line ends in a blank: the version that would follow it is empty.
    EXPECT_TRUE(Lines(TakeLog(), "LOG1 ").contains("LOG1 C_TPackage() Bad.dat Version "));
}

TEST_F(PackageTest, ABundleWithoutVersionFileStillExtracts)
{
    // A null version makes a bundle without version.info. The file list below is therefore one
    // entry shorter than in the normal case, and the logged version is empty.
    ASSERT_TRUE(PackageBundles::MakeLibraries(QString()));
    Make("Main")->Load();
    EXPECT_TRUE(Lines(TakeLog(), "LOG1 ").contains("LOG1 C_TPackage() nlolk.dat Version "));
    EXPECT_EQ(PackageBundles::FilesIn(PackageBundles::ELFolder() + "Main"), QStringList({"Main.lua", "notes.txt"}));
}

// A description folder of a downloaded bundle may not lead out of "DESC/".
TEST_F(PackageTest, DescriptionFoldersStayInsideDesc)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    const QString bundle = "Packages/Evil_DESC.dat";
    // The part before "_DESC" names the target folder under DESC/. Here that part is "..", so
    // DESC/../card.png would land in Main itself, and the list below would show card.png.
    ASSERT_TRUE(PackageBundles::Make(bundle, "/QRCPackage", {{".._DESC/card.png", "evil"}}));
    // Registering puts the folder into Qt's resource tree before Load goes looking for description
    // folders.
    ASSERT_TRUE(RegisterResourceFile(PackageBundles::UserData() + bundle));
    Make("Main")->Load();
    EXPECT_EQ(PackageBundles::FilesIn(PackageBundles::ELFolder() + "Main"),
              QStringList({"Main.lua", "notes.txt", "version.info"}));
    // The bad folder is logged and skipped. Main's own files are still extracted, as the list
    // above shows.
    EXPECT_TRUE(Lines(TakeLog(), "ERROR ").contains("ERROR ExtracLuaMain() invalid description folder .._DESC"));
}

// ---- developer mode

TEST_F(PackageTest, DeveloperModeReadsTheDevelopersFolders)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    // The trailing slash is needed, since folder names are appended to this path as they are.
    const QString dev = PackageBundles::UserData() + "dev/";
    QDir().mkpath(dev + "Main");
    QFile own(dev + "Main/Main.lua");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    // Set before Make, as the path is compared before Load. This case sets options 18 and 20,
    // while the case for a package in development sets 18 and 34.
    m_main->SetConfString("CUSTOM_DEV_PATH", dev);
    m_main->SetConfOption(18, 1);
    m_main->SetConfOption(20, 1);

    C_TPackage* package = Make("Main");
    EXPECT_EQ(package->GetPath(), dev + "Main/");
    EXPECT_TRUE(package->Load());
    EXPECT_FALSE(QDir(PackageBundles::ELFolder() + "TLibraries").exists());
    EXPECT_FALSE(QDir(PackageBundles::ELFolder() + "Main").exists());
    // The developer's folder is compared whole: Load must neither add files to it nor clear it, as
    // it does with the extraction folders.
    EXPECT_EQ(PackageBundles::FilesIn(dev), QStringList{"Main/Main.lua"});
    // The version is still read and reported.
    EXPECT_TRUE(Lines(TakeLog(), "LOG1 ").contains("LOG1 C_TPackage() nlolk.dat Version 1.0.3"));
    // Unload deletes extracted files. In this mode GetPath names the developer's own folder, so
    // the check after it guards against deleting his work.
    EXPECT_TRUE(package->Unload());
    EXPECT_EQ(PackageBundles::FilesIn(dev), QStringList{"Main/Main.lua"});
}

// A package in development shows the edit-mode box and extracts nothing.
TEST_F(PackageTest, APackageInDevelopmentShowsTheEditModeBox)
{
    ASSERT_TRUE(PackageBundles::MakeFixture());
    const QString dev = PackageBundles::UserData() + "dev/";
    m_main->SetConfString("CUSTOM_DEV_PATH", dev);
    m_main->SetConfOption(18, 1);
    m_main->SetConfOption(34, 1);
    // Names the package being edited. It matches the name given to Make below.
    m_main->SetConfString("CurrentPackagECustom", "Fixture");
    // A copy is changed and set back whole, so the other fields of the room info keep their
    // values.
    s_TRoomInfo room = m_main->GetRoom()->GetRoomInfo();
    room.m_kind = 0;
    room.m_roomId = QStringLiteral("R1");
    m_main->GetRoom()->SetRoomInfo(room);

    C_TPackage* package = Make("Fixture");
    EXPECT_EQ(package->GetPath(), dev + "Packages/Fixture/");
    EXPECT_TRUE(package->Load());
    // Counts boxes with any text first, then the exact one. Together they prove that one box was
    // shown and that it was this one.
    EXPECT_EQ(TestSupport::Trace().filter("C_TMessageBoxes::ShowTimedMessageBox(").size(), 1);
    // %1 stands twice and is filled with the value of the Ok button both times, and %2 with the
    // icon.
    EXPECT_EQ(Count(QStringLiteral("C_TMessageBoxes::ShowTimedMessageBox(Mode édition|Attention, vous êtes en mode édition du "
                                   "package Fixture.|%1|%1|%2|60)")
                        .arg(int(QMessageBox::Ok))
                        .arg(int(QMessageBox::Information))),
              1);
    // GetPath names this folder, but the load does not create it. Nothing appears under the normal
    // extraction path either.
    EXPECT_FALSE(QDir(package->GetPath()).exists());
    EXPECT_FALSE(QDir(PackageBundles::ELFolder() + "Packages/Fixture").exists());
}

// ---- local start-up

TEST_F(PackageTest, InitNeedsALoadedPackageAndThePackageManagerItem)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    C_TPackage* package = Make("Main");
    // Called before Load, Init gives up before it touches the item manager, which is why the count
    // of InitSystemItems is still 0.
    EXPECT_FALSE(package->Init());
    EXPECT_EQ(Lines(TakeLog(), "ERROR "), QStringList{"ERROR C_TPackage::Init() > package not loaded"});
    EXPECT_EQ(Count("C_TItemManager::InitSystemItems"), 0);

    // From here on the system items are created without the package manager item, which brings
    // Init to its second way of failing.
    TestSupport::Seams().LeaveOutPackageItem();
    ASSERT_TRUE(package->Load());
    TakeLog();
    TestSupport::TraceClear();
    EXPECT_FALSE(package->Init());
    EXPECT_EQ(Lines(TakeLog(), "ERROR "), QStringList{"ERROR C_TPackage::Init() > no package manager item found"});
    // The second failure comes later than the first: the resource path is set and the root item
    // exists by then. A failed Init therefore leaves both managers changed.
    EXPECT_EQ(Count("C_TItemManager::InitSystemItems"), 1);
    EXPECT_EQ(Resources()->GetPackagePath(), PackageBundles::ELFolder() + "Main/");
    EXPECT_TRUE(Items()->ItemExists(C_TItem::ItemRootID));
    EXPECT_FALSE(Items()->ItemExists(C_TItemManager::kPackageManagerItem));
    // The bridge never ran: its state stays closed.
    EXPECT_EQ(package->GetScriptBridge()->GetLuaState(), nullptr);
}

// A package's resources are looked up under its resource folder.
TEST_F(PackageTest, InitGivesTheResourceManagerThePackagesResourceRoot)
{
    C_TPackage* package = Make("Fixture");
    ASSERT_TRUE(package->Load());
    package->Init();
    // A normal package gets a path inside Qt's resource tree, whereas Main gets its extraction
    // folder on disk. The result of Init is not checked, since no Fixture bundle is made here.
    EXPECT_EQ(Resources()->GetPackagePath(), ":/QRCPackage/Fixture/");
    EXPECT_TRUE(Items()->ItemExists(C_TItemManager::kPackageManagerItem));
}

TEST_F(PackageTest, InitRunsTheScriptsUpToTheirLocalStart)
{
    // The bundle is needed because Init returns true here only with scripts to run, and its
    // Main.lua is what the bridge executes.
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    EXPECT_TRUE(package->Init());
    EXPECT_NE(package->GetScriptBridge()->GetLuaState(), nullptr);
}

// ---- table steps

TEST_F(PackageTest, InitGlobalResMakesTheReferencerOnce)
{
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    package->Init();
    TakeLog();
    package->InitGlobalRes(true);
    EXPECT_EQ(Count("C_TPackage::InitGlobalRes(1)"), 1);
    // The referencer sits under the root at its fixed id. Its list is created with size 0, to be
    // filled later by the table's scripts.
    C_TItem* referencer = Items()->GetTableItem(kReferencer);
    ASSERT_NE(referencer, nullptr);
    EXPECT_EQ(referencer->GetParentID(), C_TItem::ItemRootID);
    EXPECT_TRUE(referencer->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    C_TProperty* list = referencer->FindProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), I_TProperty::TLong);
    EXPECT_EQ(list->GetSize(), 0);
    EXPECT_TRUE(referencer->GetPropertyIDs().contains(I_TProperty::PROPERTY_REFERENCES_FOR_ALL));
    // No script started here (no bundle), so only the bridge's missing entry function is an error.
    EXPECT_EQ(Lines(TakeLog(), "ERROR "),
              QStringList({"ERROR C_TLUABridge::InitGlobalRes() the TInitGlobalRes() LUA function doesn't exists"}));

    // The item exists by now, so creating it a second time fails. The first referencer stays in
    // place, as the pointer comparison below shows.
    EXPECT_FALSE(package->InitGlobalRes(false));
    EXPECT_TRUE(Lines(TakeLog(), "ERROR ").contains("ERROR C_TPackage::InitGlobalRes() > ItemReferencer Creation fail"));
    EXPECT_EQ(Items()->GetTableItem(kReferencer), referencer);

    EXPECT_FALSE(package->InitGlobal(true)) << "the script did not start";
    EXPECT_EQ(Count("C_TPackage::InitGlobal(1)"), 1);
}

TEST_F(PackageTest, WithoutABridgeTheTableStepsFail)
{
    // Load is left out on purpose, so the package has no bridge. Stop still returns true, since
    // there is nothing to stop.
    C_TPackage* package = Make("Main");
    EXPECT_FALSE(package->InitGlobal(false));
    EXPECT_FALSE(package->Start());
    EXPECT_FALSE(package->IsStarted());
    EXPECT_FALSE(package->AreItemForAllLocked());
    EXPECT_TRUE(package->Stop());
    // Without a bridge Start returns before its first log line. With a bridge but no referencer it
    // logs that line and fails afterwards.
    EXPECT_EQ(Lines(TakeLog(), "LOG1 C_TPackage::Start"), QStringList());
}

// Each row: property 40, the per-user properties, and what Start logs and asks for.
TEST_F(PackageTest, StartReadsTheReferencer)
{
    // The second argument is the user's slot, here 2, and picks the entry in a per-user list. In
    // the "valid" row property 40 holds 1001, property 1001 holds {1, 2, 3355448}, and entry 2
    // gives 3355448, the item to ask for. "short list" has entries 0 and 1 only.
    C_TLocalIdentity identity(kMe, 2);
    const struct
    {
        const char* name;
        QList<qint32> references;
        QMap<quint16, QList<qint32>> perUser;
        QStringList errors;
        // Serves three checks at the end of the loop: the logged additions, the acquire requests
        // and the package's own list of ids.
        QList<quint32> asked;
    } rows[] = {
        {"empty", {}, {}, {}, {}},
        {"zero reference", {0}, {}, {"ERROR C_TPackage::Start() property reference in item referencer invalid"}, {}},
        {"negative reference", {-3}, {}, {"ERROR C_TPackage::Start() property reference in item referencer invalid"}, {}},
        {"missing property", {1001}, {}, {"ERROR C_TPackage::Start() item reference for all invalid"}, {}},
        {"zero at my slot", {1001}, {{1001, {5, 6, 0}}}, {"ERROR C_TPackage::Start() item reference for all invalid"}, {}},
        {"short list", {1001}, {{1001, {5, 6}}}, {"ERROR C_TPackage::Start() item reference for all invalid"}, {}},
        // 65536 + 1001 is no property id; it must not read as 1001.
        {"too large", {66537}, {{1001, {5, 6, 7}}}, {"ERROR C_TPackage::Start() item reference for all invalid"}, {}},
        {"valid", {1001}, {{1001, {1, 2, qint32(kShared)}}}, {}, {kShared}},
        {"one bad of two", {0, 1002}, {{1002, {0, 0, qint32(kShared + 1)}}},
         {"ERROR C_TPackage::Start() property reference in item referencer invalid"}, {kShared + 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's referencer, because its id is used again and adding it must
        // succeed.
        Items()->Reset();
        Referencer(row.references, row.perUser);
        C_TPackage* package = Make("Main");
        ASSERT_TRUE(package->Load());
        TakeLog();
        TestSupport::TraceClear();
        // True in the rows with errors too: a bad reference is logged and passed over. In "one bad
        // of two" the 0 is refused and 1002 still yields item 3355449.
        EXPECT_TRUE(package->Start());
        EXPECT_TRUE(package->IsStarted());
        const QStringList log = TakeLog();
        EXPECT_EQ(Lines(log, "LOG1 C_TPackage::Start"), QStringList{"LOG1 C_TPackage::Start() Lock all my items"});
        QStringList errors;
        // Errors from other classes are dropped, so the row lists need to name only the package's
        // own.
        for (const QString& line : Lines(log, "ERROR ")) if (line.contains("C_TPackage::")) errors << line;
        EXPECT_EQ(errors, row.errors);
        QStringList added, asks;
        // None of these items exists in the manager. Start records and asks for the ids all the
        // same.
        for (quint32 id : row.asked) {
            added << QStringLiteral("LOG1  C_TPackage::AddItemForAll() > %1").arg(id);
            asks << QStringLiteral("C_TClientSynchItem::AskAcquire(%1)").arg(id);
        }
        // The two blanks after LOG1 belong to the logged line and must match the package's text
        // exactly.
        EXPECT_EQ(Lines(log, "LOG1  C_TPackage::AddItemForAll"), added);
        EXPECT_EQ(TestSupport::Trace().filter("C_TClientSynchItem::AskAcquire("), asks);
        EXPECT_EQ(C_TPackageProbe::ItemsForAll(*package), row.asked);
    }
}

TEST_F(PackageTest, StartWithoutReferencerLetsTheSessionStartAtOnce)
{
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    TakeLog();
    EXPECT_FALSE(package->AreItemForAllLocked()) << "nothing started";
    // Init was not called and no referencer was built, so Start fails after logging its first
    // line.
    EXPECT_FALSE(package->Start());
    EXPECT_FALSE(package->IsStarted());
    const QStringList log = TakeLog();
    EXPECT_TRUE(log.contains("LOG1 C_TPackage::Start() Lock all my items"));
    EXPECT_TRUE(log.contains("ERROR C_TPackage::Start() No referencer !"));
    // Start failed, yet the first question afterwards is answered with true, since there is
    // nothing to wait for. The answer is given once, so the session cannot be started twice from
    // one Start.
    EXPECT_TRUE(package->AreItemForAllLocked());
    EXPECT_FALSE(package->AreItemForAllLocked());
}

TEST_F(PackageTest, ItemsForAllAreAskedAgainEveryMoreThan1500MsUntilTheyAreMine)
{
    C_TLocalIdentity identity(kMe, 0);
    Referencer({1001}, {{1001, {qint32(kShared)}}});
    // The item has to exist and belong to somebody else, because a missing item would not hold the
    // start back.
    C_TItem* item = Owned(kShared, kOther);
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    ASSERT_TRUE(package->Start());
    const QString ask = QStringLiteral("C_TClientSynchItem::AskAcquire(%1)").arg(kShared);
    EXPECT_EQ(Count(ask), 1);
    TakeLog();

    // Start asked at 0 ms. At 1500 ms nothing is sent and at 1501 ms the second request goes out.
    // The wait then counts from that request, so 3001 ms is still too early and 3002 ms brings the
    // third.
    m_clock->Advance(1500);
    EXPECT_FALSE(package->AreItemForAllLocked());
    EXPECT_EQ(Count(ask), 1) << "1500 ms is not more than 1500 ms";
    m_clock->Advance(1);
    EXPECT_FALSE(package->AreItemForAllLocked());
    EXPECT_EQ(Count(ask), 2);
    m_clock->Advance(1500);
    EXPECT_FALSE(package->AreItemForAllLocked());
    EXPECT_EQ(Count(ask), 2);
    m_clock->Advance(1);
    EXPECT_FALSE(package->AreItemForAllLocked());
    EXPECT_EQ(Count(ask), 3);

    // The clock stands still from here on: ownership is looked at on each call and does not wait
    // for the next request to be due.
    item->TryAcquire(kMe);
    EXPECT_TRUE(package->AreItemForAllLocked());
    EXPECT_TRUE(TakeLog().contains("LOG1 C_TPackage::AreItemForAllLocked() All user items aquired ! It can starts."));
    EXPECT_FALSE(package->AreItemForAllLocked());
    // The list is emptied once the start has been given.
    EXPECT_TRUE(C_TPackageProbe::ItemsForAll(*package).isEmpty());
}

// An item that does not exist does not hold the start back.
TEST_F(PackageTest, MissingItemsForAllDoNotHoldTheStartBack)
{
    C_TLocalIdentity identity(kMe, 0);
    Referencer({1001}, {{1001, {qint32(kShared)}}});
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    ASSERT_TRUE(package->Start());
    // The item was asked for but is not in the manager, so the first call already allows the
    // start.
    EXPECT_TRUE(package->AreItemForAllLocked());
    EXPECT_FALSE(package->AreItemForAllLocked());
}

TEST_F(PackageTest, UnpluggedModeStartsAtOnce)
{
    C_TLocalIdentity identity(kMe, 0);
    Referencer({1001}, {{1001, {qint32(kShared)}}});
    // Held by somebody else, so without unplugged mode the package would keep waiting for it.
    Owned(kShared, kOther);
    m_main->SetUnpluggedMode(true);
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    ASSERT_TRUE(package->Start());
    TakeLog();
    EXPECT_TRUE(package->AreItemForAllLocked());
    // The line about acquired items must be absent, since the start was given without the local
    // user owning them.
    EXPECT_FALSE(TakeLog().contains("LOG1 C_TPackage::AreItemForAllLocked() All user items aquired ! It can starts."));
    EXPECT_FALSE(package->AreItemForAllLocked());
}

TEST_F(PackageTest, StartWithAnEmptyReferenceListStartsOnce)
{
    C_TLocalIdentity identity(kMe, 0);
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    package->Init();
    package->InitGlobalRes(false);
    ASSERT_TRUE(package->Start());
    // The referencer exists but its list is empty, so there is nothing to lock and the first call
    // returns true.
    EXPECT_TRUE(package->AreItemForAllLocked());
    EXPECT_FALSE(package->AreItemForAllLocked());
    // Each Start waits again.
    ASSERT_TRUE(package->Start());
    EXPECT_TRUE(package->AreItemForAllLocked());
}

// ---- the update step

TEST_F(PackageTest, FrameUpdateRunsThePendingPassesAndThenTheScript)
{
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    // A texture nobody holds any more waits for the resources' flushing pass, which comes
    // before the items' pass of the same step, and only with the step's flag.
    const QString deleted = QStringLiteral("C_TTexture");
    // The reference taken here is given up by ReleaseTexture, which leaves the texture waiting for
    // the flush.
    auto* texture = new C_TTexture(QPixmap(2, 2));
    texture->AddRef();
    Resources()->ReleaseTexture(texture, nullptr);
    // Counted after the release: had the texture been deleted at once, this number would already
    // include it and the difference below would stay 0.
    const int before = GetInstanceDeletedCount(deleted);
    TestSupport::TraceClear();
    // Not paused, on a bridge whose scripts never started.
    EXPECT_FALSE(package->FrameUpdate(false, false));
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceManager::ProcessPendingItems(false)",
                                                 "C_TItemManager::ProcessPendingItems(false)"}));
    EXPECT_EQ(GetInstanceDeletedCount(deleted), before) << "no flush without the flag";
    TestSupport::TraceClear();
    // Starts at -1, so a tap that was not reached differs from one that found nothing freed.
    int freedBeforeItems = -1;
    {
        // The tap runs when the items' pass is traced and reads the counter at that moment.
        // Reading it after FrameUpdate would not show which of the two passes freed the texture.
        C_TTraceTap tap(QStringLiteral("C_TItemManager::ProcessPendingItems(true)"),
                        [&] { freedBeforeItems = GetInstanceDeletedCount(deleted) - before; });
        // The first argument is the flag handed on to both passes, the second means paused. A
        // paused step returns true without needing the script, which is why it also succeeds after
        // the Unload below.
        EXPECT_TRUE(package->FrameUpdate(true, true));
    }
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceManager::ProcessPendingItems(true)",
                                                 "C_TItemManager::ProcessPendingItems(true)"}));
    EXPECT_EQ(freedBeforeItems, 1);
    m_package->Unload();
    EXPECT_FALSE(package->FrameUpdate(true, false)) << "no bridge";
    EXPECT_TRUE(package->FrameUpdate(true, true));
}

// ---- stop and unload

TEST_F(PackageTest, StopResetsTheManagersAndUnloadRemovesTheExtraction)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    // Counters belong to the process, so the checks at the end compare with the values from before
    // the package was made.
    const int created = GetInstanceCreatedCount("C_TLUABridge");
    const int deleted = GetInstanceDeletedCount("C_TLUABridge");
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    package->Init();
    // Set through the probe, because no referencer is built here and Start would not succeed.
    C_TPackageProbe::SetStarted(*package, true);
    ASSERT_TRUE(QDir(PackageBundles::ELFolder()).exists());
    TestSupport::TraceClear();

    package->Stop();
    EXPECT_FALSE(package->IsStarted());
    // Both managers are reset once, the items before the resources.
    EXPECT_EQ(TestSupport::Trace().filter("::Reset"), QStringList({"C_TItemManager::Reset", "C_TResourceManager::Reset"}));
    // The resources were reset with the items: no resource and no provider is left.
    EXPECT_EQ(Resources()->GetResourceCount(), 0);
    EXPECT_EQ(Resources()->GetProvider(C_TResource::TBitmap), nullptr);
    EXPECT_TRUE(Items()->GetItemIDs().isEmpty());
    // Stop keeps the package loaded. The bridge and the files go with Unload, which removes the
    // whole extraction folder and not just Main's part.
    EXPECT_TRUE(package->IsLoaded());
    EXPECT_TRUE(QDir(PackageBundles::ELFolder()).exists()) << "Stop leaves the files";

    EXPECT_TRUE(package->Unload());
    EXPECT_FALSE(package->IsLoaded());
    EXPECT_EQ(package->GetScriptBridge(), nullptr);
    EXPECT_FALSE(QDir(PackageBundles::ELFolder()).exists());
    EXPECT_EQ(GetInstanceCreatedCount("C_TLUABridge"), created + 1);
    EXPECT_EQ(GetInstanceDeletedCount("C_TLUABridge"), deleted + 1);
    EXPECT_TRUE(package->Unload()) << "a second Unload changes nothing";
    EXPECT_EQ(GetInstanceDeletedCount("C_TLUABridge"), deleted + 1);
}

// The managers are empty once the script's TShut runs.
namespace {
// A plain function registered with Lua cannot reach the fixture, so the count is passed through
// this variable. -1 means that TShut did not call it.
int g_itemsAtShut = -1;
int CountItemsAtShut(lua_State*)
{
    C_TItemManager* items = static_cast<C_TItemManager*>(C_TMain::Get()->GetItemManager());
    g_itemsAtShut = items->GetItemIDs().size();
    // The number of values returned to Lua.
    return 0;
}
}  // namespace

TEST_F(PackageTest, TheScriptShutsDownAfterTheManagersAreReset)
{
    ASSERT_TRUE(PackageBundles::MakeLibraries());
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    ASSERT_TRUE(package->Init());
    lua_State* L = package->GetScriptBridge()->GetLuaState();
    ASSERT_NE(L, nullptr);
    // Registered after Init, because the Lua state does not exist before.
    lua_register(L, "CountItemsAtShut", CountItemsAtShut);
    // Defines TShut in the running state, replacing one the script may have. luaL_dostring returns
    // 0 on success.
    ASSERT_EQ(luaL_dostring(L, "function TShut() CountItemsAtShut() return true end"), 0);
    // Items must exist before the stop, or the 0 found in TShut would prove nothing.
    ASSERT_FALSE(Items()->GetItemIDs().isEmpty());
    EXPECT_TRUE(package->Stop());
    EXPECT_EQ(g_itemsAtShut, 0);
}

// Deleted while it still holds its bridge (the manager's destructor does so): the bridge
// goes with it, counted; the files stay.
TEST_F(PackageTest, DeletingALoadedPackageDeletesItsBridge)
{
    const int deleted = GetInstanceDeletedCount("C_TLUABridge");
    C_TPackage* package = Make("Main");
    ASSERT_TRUE(package->Load());
    // Made by hand, as no bundle is there to extract. It shows that the destructor, unlike Unload,
    // leaves the files alone.
    QDir().mkpath(PackageBundles::ELFolder() + "Main");
    TestSupport::TraceClear();
    // Deletes without Unload. TearDown finds a null pointer afterwards and does nothing.
    m_package.reset();
    EXPECT_EQ(GetInstanceDeletedCount("C_TLUABridge"), deleted + 1);
    // The package's destructor is traced first and the bridge's within it. No reset of the
    // managers appears, so deleting does not imply a Stop.
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TPackage::~C_TPackage", "C_TLUABridge::~C_TLUABridge"}));
    EXPECT_TRUE(QDir(PackageBundles::ELFolder() + "Main").exists());
}
