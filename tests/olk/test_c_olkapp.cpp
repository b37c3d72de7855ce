// The scripts' application object and settings on a fresh controller (test clock, recording
// window): the configuration with its refusals, the controller's texts and flags, the saves,
// the visio switch, the join-device QR code and the media settings with their side effects.
#include "../manager/c_tcontrollertest.h"
#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbandwitdthmanagerprobe.h"
#include "c_tconffile.h"
#include "c_tdesktoprecorder.h"
#include "c_teventmanager.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkmanagerprobe.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"
#include "c_tsavemanager.h"
#include "c_tsavemanagerprobe.h"
#include "c_tscriptharness.h"
#include "c_ttestanswers.h"
#include "c_ttestseams.h"
#include "taudioengine.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"
#include "tqrreadback.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include <memory>

namespace {
// Each test drives the controller from two sides: script code run through m_script acts on the
// globals app and settings, while the C++ side reads or prepares the same state through m_main.
// Effects are then checked in the configuration, in the messages m_gui recorded and in the script
// log.
class C_OLKAppTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        // The controller has to exist before the harness, because the script run below already
        // asks for OLK.App() and its settings.
        CreateAndInit();
        TestSupport::Seams().SetFullAccess(true);
        Attach();
        m_script = std::make_unique<C_TScriptHarness>();
        ASSERT_EQ(m_script->Run("app = OLK.App(); settings = app:GetSettings()"), QString());
        m_script->TakeLog();
        // The log and the recorded calls are emptied last, so what the set-up caused isn't
        // counted. Tests rely on this when they expect exactly one message or none at all.
        m_gui.m_calls.clear();
    }
    // Destroys the script state while the fixture's own members are still alive, since gtest calls
    // TearDown before the destructor. Objects the scripts still hold are thus released before the
    // controller goes.
    void TearDown() override { m_script.reset(); }

    // Answers the error text, so a chunk that ran to its end gives an empty string; that is why
    // the tests compare with QString().
    QString Run(const QByteArray& code) { return m_script->RunError(code); }
    QString Eval(const QByteArray& expression) { return m_script->Eval(expression); }
    // Takes the lines out of the harness, so a second call sees only what was logged in between. A
    // test that checks several lines of one step has to keep the list, as the refusal test does.
    QStringList Log() { return LevelAndText(m_script->TakeLog()); }

    // The user's configuration file as it is on disk.
    static C_TConfFile FileOnDisk()
    {
        // A new object reads the file at each call, so the answer shows what was really saved and
        // not what the controller holds in memory.
        C_TConfFile file;
        file.SetPath(C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("nolu.client.conf"));
        file.SetKeepDamaged(false);
        file.Load();
        return file;
    }

    QList<C_TRecordingAdminGUI::S_TCall> Sent(qint32 code) const { return m_gui.Messages(code); }

    // Held by pointer because it can only be built in SetUp, once the controller is there, and has
    // to go in TearDown, before the base class.
    std::unique_ptr<C_TScriptHarness> m_script;
};
}  // namespace

// ---- configuration ---------------------------------------------------------------------------

