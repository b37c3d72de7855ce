// ctest: one process per case
// (A case run after the others in one process crashes; the state it trips on is not traced yet.)
// The controller's bundle operations: the package and libraries version texts with their
// message and back-end reports, the package-in-development rule, and the install of a shipped
// bundle into the user data folder.
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "c_ttempfoldertest.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "c_thttp.h"
#include "tapihostpool.h"
#include "tbackendlog.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tscriptbundles.h"
#include "tsystemutils.h"

#include <QDir>
#include <QFileInfo>
#include <cjson/cJSON.h>

// ---- version texts ------------------------------------------------------------------------

class C_TMainVersionTexts : public C_TControllerTest
{
protected:
    // The window is attached first and the records are cleared afterwards, so messages sent while
    // attaching do not enter the counts of the tests.
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
    }
    QList<C_TRecordingAdminGUI::S_TCall> VersionMessages() const
    {
        return m_gui.Messages(TGuiMessage::CORE_VERSION_CHANGED);
    }
};

// Follows each setter to the text it stores and the message it sends. A package text is the name,
// " v" and the version; the libraries text has a fixed name in front, while the last reported
// version is kept bare.
TEST_F(C_TMainVersionTexts, EachSetterStoresItsTextAndTellsTheWindow)
{
    EXPECT_TRUE(m_main->GetPackageVersionText().isEmpty());
    EXPECT_TRUE(m_main->GetLibrariesVersionText().isEmpty());
    EXPECT_TRUE(m_main->GetLastReportedLibrariesVersion().isEmpty());

    m_main->SetPackageVersion("Fixture", "2.4.7");
    EXPECT_EQ(m_main->GetPackageVersionText(), "Fixture v2.4.7");
    m_main->SetLibrariesVersion("1.0.3");
    EXPECT_EQ(m_main->GetLibrariesVersionText(), "TLibraries v1.0.3");
    EXPECT_EQ(m_main->GetLastReportedLibrariesVersion(), "1.0.3");
    // An unreadable bundle gives an empty version: the texts say so.
    m_main->SetPackageVersion("Fixture", "");
    EXPECT_EQ(m_main->GetPackageVersionText(), "Fixture v");

    const auto messages = VersionMessages();
    // Three setter calls were made, so three messages are due, including the one for the empty
    // version.
    ASSERT_EQ(messages.size(), 3);
    for (const auto& call : messages) {
        // The message carries neither a number nor a text; it only says that something changed,
        // and the texts themselves are read from the controller.
        EXPECT_EQ(call.value, 0);
        EXPECT_TRUE(call.text.isEmpty());
    }
}

// Six calls give five reports. Only the repeated libraries version 1.0.3 is dropped; a repeated
// package version is reported again.
TEST_F(C_TMainVersionTexts, TheBackEndHearsOfEachPackageVersionAndOfEachNewLibrariesVersion)
{
    m_main->SetLibrariesVersion("1.0.3");
    m_main->SetLibrariesVersion("1.0.3");
    m_main->SetPackageVersion("Main", "1.0.0");
    m_main->SetPackageVersion("Main", "1.0.0");
    m_main->SetLibrariesVersion("1.0.4");
    // Going back to 1.0.3 is reported, because a libraries version is compared with the last one
    // reported and not with all earlier ones.
    m_main->SetLibrariesVersion("1.0.3");

    QStringList handed;
    for (const auto& entry : TestSupport::BackEndLog()) {
        // The reports must be handed over as asynchronous, so that setting a version does not wait
        // for the back end.
        EXPECT_TRUE(entry.async) << entry.key.toStdString();
        handed << entry.key + QLatin1Char('=') + entry.value;
    }
    EXPECT_EQ(handed, QStringList({"VERSION_LIBRARIES=v1.0.3", "VERSION_PACKAGE=Main v1.0.0",
                                   "VERSION_PACKAGE=Main v1.0.0", "VERSION_LIBRARIES=v1.0.4",
                                   "VERSION_LIBRARIES=v1.0.3"}));
    // The window refreshes its texts every time, reported or not.
    EXPECT_EQ(VersionMessages().size(), 6);
    EXPECT_EQ(m_main->GetLibrariesVersionText(), "TLibraries v1.0.3");
}

