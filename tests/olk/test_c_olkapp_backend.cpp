// The scripts' application object against the fake back end (test clock, signed in with a
// token): the catalogue's refresh clock and its shared records, and the activity reports.
// One process: the catalogue's clock is the process's.
#include "../manager/c_tcontrollertest.h"
#include "c_tbackendpeer.h"
#include "c_olkapp.h"
#include "c_olkroomlist.h"
#include "c_tcalltracerecorder.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "c_tscriptharness.h"
#include "c_ttestseams.h"
#include "tguimessagecodes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <utility>

namespace {
class C_OLKAppBackendTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        StartWithBackEnd(m_peer);
        if (HasFatalFailure()) return;
        m_script = std::make_unique<C_TScriptHarness>();
        ASSERT_EQ(m_script->Run("app = OLK.App()"), QString());
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
    }
    void TearDown() override { m_script.reset(); }

    QString Eval(const QByteArray& expression) { return m_script->Eval(expression); }
    QString Run(const QByteArray& code) { return m_script->RunError(code); }
    int CatalogRequests() { return int(m_peer.Requests(QStringLiteral("catalogs/NoluFree")).size()); }

    static QJsonObject Package(const char* key, const char* name, const char* description)
    {
        return {{"id", key}, {"package_key", key}, {"name", name}, {"description", description},
                {"desc_package_version", "1.0.0"}, {"description_resource_url", QStringLiteral("/files/%1.rcc").arg(key)}};
    }

    C_TBackendPeer m_peer;
    std::unique_ptr<C_TScriptHarness> m_script;
};
}  // namespace