TEST_F(C_OLKAppTest, NamedKeysReachTheFileOnlyAtTheSave)
{
    ASSERT_EQ(Run("app:SetStringConf('K', 'v')"), QString());
    EXPECT_EQ(Eval("app:GetStringConf('K')"), "v");
    EXPECT_EQ(Eval("app:StringConfExists('K')"), "true");
    // The key can already be read through the controller here, so its absence from the file shows
    // that setting a value doesn't write it to disk.
    EXPECT_FALSE(FileOnDisk().Contains(QStringLiteral("K")));

    ASSERT_EQ(Run("app:ConfSave()"), QString());
    C_TConfFile saved = FileOnDisk();
    EXPECT_EQ(saved.Value(QStringLiteral("K")), "v");
    // The mask keeps the owner, user, group and other bits. Qt reports the rights of the current
    // user beside those of the owner, hence both pairs: 0x6000 and 0x0600 give 0x6600. A single
    // group or other bit would make the comparison fail.
    EXPECT_EQ(QFileInfo(saved.GetPath()).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    ASSERT_EQ(Run("app:RemoveStringConf('K')"), QString());
    EXPECT_EQ(Eval("app:StringConfExists('K')"), "false");
    // A number names the key of its text, anything else the empty key.
    ASSERT_EQ(Run("app:SetStringConf('12', 'twelve')"), QString());
    EXPECT_EQ(Eval("app:GetStringConf(12)"), "twelve");
    EXPECT_EQ(Eval("app:GetStringConf({})"), "");
}

TEST_F(C_OLKAppTest, NumberedOptionsGoThroughTheOptionSetter)
{
    ASSERT_EQ(Run("app:SetIntConf(5, 0)"), QString());
    // A numbered option lives in the same store as the named keys, under its number between two #
    // signs: option 5 is the key "#5#".
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#5#")), "0");
    ASSERT_EQ(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size(), 1);
    EXPECT_EQ(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).first().value, 0);
    EXPECT_EQ(Eval("app:GetIntConf(5)"), "0");
    EXPECT_EQ(Eval("app:IntConfExists(5)"), "true");
    EXPECT_EQ(Eval("app:GetIntConf(77)"), "0");
    // A missing option reads as 0, just like option 5 which really stores 0. Only IntConfExists
    // tells the two apart.
    EXPECT_EQ(Eval("app:IntConfExists(77)"), "false");
    ASSERT_EQ(Run("app:RemoveIntConf(5)"), QString());
    EXPECT_FALSE(m_main->HasConf(QStringLiteral("#5#")));
    // What the store reads as no number is 0.
    m_main->SetConfString(QStringLiteral("#5#"), QStringLiteral("abc"));
    EXPECT_EQ(Eval("app:GetIntConf(5)"), "0");
    // A long key is a key like any other.
    const QByteArray longKey(10000, 'k');
    ASSERT_EQ(Run("app:SetStringConf('" + longKey + "', 'long')"), QString());
    EXPECT_EQ(Eval("app:GetStringConf('" + longKey + "')"), "long");
}

// A downloaded package must not read a stored password, nor grant itself the developer rights.
TEST_F(C_OLKAppTest, StoredPasswordsAndDeveloperRightsAreRefused)
{
    const QString secret = QStringLiteral("Secret12");
    m_main->SetConfString(QStringLiteral("Pswd"), secret);
    m_main->SetConfString(QStringLiteral("h:1_ask_proxy_credentials_pwd"), secret);
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@example.org"));
    EXPECT_EQ(Eval("app:GetStringConf('Pswd')"), "");
    EXPECT_EQ(Eval("app:GetStringConf('h:1_ask_proxy_credentials_pwd')"), "");
    // An ordinary key set in the same way is still readable, so the two empty answers above come
    // from the refusal and not from a failing read.
    EXPECT_EQ(Eval("app:GetStringConf('Login')"), "ann@example.org");
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR <SCRIPT> C_OLKApp::GetStringConf() > protected key Pswd"))) << log.join('\n').toStdString();
    // The refusal names the key but must not carry its value, so no log line may contain the
    // password.
    EXPECT_TRUE(log.filter(secret).isEmpty());

    m_main->SetConfString(QStringLiteral("#18#"), QStringLiteral("0"));
    // Puts the 0 on disk, so that the file check after the refused calls has a known value to
    // compare with.
    m_main->SaveConf();
    // The refusal has to hold on both ways in, by option number and by the text of its key, and
    // for values other than a plain 1: here also 7 and a 1 with a leading space.
    for (const char* refused : {"app:SetIntConf(18, 1)", "app:SetStringConf('#18#', '1')", "app:SetIntConf(20, 7)",
                                "app:SetStringConf('#34#', ' 1')"}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(Run(refused), QString());
    }
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#18#")), "0");
    // These two options were not set before, so a refused call must leave them absent and not
    // store a 0 in their place.
    EXPECT_FALSE(m_main->HasConf(QStringLiteral("#20#")));
    EXPECT_FALSE(m_main->HasConf(QStringLiteral("#34#")));
    const QStringList refusals = Log();
    EXPECT_TRUE(refusals.contains(QStringLiteral("ERROR <SCRIPT> C_OLKApp::SetIntConf() > protected option #18#"))) << refusals.join('\n').toStdString();
    EXPECT_TRUE(refusals.contains(QStringLiteral("ERROR <SCRIPT> C_OLKApp::SetStringConf() > protected option #18#")));
    EXPECT_EQ(FileOnDisk().Value(QStringLiteral("#18#")), "0");

    // Turning a right off is always allowed.
    m_main->SetConfString(QStringLiteral("#18#"), QStringLiteral("1"));
    // The option is 1 at this point, so the 0 read afterwards can only come from this script call.
    ASSERT_EQ(Run("app:SetIntConf(18, 0)"), QString());
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#18#")), "0");
}