// Before Init: no window attached and no back-end client yet.
TEST(C_TMainVersionTextsAlone, WithoutAWindowOrBackEndTheTextsAreStillKept)
{
    C_TScopedTestClock clock(1700000000000LL);
    C_TMain* main = C_TMain::Create();
    // The condition this case depends on: with a client present it would not test the path without
    // a back end.
    ASSERT_EQ(C_TNoluBE::Get(), nullptr);
    main->SetLibrariesVersion("2.0.0");
    main->SetPackageVersion("P", "3.1.0");
    EXPECT_EQ(main->GetLibrariesVersionText(), "TLibraries v2.0.0");
    EXPECT_EQ(main->GetPackageVersionText(), "P v3.1.0");
    // The version counts as reported even though no client was there to take it.
    EXPECT_EQ(main->GetLastReportedLibrariesVersion(), "2.0.0");
    EXPECT_TRUE(TestSupport::BackEndLog().isEmpty());
}

// Against the fake back end, with configuration records that allow logs.
class C_TMainVersionReports : public C_TControllerTest
{
protected:
    // The peer becomes the API host before the window is attached, so later requests reach it. If
    // an ASSERT fails in here, GoogleTest skips the test body, so the tests can use m_backEnd
    // without checking it.
    void SetUp() override
    {
        CreateAndInit();
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        Attach();
        m_backEnd = C_TNoluBE::Get();
        ASSERT_NE(m_backEnd, nullptr);
        m_backEnd->SetAuthToken(QStringLiteral("tok-1"));
        // Two configuration records are set, told apart by the last argument, and both allow logs.
        // The refusal test below overrides only the second.
        m_backEnd->ApplyBEConf(QStringLiteral("{\"log_info\":1}"), false);
        m_backEnd->ApplyBEConf(QStringLiteral("{\"log_info\":1}"), true);
        // Clears what the setup has sent, so the request counts in the tests start at zero.
        ASSERT_TRUE(m_peer.Reset());
    }
    // A synchronous request after the reports: the reports sent before it have arrived.
    void Barrier() { ASSERT_EQ(m_backEnd->ListMeetings("P1"), 0); }

    C_TBackendPeer m_peer;
    // Borrowed from C_TNoluBE::Get(); the fixture does not delete it.
    C_TNoluBE* m_backEnd = nullptr;
};

// Unlike the tests above, which read the local record of reports, this one checks what really
// reaches the peer.
TEST_F(C_TMainVersionReports, OneLibrariesEntryPerNewVersionArrives)
{
    m_main->SetLibrariesVersion("1.0.3");
    m_main->SetLibrariesVersion("1.0.3");
    ASSERT_EQ(m_peer.WaitForRequests(QStringLiteral("logs"), 1).size(), 1);
    // Waiting for one request does not rule out a second one still on its way. The synchronous
    // call after it makes sure that a wrongly sent duplicate would have arrived before the entries
    // are compared.
    Barrier();
    EXPECT_EQ(m_peer.LogEntries(), QStringList({"VERSION_LIBRARIES=v1.0.3"}));

    m_main->SetPackageVersion("Fixture", "2.4.7");
    // The count includes the libraries report from before, so the package report is the second
    // request.
    ASSERT_EQ(m_peer.WaitForRequests(QStringLiteral("logs"), 2).size(), 2);
    Barrier();
    EXPECT_EQ(m_peer.LogEntries(), QStringList({"VERSION_LIBRARIES=v1.0.3", "VERSION_PACKAGE=Fixture v2.4.7"}));
}

TEST_F(C_TMainVersionReports, ARoomThatRefusesLogsGetsNone)
{
    // The other record still allows logs, so one refusal is enough to stop the reports.
    m_backEnd->ApplyBEConf(QStringLiteral("{\"log_info\":0}"), true);
    m_main->SetLibrariesVersion("1.0.3");
    m_main->SetPackageVersion("Fixture", "2.4.7");
    // Without this wait the empty list would prove nothing, as reports might still be under way.
    Barrier();
    EXPECT_TRUE(m_peer.LogEntries().isEmpty());
    // Refused is not retried: the version counts as told.
    EXPECT_EQ(m_main->GetLastReportedLibrariesVersion(), "1.0.3");
}

// ---- the package in development -------------------------------------------------------------

class C_TMainPackageDev : public C_TControllerTest
{
protected:
    void SetUp() override { CreateAndInit(); }
};