TEST_F(C_OLKAppBackendTest, CatalogueRefreshesOnItsClockAndKeepsItsRecords)
{
    // What the sign-in fetched.
    ASSERT_EQ(C_TNoluBE::Get()->ListCatalogs({QStringLiteral("NoluFree")}), 0);
    const int signIn = CatalogRequests();

    ASSERT_EQ(Run("l1 = app:GetPackages()"), QString());
    EXPECT_EQ(Eval("l1:length()"), "1");
    EXPECT_EQ(Eval("l1:at(0):GetKey() .. '|' .. l1:at(0):GetName()"), "P1|Package one");
    EXPECT_EQ(CatalogRequests(), signIn);

    m_clock->Advance(179000);
    ASSERT_EQ(Run("app:GetPackages()"), QString());
    EXPECT_EQ(CatalogRequests(), signIn);

    ASSERT_TRUE(m_peer.SetWorld({{"catalogs", QJsonObject{{"NoluFree", QJsonArray{Package("P1", "Package one", "The first package"), Package("P2", "Two", "d")}}}}}));
    // The first call's own clock holds the first refresh back to 180 s after it.
    m_clock->Advance(2000);
    TestSupport::TraceClear();
    ASSERT_EQ(Run("l2 = app:GetPackages()"), QString());
    EXPECT_EQ(CatalogRequests(), signIn + 1);
    EXPECT_EQ(Eval("l2:length()"), "2");
    // The new package alone gets its description, and the window hears of it.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TMain::TestUpgradePackagesDesc(1)")), 1);
    const auto news = m_gui.Messages(TGuiMessage::CORE_PANEL_MODE);
    ASSERT_EQ(news.size(), 1);
    EXPECT_EQ(news.first().value, 6);
    // Records handed out before stay valid, and an unchanged entry keeps its record.
    EXPECT_EQ(Eval("l1:at(0):GetKey()"), "P1");
    EXPECT_EQ(Eval("l2:contains(l1:at(0))"), "true");
    ASSERT_EQ(Run("l3 = app:GetPackages()"), QString());
    EXPECT_EQ(Eval("l3:contains(l2:at(1))"), "true");
    // Collected Apps take nothing with them.
    ASSERT_EQ(Run("app = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Eval("l2:at(1):GetName()"), "Two");
    ASSERT_EQ(Run("app = OLK.App()"), QString());

    m_clock->Advance(59000);
    ASSERT_EQ(Run("app:GetPackages()"), QString());
    EXPECT_EQ(CatalogRequests(), signIn + 1);
    m_clock->Advance(2000);
    ASSERT_EQ(Run("app:GetPackages()"), QString());
    EXPECT_EQ(CatalogRequests(), signIn + 2);
}

TEST_F(C_OLKAppBackendTest, ActivityReportsGoOutWithoutWaiting)
{
    ASSERT_EQ(Run("app:SitDown(257, '')"), QString());
    const QList<QJsonObject> sitDown = m_peer.WaitForRequests(QStringLiteral("stats/activity/sit_down"), 1);
    ASSERT_EQ(sitDown.size(), 1);
    const QJsonObject body = sitDown.first().value(QStringLiteral("json")).toObject();
    EXPECT_EQ(body.value(QStringLiteral("table_key")).toString(), "257");
    EXPECT_EQ(body.value(QStringLiteral("setup_name")).toString(), "Qellan");
    // No room: no master, no zone name, room 0.
    EXPECT_EQ(body.value(QStringLiteral("animator")).toString(), "0");
    EXPECT_EQ(body.value(QStringLiteral("room_id")).toString(), "0");

    ASSERT_EQ(Run("app:GetUp('s')"), QString());
    const QList<QJsonObject> getUp = m_peer.WaitForRequests(QStringLiteral("stats/activity/get_up"), 1);
    ASSERT_EQ(getUp.size(), 1);
    // Without a room-server manager the user sits at table 1.
    EXPECT_EQ(getUp.first().value(QStringLiteral("json")).toObject().value(QStringLiteral("table_key")).toString(), "1");
    EXPECT_EQ(getUp.first().value(QStringLiteral("json")).toObject().value(QStringLiteral("setup_name")).toString(), "s");

    ASSERT_EQ(Run("app:TableDeploy(3, 's')"), QString());
    EXPECT_EQ(m_peer.WaitForRequests(QStringLiteral("stats/activity/create"), 1).size(), 1);
}

// A chosen package becomes a meeting at the controller's next step once someone is signed in,
// in the first room the user owns; the start text waits for the package that the join starts.
TEST_F(C_OLKAppBackendTest, ChosenPackageBecomesAMeetingAtTheNextSignedInStep)
{
    ASSERT_EQ(C_TNoluBE::Get()->ListRooms(), 0);
    ASSERT_EQ(Run("app:ChoosePackage('P1', 'arg')"), QString());
    TestSupport::Seams().SetJoinAnswer(false);  // the join itself is not this case's
    TakeLog();
    Step(30);
    EXPECT_FALSE(TakeLog().contains("LOG1 C_TMain::CreateAMeeting() > P1")) << "nobody signed in";
    EXPECT_EQ(m_main->GetMeetingRequestPackage(), "P1");

    TestSupport::Seams().SetLoggedIn(true);
    TestSupport::TraceClear();
    Step(30);
    EXPECT_TRUE(TakeLog().contains("LOG1 C_TMain::CreateAMeeting() > P1"));
    EXPECT_TRUE(m_main->GetMeetingRequestPackage().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("C_TRoomConnector::C_TRoomConnector(7,P1,)")), 1);
    EXPECT_EQ(m_main->GetPackageStartText(), "arg");
    Step(30);
    EXPECT_EQ(Count(QStringLiteral("C_TRoomConnector::C_TRoomConnector(7,P1,)")), 1) << "one meeting";
}

// The room list the scripts read: listed again only when its clock says so, each logo fetched
// only when its stamp changed. The sign-in leaves the clock at 1: the first read lists again.
TEST_F(C_OLKAppBackendTest, RoomListRefreshesOnItsClockAndCachesChangedLogos)
{
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    ASSERT_NE(cache, nullptr);
    const auto lists = [this] { return int(m_peer.Requests(QStringLiteral("rooms/list")).size()); };
    const auto logos = [this] { return int(m_peer.Requests(QStringLiteral("rooms/getroomlogo")).size()); };
    C_OLKApp app;
    const int before = lists();
    C_OLKRoomList::SetLastRefresh(1);
    const QList<C_OLKRoomItem> rooms = app.ReadRoomsList();
    EXPECT_EQ(lists(), before + 1);
    QStringList ids;
    for (const C_OLKRoomItem& room : rooms) {
        ids << room.GetInfo().m_roomId;
        EXPECT_EQ(room.GetExtraText(), "");
    }
    EXPECT_EQ(ids, QStringList({"7", "8", "9"}));
    EXPECT_EQ(cache->GetVersion(QStringLiteral("Room#8")), "s8");
    EXPECT_EQ(app.GetMyPrivateRoom().GetInfo().m_roomId, "7");

    m_clock->Advance(300000);
    const int logosBefore = logos();
    app.ReadRoomsList();
    EXPECT_EQ(lists(), before + 1);
    EXPECT_EQ(logos(), logosBefore);

    ASSERT_TRUE(m_peer.SetRoomFields(QStringLiteral("8"), {{"logo_sha", "s8b"}}));
    m_clock->Advance(1);
    app.ReadRoomsList();
    EXPECT_EQ(lists(), before + 2);
    const QList<QJsonObject> fetched = m_peer.Requests(QStringLiteral("rooms/getroomlogo"));
    ASSERT_EQ(fetched.size(), logosBefore + 1);
    EXPECT_EQ(cache->GetVersion(QStringLiteral("Room#8")), "s8b");
}

// Logo answers that are no usable picture (none, not a picture, more than the cache takes):
// nothing is stored, the old stamp stays, and the room is listed all the same.
TEST_F(C_OLKAppBackendTest, UnusableLogosLeaveTheCachedStamp)
{
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    ASSERT_NE(cache, nullptr);
    C_OLKApp app;
    C_OLKRoomList::SetLastRefresh(1);
    app.ReadRoomsList();
    ASSERT_EQ(cache->GetVersion(QStringLiteral("Room#8")), "s8");
    const auto storedBytes = [cache] {
        QFile file(C_TMirelCache::GetCacheFolder() + cache->GetFileName(QStringLiteral("Room#8")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray stored = storedBytes();
    ASSERT_FALSE(stored.isEmpty());

    QImage large(1900, 1900, QImage::Format_RGB888);
    large.fill(Qt::gray);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.save(&buffer, "BMP"));
    ASSERT_GT(bmp.size(), 10 * 1024 * 1024);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {{"empty", QByteArray()}, {"not a picture", QByteArray("not a picture")}, {"10 MB picture", bmp}};
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(m_peer.SetRoomFields(QStringLiteral("8"), {{"logo_sha", QStringLiteral("s8-%1").arg(++round)}}));
        const QJsonObject step{{"status", 200}, {"base64", QString::fromLatin1(row.bytes.toBase64())}};
        ASSERT_TRUE(m_peer.Script(QStringLiteral("rooms/getroomlogo"), C_TBackendPeer::Steps({step})));
        const int fetched = int(m_peer.Requests(QStringLiteral("rooms/getroomlogo")).size());
        m_clock->Advance(300001);
        QStringList ids;
        for (const C_OLKRoomItem& room : app.ReadRoomsList()) ids << room.GetInfo().m_roomId;
        EXPECT_EQ(ids, QStringList({"7", "8", "9"}));
        EXPECT_EQ(int(m_peer.Requests(QStringLiteral("rooms/getroomlogo")).size()), fetched + 1);
        EXPECT_EQ(cache->GetVersion(QStringLiteral("Room#8")), "s8");
        EXPECT_EQ(storedBytes(), stored);
    }
}

// What the sign-in answer brings the scripts: the user's rights, the packages the user may
// update (letter case counts), and the room list's stored logos under their file names.
TEST_F(C_OLKAppBackendTest, SignInAnswerGivesRightsUpdatersAndLogoFiles)
{
    const QJsonObject world = m_peer.Control("GET", QStringLiteral("/world"));
    QJsonArray accounts = world.value(QStringLiteral("accounts")).toArray();
    QJsonObject ann = accounts[0].toObject();
    ASSERT_EQ(ann.value(QStringLiteral("email")).toString(), "ann@example.test");
    ann.insert(QStringLiteral("user_rights"), QStringLiteral("5"));
    ann.insert(QStringLiteral("updaters"), QJsonArray{QStringLiteral("P1")});
    accounts[0] = ann;
    ASSERT_TRUE(m_peer.SetWorld({{QStringLiteral("accounts"), accounts}}));
    ASSERT_EQ(C_TNoluBE::Get()->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")), 0);
    EXPECT_EQ(Eval("app:GetUserRights()"), "5");

    C_TRoom* room = m_main->GetRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(Eval("app:IsPackageUpdater()"), "false") << "no session package";
    for (const auto& [package, updater] : {std::pair{"P1", "true"}, std::pair{"p1", "false"}, std::pair{"P2", "false"}}) {
        s_TRoomInfo info = room->GetRoomInfo();
        info.m_sessionPackageKey = QLatin1String(package);
        room->SetRoomInfo(info);
        EXPECT_EQ(Eval("app:GetCurrentPackage()"), QLatin1String(package));
        EXPECT_EQ(Eval("app:IsPackageUpdater()"), QLatin1String(updater)) << package;
    }

    // The sign-in left the room list's clock at 1: the first read lists and stores the logos.
    ASSERT_EQ(Run("rooms = app:GetRoomsList()"), QString());
    ASSERT_EQ(Eval("rooms:length()"), "3");
    EXPECT_EQ(Eval("rooms[1]:GetID() .. ' ' .. rooms[1]:GetResFile()"), "7 526f6f6d2337");
}

// Without a sign-in the list's clock is 0 (never listed): the first read starts it and asks
// for nothing.
TEST_F(C_OLKAppBackendTest, WithoutASignInTheFirstRoomListAsksNothing)
{
    C_OLKRoomList::SetLastRefresh(0);
    const int before = int(m_peer.Requests(QStringLiteral("rooms/list")).size());
    ASSERT_EQ(Run("rooms = app:GetRoomsList()"), QString());
    EXPECT_EQ(int(m_peer.Requests(QStringLiteral("rooms/list")).size()), before);
    EXPECT_NE(C_OLKRoomList::GetLastRefresh(), 0);
}

// StartLogin signs in with the stored address and password.
TEST_F(C_OLKAppBackendTest, StartLoginSignsInWithTheStoredCredentials)
{
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@example.test"));
    m_main->SetConfString(QStringLiteral("Pswd"), QStringLiteral("Secret12"));
    TestSupport::Seams().SetFullAccess(true);
    const int before = int(m_peer.Requests(QStringLiteral("users/login")).size());
    ASSERT_EQ(Run("app:StartLogin()"), QString());
    const bool asked = C_TBackendPeer::WaitUntil([&] {
        m_main->Update();
        return int(m_peer.Requests(QStringLiteral("users/login")).size()) > before;
    });
    EXPECT_TRUE(asked);
    TestSupport::Seams().ReleaseFullAccess();
}