TEST_F(C_OLKAppTest, DevModeNeedsBothRights)
{
    m_main->SetConfString(QStringLiteral("#18#"), QStringLiteral("1"));
    m_main->SetConfString(QStringLiteral("#34#"), QStringLiteral("0"));
    // #18# stays at 1 throughout, so the change of the answer from 0 to 1 is due to #34# alone.
    EXPECT_EQ(Eval("app:GetDevMode()"), "0");
    m_main->SetConfString(QStringLiteral("#34#"), QStringLiteral("1"));
    EXPECT_EQ(Eval("app:GetDevMode()"), "1");
}

// ---- controller state --------------------------------------------------------------------------

TEST_F(C_OLKAppTest, ChoosePackageStoresTheStartArgument)
{
    ASSERT_EQ(Run("app:ChoosePackage('P1', 'arg')"), QString());
    ASSERT_EQ(Sent(TGuiMessage::CORE_PANEL_MODE).size(), 1);
    EXPECT_EQ(Sent(TGuiMessage::CORE_PANEL_MODE).first().value, 5);
    EXPECT_EQ(m_main->GetMeetingRequestPackage(), "P1");
    // One text: what the next package's TInitLocal receives.
    EXPECT_EQ(m_main->GetPackageStartText(), "arg");
}

TEST_F(C_OLKAppTest, LoadProjectAnswersAsTheController)
{
    C_TSaveManager* saves = m_main->GetSaveManager();
    ASSERT_NE(saves, nullptr);
    C_TSaveManagerProbe::AddSave(*saves, 5, QStringLiteral("five"), false);
    // Two different failures give the same false: save 5 exists but is no project, and save 9
    // doesn't exist and can't be created yet.
    EXPECT_EQ(Eval("app:LoadProject(5, '', '')"), "false");
    EXPECT_EQ(Eval("app:LoadProject(9, '', '')"), "false");
    EXPECT_TRUE(Log().contains(QStringLiteral("ERROR C_TMain::LoadProject() Save 5is not a project")));

    // With this seam armed the same id 9 that was just refused gets a new save, and the load
    // succeeds.
    TestSupport::Arm(QStringLiteral("C_TSaveManager::CreateNewSaveWithID"), true);
    m_main->SetPackageStartText(QStringLiteral("old"));
    EXPECT_EQ(Eval("app:LoadProject(9, 'new', 'P1')"), "true");
    ASSERT_NE(saves->GetSave(9), nullptr);
    EXPECT_TRUE(saves->GetSave(9)->m_project);
    ASSERT_EQ(Sent(TGuiMessage::CORE_PANEL_MODE).size(), 1);
    // The start text set before the load is dropped, and the 'new' passed to LoadProject doesn't
    // take its place.
    EXPECT_EQ(m_main->GetPackageStartText(), "");
}