// The first row meets all conditions and most later ones break a single one, so a failing row
// points to the condition that is not honoured.
TEST_F(C_TMainPackageDev, OnlyTheConfiguredPackageInADeveloperRoomOfKindZero)
{
    struct S_Case
    {
        const char* what;
        const char* devMode;         // "#18#", nullptr: absent
        const char* packageCustom;   // "#34#"
        const char* current;         // "CurrentPackagECustom", nullptr: absent
        const char* roomId;
        int kind;
        const char* name;
        bool expected;
    };
    // Options count as on for any non-zero number, and a text such as "yes" counts as off. A
    // missing current package reads as an empty name, which is why it matches the empty name but
    // not "Fixture".
    const S_Case cases[] = {
        {"all hold", "1", "1", "Fixture", "R1", 0, "Fixture", true},
        {"any non-zero option", "7", "2", "Fixture", "R1", 0, "Fixture", true},
        {"no developer mode", "0", "1", "Fixture", "R1", 0, "Fixture", false},
        {"developer mode absent", nullptr, "1", "Fixture", "R1", 0, "Fixture", false},
        {"developer mode not a number", "yes", "1", "Fixture", "R1", 0, "Fixture", false},
        {"package editing off", "1", "0", "Fixture", "R1", 0, "Fixture", false},
        {"another package", "1", "1", "Other", "R1", 0, "Fixture", false},
        {"names compare exactly", "1", "1", "fixture", "R1", 0, "Fixture", false},
        {"no key and an empty name", "1", "1", nullptr, "R1", 0, "", true},
        {"no key and a name", "1", "1", nullptr, "R1", 0, "Fixture", false},
        {"outside a room", "1", "1", "Fixture", "", 0, "Fixture", false},
        {"a room of another kind", "1", "1", "Fixture", "R1", 2, "Fixture", false},
    };
    // The rows share one controller, so each row sets all three keys and the room again and
    // inherits nothing from the row before.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null value removes the key, which is not the same as storing an empty text; otherwise
        // the value of an earlier row would remain.
        const auto put = [this](const QString& key, const char* value) {
            if (value)
                m_main->SetConfString(key, QString::fromLatin1(value), false);
            else
                m_main->RemoveConf(key);
        };
        put(QStringLiteral("#18#"), c.devMode);
        put(QStringLiteral("#34#"), c.packageCustom);
        put(QStringLiteral("CurrentPackagECustom"), c.current);
        s_TRoomInfo room;
        room.m_roomId = QString::fromLatin1(c.roomId);
        room.m_kind = c.kind;
        m_main->GetRoom()->SetRoomInfo(room);
        EXPECT_EQ(m_main->IsInPackageDev(QString::fromLatin1(c.name)), c.expected);
    }
}

// No room info is set here, so the room record is the one that Init() left. With both options on
// and the package name matching, only the room can make the answer false.
TEST_F(C_TMainPackageDev, TheStartRoomRecordIsNoRoom)
{
    m_main->SetConfOption(18, 1);
    m_main->SetConfOption(34, 1);
    m_main->SetConfString(QStringLiteral("CurrentPackagECustom"), QStringLiteral("Fixture"), false);
    EXPECT_FALSE(m_main->IsInPackageDev(QStringLiteral("Fixture")));
    // The path manager asks it: the package's folder stays the extraction folder.
    EXPECT_EQ(C_TPathManager::GetInstance()->GetPackageFolder(QStringLiteral("Fixture")),
              C_TPathManager::GetInstance()->GetELFolder() + QStringLiteral("Packages/Fixture/"));
}

// ---- install of a shipped bundle ------------------------------------------------------------

class C_TMainInstallResourceFile : public C_TTempFolderTest
{
protected:
    // Puts a copy of the built bundle into a temporary program folder, so the tests can remove or
    // add shipped files without touching the build folder.
    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        m_shipped = P("program/");
        QDir().mkpath(m_shipped);
        C_TMain::SetProgramFolder(m_shipped);
        // If the variable is not set, the path becomes "/nlolk.dat" and the ASSERT on the copy
        // below normally stops the case.
        m_built = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/nlolk.dat");
        ASSERT_TRUE(QFile::copy(m_built, m_shipped + "nlolk.dat"));
        TestSupport::TraceClear();
    }
    // Both folders are static settings that outlive the fixture object, so they are set back to
    // empty here.
    void TearDown() override
    {
        C_TPathManager::SetUserFolderOverride(QString());
        C_TMain::SetProgramFolder(QString());
    }

    // With keep left at false the bundle is only copied; with true it also stays registered as a
    // resource.
    static void Install(const QString& name = QStringLiteral("nlolk.dat"), bool keep = false)
    {
        C_TMain::InstallResourceFile(name, QStringLiteral(":/Vantrel/Main/version.info"), keep);
    }
    static QString Installed() { return GetAppDataLocation() + QStringLiteral("nlolk.dat"); }

    QString m_shipped;
    QString m_built;
};