TEST_F(C_OLKAppTest, SavesAreCounted)
{
    C_TSaveManager* saves = m_main->GetSaveManager();
    ASSERT_NE(saves, nullptr);
    EXPECT_EQ(Eval("app:GetNbSaves()"), "0");
    for (quint64 id : {1, 2, 3}) C_TSaveManagerProbe::AddSave(*saves, id, QStringLiteral("s"), false);
    EXPECT_EQ(Eval("app:GetNbSaves()"), "3");
}

TEST_F(C_OLKAppTest, TextsAndFlagsLiveAsLongAsTheControllerSays)
{
    ASSERT_EQ(Run("app:SetRoomCode('R1')\n"
                  "app:SetPackageTranslatedName('p', 'P\xc3\xa9')\n"
                  "app:DisableSaveMeeting(); app:AllowExportMeeting(); app:NoQuitPopup()\n"
                  "app:SetMeetingReportFrontPage('f.png'); app:SetMeetingReportHeader('h.png')"),
              QString());
    m_main->SetCssDefines({{QStringLiteral("@LINK_COLOR@"), QStringLiteral("#123456")}});
    // The script passed the two UTF-8 bytes C3 A9; they have to come back as the single character
    // U+00E9.
    EXPECT_EQ(Eval("app:GetPackageTranslatedName('p')"), QStringLiteral("P\u00e9"));
    EXPECT_EQ(Eval("app:GetPackageTranslatedName('unknown')"), "");
    EXPECT_EQ(Eval("app:GetCssDefined('@LINK_COLOR@')"), "#123456");
    // The @ signs are part of the key, so the bare name finds nothing.
    EXPECT_EQ(Eval("app:GetCssDefined('LINK_COLOR')"), "");
    EXPECT_FALSE(m_main->IsSaveMeetingAllowed());
    EXPECT_TRUE(m_main->IsExportMeetingAllowed());
    EXPECT_FALSE(m_main->HasQuitPopup());
    // No package runs: the resource root of the empty name.
    const QString root = C_TPathManager::GetInstance()->GetPackageResourcePath(QString());
    EXPECT_EQ(m_main->GetReportFrontPage(), root + QStringLiteral("f.png"));
    EXPECT_EQ(m_main->GetReportHeader(), root + QStringLiteral("h.png"));

    m_main->SetSessionUrl(QStringLiteral("Qellan://?deviceowner=1&sessionkey=2"));
    // Reset parts the state in two: the room code and the translated package names stay, while the
    // quit popup comes back and the report pictures and the session link are emptied.
    m_main->Reset();
    EXPECT_EQ(Eval("app:GetRoomCode()"), "R1");
    EXPECT_EQ(Eval("app:GetPackageTranslatedName('p')"), QStringLiteral("P\u00e9"));
    EXPECT_TRUE(m_main->HasQuitPopup());
    EXPECT_EQ(m_main->GetReportFrontPage(), "");
    EXPECT_EQ(m_main->GetReportHeader(), "");
    // The join-device link belongs to the session that ended.
    EXPECT_EQ(m_main->GetSessionUrl(), "");
}

TEST_F(C_OLKAppTest, SystemTimeIsTheLocalHourAndMinutes)
{
    // The date and time are taken as local time, so the expected text holds in whatever time zone
    // the test runs. The hour has no leading zero but the minutes do: 9 and 5 give "9:05".
    m_clock->SetWallMs(QDateTime(QDate(2024, 5, 3), QTime(9, 5)).toMSecsSinceEpoch());
    EXPECT_EQ(Eval("app:GetSystemTime()"), "9:05");
    m_clock->SetWallMs(QDateTime(QDate(2024, 5, 3), QTime(14, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(Eval("app:GetSystemTime()"), "14:00");
}

TEST_F(C_OLKAppTest, UnpluggedModeAndStubsSendNothing)
{
    ASSERT_EQ(Run("app:SetRenderer(); app:SetSettings(); app:OpenSSoPage(); app:FlashWebcamClose(true)"), QString());
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_EQ(Eval("app:IsBOPlugged()"), "true");
    ASSERT_EQ(Run("app:SetBOPlugged(false)"), QString());
    EXPECT_EQ(Eval("app:IsBOPlugged()"), "false");
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 UNPLUGGED MODE")) || m_main->IsUnpluggedMode());
    // The scripts hear of it.
    ASSERT_NE(m_main->GetEventManager(), nullptr);
    int plugEvents = 0;
    for (const TEvent& event : m_main->GetEventManager()->GetPosted())
        if (event.m_type == TScriptEvent::OnBOPluggedStatusChanged) ++plugEvents;
    // Counting instead of searching also catches an event that is posted twice for one change.
    EXPECT_EQ(plugEvents, 1);
    EXPECT_EQ(Eval("app:GetCurrentPackage()"), "");
    EXPECT_EQ(Eval("app:IsPackageUpdater()"), "false");
}

// The scripts' online state is the network manager's access: any one flag cleared makes it
// false.
TEST_F(C_OLKAppTest, IsOnlineIsFalseOnceOneAccessFlagIsCleared)
{
    C_TNetworkManager* network = m_main->GetNetworkManager();
    ASSERT_NE(network, nullptr);
    // The fixture's seam answers for the flags; here they answer themselves.
    TestSupport::Seams().ReleaseFullAccess();
    C_TNetworkManagerProbe::SetAccessFlags(*network, true, true, true, true);
    // The starting point must be true, or the false answers in the loop would prove nothing.
    ASSERT_EQ(Eval("app:IsOnline()"), "true");
    for (int cleared = 0; cleared < 4; ++cleared) {
        // Each round clears just the flag whose position equals the counter: for 2 the arguments
        // are true, true, false, true.
        C_TNetworkManagerProbe::SetAccessFlags(*network, cleared != 0, cleared != 1, cleared != 2, cleared != 3);
        EXPECT_EQ(Eval("app:IsOnline()"), "false") << "flag " << cleared;
    }
    C_TNetworkManagerProbe::SetAccessFlags(*network, true, true, true, true);
    // With the flags set again the answer is true once more, so it follows their present state and
    // doesn't stay false after a loss.
    EXPECT_EQ(Eval("app:IsOnline()"), "true");
}

TEST_F(C_OLKAppTest, ImagesBrowserOpensTheConfiguredFolder)
{
    // Has to exist before the script runs, so that the opened address ends up in m_urls.
    C_TDesktopRecorder desktop;
    m_main->SetConfString(QStringLiteral("ImageBankFolder"), QStringLiteral("/tmp/bank"));
    ASSERT_EQ(Run("app:OpenImagesBrowser()"), QString());
    ASSERT_EQ(desktop.m_urls.size(), 1);
    EXPECT_EQ(desktop.m_urls.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/bank")));
}

TEST_F(C_OLKAppTest, ObjectsOfNoTableItemAreNil)
{
    // Covers zero, a text, the largest 32-bit number, a NaN (0/0 in Lua) and a table: each must
    // give nil and not an error or some object.
    for (const char* id : {"0", "'x'", "4294967295", "0/0", "{}"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Eval(QByteArray("app:GetOLKObject(") + id + ")"), "nil");
    }
    // The calls that answered nil must not leave values behind on the Lua stack.
    EXPECT_EQ(lua_gettop(m_script->L()), 0);
}

TEST_F(C_OLKAppTest, VisioModeSwitchesTheMediaOnWithoutBeingADevice)
{
    ASSERT_EQ(Run("app:SetVisioMode()"), QString());
    ASSERT_EQ(Sent(TGuiMessage::CORE_VISIO_MODE).size(), 1);
    EXPECT_EQ(Sent(TGuiMessage::CORE_VISIO_MODE).first().value, 5);
    // #46# and #47# are the options that SetMicroStart and SetWebcamStart store, as the settings
    // test further down shows.
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#46#")), "2");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#47#")), "2");
    EXPECT_TRUE(m_main->IsVisioMode());
    EXPECT_EQ(Eval("app:IsVisioDevice()"), "false");
}

TEST_F(C_OLKAppTest, JoinDeviceCodeNeedsTheSessionLink)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    // A known text makes a write visible: if the refused call touched the clipboard, "before"
    // would be gone.
    clipboard->setText(QStringLiteral("before"));
    // Reset empties the session link, so the call below has none to build on and answers 0.
    m_main->Reset();
    EXPECT_EQ(Eval("app:CreateJoinDeviceQRCode('x', 200)"), "0");
    EXPECT_EQ(clipboard->text(), "before");

    const QString link = QStringLiteral("Qellan://?deviceowner=ab&sessionkey=cd");
    m_main->SetSessionUrl(link);
    const quint32 id = Eval("app:CreateJoinDeviceQRCode('x', 200)").toUInt();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(clipboard->text(), link + QStringLiteral("&luaparam=x"));
    // Another device reads the same link off the picture.
    auto* picture = dynamic_cast<C_TResourceImage*>(m_main->GetResourceManager()->GetResource(id));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetPixmap(), nullptr);
    EXPECT_EQ(picture->GetPixmap()->size(), QSize(200, 200));
    EXPECT_EQ(QString::fromUtf8(TestSupport::QrReadBack(picture->GetPixmap()->toImage())), link + QStringLiteral("&luaparam=x"));
    // With an empty first argument nothing is appended, so the clipboard gets the link without a
    // luaparam part.
    ASSERT_EQ(Run("app:CreateJoinDeviceQRCode('', 200)"), QString());
    EXPECT_EQ(clipboard->text(), link);
    // A size no picture can have, or one a script would exhaust the memory with.
    for (const char* size : {"0", "-1", "2147483647", "1/0"}) {
        SCOPED_TRACE(size);
        // The session link is still set here, so the 0 comes from the size alone. In Lua 1/0 is
        // infinity, not an error.
        EXPECT_EQ(Eval(QByteArray("app:CreateJoinDeviceQRCode('', ") + size + ")"), "0");
    }
}

// ---- settings --------------------------------------------------------------------------------

TEST_F(C_OLKAppTest, SettingsStoreTheirOptionsUnsaved)
{
    ASSERT_EQ(Run("settings:SetSoundEnable(true)"), QString());
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#3#")), "1");
    EXPECT_EQ(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size(), 1);
    ASSERT_EQ(Run("settings:SetMicroStart(7)"), QString());
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#46#")), "7");
    // Still the one message of SetSoundEnable: SetMicroStart stores its option without telling the
    // window.
    EXPECT_EQ(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size(), 1);
    ASSERT_EQ(Run("settings:SetMicroVolume(250); settings:SetWebcamStart(-1)"), QString());
    // Values are stored as given, without being limited to a range: 250 and -1 both come back
    // unchanged.
    EXPECT_EQ(Eval("settings:GetMicroVolume()"), "250");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#47#")), "-1");
    EXPECT_NE(FileOnDisk().Value(QStringLiteral("#46#")), "7");
    // A Settings object made on the spot sees the 7 as well, so the value lives in the shared
    // store and not in the script object.
    EXPECT_EQ(Eval("OLK.Settings():GetMicroStart()"), "7");

    m_main->RemoveConfOption(2);
    m_main->RemoveConf(QStringLiteral("Language"));
    EXPECT_EQ(Eval("settings:GetMicroVolume()"), "0");
    EXPECT_EQ(Eval("settings:GetLanguage()"), "");
    // The back end never sent the key: the record's default.
    EXPECT_EQ(Eval("settings:GetHomeRefreshDelay1()"), "20000");
}

TEST_F(C_OLKAppTest, HomeRefreshValuesComeFromTheRecordOfThePlace)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    ASSERT_NE(backEnd, nullptr);
    // The last argument picks the record that is filled: false is the user's, true the room's.
    backEnd->ApplyBEConf(QStringLiteral(R"({"home_refresh_delay_1":5000})"), false);
    EXPECT_EQ(Eval("settings:GetHomeRefreshDelay1()"), "5000");
    // The room's record counts only in a table.
    backEnd->ApplyBEConf(QStringLiteral(R"({"home_refresh_delay_1":7000})"), true);
    EXPECT_EQ(Eval("settings:GetHomeRefreshDelay1()"), "5000");
    m_main->SetInAMeeting();
    ASSERT_TRUE(m_main->IsInTable());
    EXPECT_EQ(Eval("settings:GetHomeRefreshDelay1()"), "7000");
    // Keys the room left out are the user's.
    backEnd->ApplyBEConf(QStringLiteral(R"({"home_refresh_delay_2":9})"), false);
    backEnd->ApplyBEConf(QStringLiteral(R"({"home_refresh_delay_1":7000})"), true);
    // The controller is still in a table, but the room's record holds only home_refresh_delay_1,
    // so the lookup of the second key goes on to the user's record and finds 9.
    EXPECT_EQ(Eval("settings:GetHomeRefreshDelay2()"), "9");
}

TEST_F(C_OLKAppTest, BlockedMediaKeepTheirValueAside)
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    if (!bandwidth) GTEST_SKIP() << "no bandwidth manager in this controller";
    m_main->SetTableRunning(true);
    m_main->SetConfString(QStringLiteral("#1#"), QStringLiteral("1"));
    C_TBandwitdthManagerProbe::SetMicBlocked(*bandwidth, true);
    ASSERT_EQ(Run("settings:SetMicroEnable(false)"), QString());
    // While the microphone is blocked the wish is kept under #54#; #1# keeps its 1 and the window
    // hears nothing. The webcam below does the same with #53#.
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#54#")), "0");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#1#")), "1");
    EXPECT_TRUE(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).isEmpty());

    C_TBandwitdthManagerProbe::SetWebcamDisabled(*bandwidth, true);
    ASSERT_EQ(Run("settings:SetWebcamEnable(true)"), QString());
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#53#")), "1");
    EXPECT_TRUE(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).isEmpty());

    C_TBandwitdthManagerProbe::SetMicBlocked(*bandwidth, false);
    C_TBandwitdthManagerProbe::SetWebcamDisabled(*bandwidth, false);
    // The same call as before, now without a block, writes #1# itself and sends the first message
    // of this test.
    ASSERT_EQ(Run("settings:SetMicroEnable(false)"), QString());
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#1#")), "0");
    EXPECT_EQ(Sent(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size(), 1);
    m_main->SetTableRunning(false);
}