TEST_F(C_TMainInstallResourceFile, AMissingCopyIsInstalledIntoANewDataFolder)
{
    // Removes the data folder itself and not just the file, so the install has to create the
    // folder too.
    ASSERT_TRUE(QDir(GetAppDataLocation()).removeRecursively());
    Install();
    ASSERT_TRUE(QFileInfo::exists(Installed()));
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(m_built));
    // Compares the whole trace, so a second install or any other traced call would fail the test
    // as well.
    EXPECT_EQ(TestSupport::Trace().join(QLatin1Char('\n')).toStdString(),
              "C_TMain::InstallResourceFile(nlolk.dat,:/Vantrel/Main/version.info,false)");
    // Copied, not registered: the extraction registers it when it reads it.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/Vantrel/Main/version.info")));
    // The version is read out of the installed file, although the file was not registered before
    // this call.
    QString version;
    EXPECT_TRUE(ReadResourceVersion(Installed(), QStringLiteral(":/Vantrel/Main/version.info"), version));
    EXPECT_EQ(version, "1.0.0");
}

// Covers the decision to replace: a copy with the same or a newer version stays, while one whose
// version cannot be read counts as older and is overwritten.
TEST_F(C_TMainInstallResourceFile, OnlyAnInstalledCopyBelowTheShippedVersionIsReplaced)
{
    struct S_Case
    {
        const char* what;
        QByteArray bytes;
        bool replaced;
    };
    const S_Case cases[] = {
        {"the same bundle", TestSupport::ReadFile(m_built), false},
        {"a newer bundle", TestSupport::ReadFile(TestSupport::TestBundleDir() + "nlolk.dat"), false},
        {"junk", QByteArray("not a bundle").repeated(100), true},
        {"an empty file", QByteArray(), true},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites what the previous row left, so each row starts from its own bytes.
        TestSupport::WriteFile(Installed(), c.bytes);
        Install();
        EXPECT_EQ(TestSupport::ReadFile(Installed()), c.replaced ? TestSupport::ReadFile(m_built) : c.bytes);
    }
    // Checked once for all rows: even junk and an empty file must be replaced without an error in
    // the log.
    EXPECT_TRUE(TestSupport::TakeLogLines().filter(QStringLiteral("<ERROR>")).isEmpty());
}

// The folder is given once without and once with a trailing slash, and the file must land inside
// it both times. For "common" the target is common/nlolk.dat, not commonnlolk.dat.
TEST_F(C_TMainInstallResourceFile, TheCommonFolderOverrideIsTheTarget)
{
    for (const QString& folder : {P("common"), P("common2/")}) {
        SCOPED_TRACE(folder.toStdString());
        C_TPathManager::SetUserFolderOverride(folder);
        Install();
        const QString target = folder.endsWith('/') ? folder : folder + '/';
        EXPECT_EQ(TestSupport::ReadFile(target + "nlolk.dat"), TestSupport::ReadFile(m_built));
    }
    // The override replaces the usual data folder, so no second copy may appear there.
    EXPECT_FALSE(QFileInfo::exists(Installed()));
}

// A failed copy must leave no file behind and must log the full path of the missing source. The
// data folder is there all the same.
TEST_F(C_TMainInstallResourceFile, AMissingShippedFileInstallsNothing)
{
    QFile::remove(m_shipped + "nlolk.dat");
    Install();
    EXPECT_FALSE(QFileInfo::exists(Installed()));
    EXPECT_TRUE(QFileInfo(GetAppDataLocation()).isDir());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             "C_TMain::InstallResourceFile() > cannot copy " + m_shipped + "nlolk.dat"));
}

TEST_F(C_TMainInstallResourceFile, AKeptCopyIsRegistered)
{
    // QFile::copy() does not create folders, so the Packages folder has to exist before the copy.
    QDir().mkpath(m_shipped + "Packages");
    ASSERT_TRUE(QFile::copy(TestSupport::TestBundleDir() + "Fixture_DESC.dat", m_shipped + "Packages/Fixture_DESC.dat"));
    QDir().mkpath(GetAppDataLocation() + "Packages");
    C_TMain::InstallResourceFile(QStringLiteral("Packages/Fixture_DESC.dat"),
                                 QStringLiteral(":/QRCPackage/Fixture_DESC/version.info"), true);
    EXPECT_TRUE(QFileInfo::exists(GetAppDataLocation() + "Packages/Fixture_DESC.dat"));
    // A ":/" path can be found only while its bundle is registered, so this shows the effect of
    // keep.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/QRCPackage/Fixture_DESC/card.png")));
    // Succeeds because the install left the bundle registered, and takes it out of the resources
    // shared by the whole process.
    EXPECT_TRUE(UnregisterResourceFile(GetAppDataLocation() + "Packages/Fixture_DESC.dat"));
}