TEST_F(C_OLKAppTest, SpeakingIsAVoiceWithinTheLastSecond)
{
    C_TAudioManager* audio = m_main->GetAudioManager();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(Eval("app:IsSpeaking()"), "false");
    audio->MarkSpeaking();
    // The limit is inclusive: exactly 1000 ms after the voice the answer is still true, and one
    // more millisecond makes it false. Only the test clock makes such an exact check possible.
    m_clock->Advance(1000);
    EXPECT_EQ(Eval("app:IsSpeaking()"), "true");
    m_clock->Advance(1);
    EXPECT_EQ(Eval("app:IsSpeaking()"), "false");
}

// What an App hands out is the process's: it outlives the App that handed it out.
TEST_F(C_OLKAppTest, RendererAndSettingsOutliveTheirApp)
{
    // Two collections are needed, since Lua runs an object's finalizer in one cycle and frees its
    // memory in a later one.
    ASSERT_EQ(Run("r = app:GetRenderer(); s = app:GetSettings(); app = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Eval("OLK.type(r) .. OLK.type(s)"), "RendererSettings");
    EXPECT_EQ(Eval("s:GetMicroStart() == OLK.Settings():GetMicroStart()"), "true");
    // The width itself doesn't matter; the call only has to reach a renderer that is still alive.
    EXPECT_EQ(Eval("r:GetWidth() >= 0"), "true");
    // select('#', ...) counts the returned values, so 0 means that SetRenderer returns nothing at
    // all, not even a nil.
    EXPECT_EQ(Eval("select('#', OLK.App():SetRenderer())"), "0");
}
