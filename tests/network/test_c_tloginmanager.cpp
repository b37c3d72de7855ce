// The sign-in through the controller (GUI command 5, the recording GUI) against the fake back
// end: its built-in account ann@example.test / Secret12 and catalogue NoluFree, with rooms 7,
// 8 and 9 (logo shas s7, s8, s9) and user 1a2b (avatar sha av1) in room 7 whose pictures are
// made by the test, so that the cached bytes can be compared.
#include "c_tbackendpeer.h"
#include "c_ttestanswers.h"
#include "c_ttracetap.h"
#include "../manager/c_tcontrollertest.h"
#include "c_teventmanager.h"
#include "c_tloginmanager.h"
#include "c_tmirelcache.h"
#include "c_tnetworkmanager.h"
#include "tguiresultcodes.h"
#include "c_tnolube.h"
#include "c_tpromptrecorder.h"
#include "tapihostpool.h"
#include "tguicommandcodes.h"
#include "tguimessagecodes.h"
#include "tprotocolfields.h"
#include "tscripteventtypes.h"
#include "tsigninworld.h"
#include "c_ttestseams.h"
#include "c_tsharedbackendpeer.h"

#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <QtEndian>

namespace {

using namespace TGuiMessage;

const QString kEmail = QStringLiteral("ann@example.test");
const QString kPassword = QStringLiteral("Secret12");
// The text that goes with message 5 on success: the account's fields joined by "#|:|~". Among them
// are the email, the nickname ann, the names Ann and Lee, the company and the phone, which the
// first case also looks up one by one in the configuration.
const QString kAccountText =
    QStringLiteral("CR-ann#|:|~ann@example.test#|:|~ann#|:|~Ann#|:|~Lee#|:|~Acme#|:|~0102030405#|:|~-1");

// Builds the bytes of a sign-in command: the two-byte little-endian command code, the email, the
// password, then one byte for the remember flag. The array may start uninitialized because the
// code overwrites both of its bytes at once.
QByteArray LoginCommand(const QString& email, const QString& password, quint8 remember)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(TGuiCommand::GUI_LOGIN, reinterpret_cast<uchar*>(bytes.data()));
    // The offset is the array's size, read again for each string, so the password lands behind the
    // email whatever the email's length.
    StringToByte(bytes, bytes.size(), email);
    StringToByte(bytes, bytes.size(), password);
    bytes.append(char(remember));
    return bytes;
}

// A scripted answer with a plain-text body instead of JSON. It is given repeat times, after which
// the peer answers as usual again: one 500 on users/login makes the retry succeed.
QJsonObject Status(int status, int repeat = 1)
{
    return QJsonObject{{"status", status}, {"text", "failed"}, {"repeat", repeat}};
}

// A key that is absent or holds no string gives an empty string, so a malformed request shows up
// as a failed comparison.
QString Str(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// A count of 0 gives an empty list, which is what the cases that send no request compare with.
QStringList Repeated(int count, const QString& text)
{
    QStringList out;
    for (int i = 0; i < count; ++i) out << text;
    return out;
}

// Ask for the manager through this each time instead of keeping the pointer: a case below deletes
// the manager in the middle of a sign-in, and the result is null from then on.
C_TLoginManager* Login()
{
    return C_TLoginManager::GetInstance();
}
}  // namespace

// Runs each case on a new controller with the recording GUI, while the peer process is shared by
// the whole suite. What a case sees comes from four records: the GUI's calls, the peer's requests,
// the event manager's queued and dispatched events, and the log. They grow through a case, so a
// loop over several sign-ins has to clear them or remember where it started.
class C_TLoginManagerTest : public C_TControllerTest
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    // This body runs before the base class's destructor, so the deployment is restored while the
    // base part of the fixture still exists.
    ~C_TLoginManagerTest() override { C_TBackendPeer::RestoreDeployment(); }
    void SetUp() override
    {
        CreateAndInit();
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        ASSERT_TRUE(m_peer.SetWorld(TestSupport::SignInWorld()));
        Attach();
        // Drops the lines logged during the start, so that a case's own TakeLog returns only what
        // it caused.
        TakeLog();
    }

    // The program's first online start with nothing stored: it sets the callback through
    // which the end of every later sign-in is announced (message 4 and status 2 meanwhile).
    void FirstAutoLogin()
    {
        Login()->AutoLogin();
        m_gui.m_calls.clear();
        // The statuses queued so far are counted, not removed; Posted() skips that many. With the
        // one status 2 of this AutoLogin the base is 1, and a successful sign-in then reads as {1}
        // instead of {2, 1}.
        m_postedBase = Statuses(m_main->GetEventManager()->GetPosted()).size();
    }

    // GUI command 5, run the way the update step runs it.
    void SignIn(const QString& email = kEmail, const QString& password = kPassword, quint8 remember = 1)
    {
        // Queueing alone runs nothing. ManageGUICommands carries the command out before it
        // returns, so the sign-in is over when SignIn is, and the cases can check its outcome
        // directly.
        m_main->QueueGUICommand(LoginCommand(email, password, remember));
        m_main->ManageGUICommands();
    }

    // "code(value)" of the messages with these codes, in order.
    QStringList Messages(const QList<int>& codes = {CORE_USED_ELSEWHERE, CORE_NO_AUTOLOGIN, CORE_LOGIN_RESULT,
                                                    CORE_LOADING_PROGRESS, CORE_MAINTENANCE}) const
    {
        // The recorder holds other GUI calls as well, hence the test on the operation's name
        // besides the one on the code. A progress message with value 12 becomes "44(12)".
        QStringList out;
        for (const auto& call : m_gui.m_calls)
            if (call.operation.startsWith(QLatin1String("MessageFromCore")) && codes.contains(call.code))
                out << QStringLiteral("%1(%2)").arg(call.code).arg(call.value);
        return out;
    }

    // The percentages in the order they were sent, since m_calls was last cleared. Repeated values
    // are kept, because the cases check them too.
    QList<int> Progress() const
    {
        QList<int> out;
        for (const auto& call : m_gui.Messages(CORE_LOADING_PROGRESS)) out << int(call.value);
        return out;
    }

    // "METHOD endpoint" of every request but the event-log posts, which go out asynchronously.
    QStringList Requests()
    {
        QStringList out;
        for (const QJsonObject& r : m_peer.Record())
            if (Str(r, "endpoint") != QLatin1String("logs")) out << Str(r, "method") + " " + Str(r, "endpoint");
        return out;
    }

    // Counts since the peer was last reset, not since the last sign-in: a case that signs in twice
    // without a reset expects 2.
    int Asked(const QString& endpoint) { return m_peer.Requests(endpoint).size(); }

    // "key=value" of the event-log posts received so far.
    QStringList LogEntries()
    {
        QStringList out;
        for (const QJsonObject& r : m_peer.Requests("logs")) {
            const QJsonObject log = r.value("json").toObject().value("log").toObject();
            out << Str(log, "key") + "=" + Str(log, "value");
        }
        return out;
    }

    // The event-log posts are sent asynchronously and may arrive after the sign-in has returned,
    // so a single look at the record could miss the entry.
    bool WaitForLogEntry(const QString& entry)
    {
        return C_TBackendPeer::WaitUntil([&] { return LogEntries().contains(entry); });
    }

    // Picks the sign-in statuses out of a list that also carries the other script events, and
    // keeps their order.
    QList<int> Statuses(const QList<TEvent>& events) const
    {
        QList<int> out;
        for (const TEvent& e : events)
            if (e.m_type == TScriptEvent::OnLoginStatusChanged) out << e.m_value;
        return out;
    }
    // Statuses queued since the first AutoLogin.
    QList<int> Posted() const { return Statuses(m_main->GetEventManager()->GetPosted()).mid(m_postedBase); }
    // Events handed to the scripts at once, as opposed to the queued ones in Posted(). No base is
    // subtracted here, so everything since the controller started counts.
    QList<int> Dispatched() const { return Statuses(m_main->GetEventManager()->GetDispatched()); }

    // Tells a key that was never written from one stored empty: a refused sign-in leaves Pswd
    // "<absent>", one without the remember flag leaves it "".
    QString Stored(const QString& key) { return m_main->HasConf(key) ? m_main->GetConfString(key) : "<absent>"; }

    // A file that cannot be opened gives "<missing>", which keeps it apart from an empty file.
    static QByteArray CacheFile(const QString& name)
    {
        QFile file(C_TMirelCache::GetCacheFolder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
    // Stays 0 in a case that never calls FirstAutoLogin; Posted() then lists every status since
    // the start.
    int m_postedBase = 0;
};

TEST_F(C_TLoginManagerTest, ASignInRunsItsFixedSequenceAndAnnouncesTheAccount)
{
    FirstAutoLogin();
    TestSupport::TraceClear();
    SignIn();

    // Three rooms divide the stretch from 50 to 80 into 60, 70 and 80. The second 80 belongs to
    // the fixed sequence that follows the logos, so it comes even when there are no rooms. 49 is
    // CORE_MAINTENANCE, sent here with the value 0.
    EXPECT_EQ(Messages(), QStringList({"44(0)", "49(0)", "44(12)", "44(25)", "44(33)", "44(41)", "44(50)", "44(60)",
                                       "44(70)", "44(80)", "44(80)", "44(85)", "44(90)", "44(100)", "5(0)"}));
    const QList<C_TRecordingAdminGUI::S_TCall> result = m_gui.Messages(CORE_LOGIN_RESULT);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].text, kAccountText);
    EXPECT_TRUE(Login()->IsLogged());
    EXPECT_EQ(Login()->GetLastResult(), 0);

    // Status 4 reaches the scripts before the first request; status 1 is queued at the end.
    EXPECT_TRUE(TraceInOrder({"C_TEventManager::DispatchEvent(66,4)", "C_TNoluBE::Login(ann@example.test)",
                              "C_TNoluBE::ReadAccount", "C_TEventManager::PostEvent(66,1)"}));
    // The two routes do not overlap: status 4 is only dispatched and status 1 is only queued, so a
    // status that changed its route would fail one of these two lines.
    EXPECT_EQ(Dispatched(), QList<int>({4}));
    EXPECT_EQ(Posted(), QList<int>({1}));

    // Only the first eight requests have a fixed order here; whatever follows users/readaccount is
    // left open.
    const QStringList requests = Requests();
    EXPECT_EQ(requests.mid(0, 8), QStringList({"POST users/login", "POST rooms/list", "POST rooms/getuseravatar",
                                               "POST rooms/getroomlogo", "POST rooms/getroomlogo",
                                               "POST rooms/getroomlogo", "GET catalogs/NoluFree",
                                               "GET users/readaccount"}));
    EXPECT_EQ(Str(m_peer.Requests("rooms/list")[0].value("json").toObject(), "product"), "Qellan");
    // The request carries the user's key padded with zeros to 16 digits, while the cache below
    // uses the short form, User#1a2b.
    const QJsonObject avatar = m_peer.Requests("rooms/getuseravatar")[0].value("json").toObject();
    EXPECT_EQ(Str(avatar, "user_code"), "0000000000001a2b");
    EXPECT_EQ(Str(avatar, "room_id"), "7");
    QStringList logoIds;
    for (const QJsonObject& r : m_peer.Requests("rooms/getroomlogo")) logoIds << Str(r.value("json").toObject(), "id");
    EXPECT_EQ(logoIds, QStringList({"7", "8", "9"}));
    // This has to wait, unlike the checks around it, because the entry is posted asynchronously.
    EXPECT_TRUE(WaitForLogEntry("LOGIN=u1")) << LogEntries().join(", ").toStdString();

    // The account reached the configuration, the remembered password with it.
    const QList<QPair<QString, QString>> stored{{"uid", "u1"},     {"Pseudo", "ann"},    {"Login", kEmail},
                                                {"FirstName", "Ann"}, {"LastName", "Lee"}, {"Company", "Acme"},
                                                {"Phone", "0102030405"}, {"Pswd", kPassword}};
    for (const auto& entry : stored) EXPECT_EQ(Stored(entry.first), entry.second) << entry.first.toStdString();

    // The logos and the avatar are in the cache under their stamps.
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    for (int id : {7, 8, 9}) {
        SCOPED_TRACE(id);
        const QString key = QStringLiteral("Room#%1").arg(id);
        EXPECT_EQ(CacheFile(C_TMirelCache::KeyToFileName(key)), TestSupport::RoomLogo(id));
        EXPECT_EQ(cache->GetVersion(key), QStringLiteral("s%1").arg(id));
    }
    // The file name is the key's characters written as hexadecimal codes: R is 52, # is 23 and 7
    // is 37, so rooms 8 and 9 end in 38 and 39. The literal names pin this form; the loop above
    // would accept any naming that KeyToFileName and the cache agree on.
    EXPECT_EQ(C_TMirelCache::KeyToFileName("Room#7"), "526f6f6d2337");
    EXPECT_EQ(CacheFile("526f6f6d2338"), TestSupport::RoomLogo(8));
    EXPECT_EQ(CacheFile("526f6f6d2339"), TestSupport::RoomLogo(9));
    EXPECT_EQ(CacheFile("557365722331613262"), TestSupport::UserAvatar());
    EXPECT_EQ(cache->GetVersion("User#1a2b"), "av1");
}

TEST_F(C_TLoginManagerTest, WithoutRememberThePasswordIsStoredEmpty)
{
    FirstAutoLogin();
    SignIn(kEmail, kPassword, 0);
    ASSERT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    EXPECT_EQ(Stored("Login"), kEmail);
    // Empty, not "<absent>": the sign-in writes the key even without the remember flag, so a
    // password stored earlier does not survive.
    EXPECT_EQ(Stored("Pswd"), "");
}

TEST_F(C_TLoginManagerTest, PicturesAreFetchedOnlyWhenTheirStampChanged)
{
    FirstAutoLogin();
    // Room 7's logo comes back as bytes that are no picture: nothing of it is cached.
    ASSERT_TRUE(m_peer.Script("rooms/getroomlogo",
                              C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"text", "not a picture"}}})));
    SignIn();
    EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    // Neither a stamp nor a file name may remain for the bad picture. If s7 were recorded, the
    // next sign-in would take the logo as up to date and never ask for it again.
    EXPECT_EQ(cache->GetVersion("Room#7"), "");
    EXPECT_EQ(cache->GetFileName("Room#7"), "");
    EXPECT_EQ(CacheFile("526f6f6d2337"), "<missing>");
    EXPECT_EQ(cache->GetVersion("Room#8"), "s8");

    // Unchanged stamps: only room 7, still missing, is asked for again.
    ASSERT_TRUE(m_peer.Reset());
    // The peer has forgotten its script and its record, but the controller and its picture cache
    // live on, which is what the second sign-in is about.
    m_gui.m_calls.clear();
    SignIn();
    EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    EXPECT_EQ(Asked("rooms/getuseravatar"), 0);
    const QList<QJsonObject> logos = m_peer.Requests("rooms/getroomlogo");
    // Stops the case here if the count is wrong, since logos[0] is read next.
    ASSERT_EQ(logos.size(), 1);
    EXPECT_EQ(Str(logos[0].value("json").toObject(), "id"), "7");
    EXPECT_EQ(CacheFile("526f6f6d2337"), TestSupport::RoomLogo(7));

    // A third sign-in fetches no picture at all.
    ASSERT_TRUE(m_peer.Reset());
    SignIn();
    EXPECT_EQ(Asked("rooms/getroomlogo"), 0);
    EXPECT_EQ(Asked("rooms/getuseravatar"), 0);
}

TEST_F(C_TLoginManagerTest, TheLogoProgressSpreadsThirtyPercentOverTheRooms)
{
    FirstAutoLogin();
    const struct
    {
        int rooms;
        // The value after logo i of n is 50 + 30 * i / n, rounded down. For seven rooms that gives
        // 54, 58, 62, 67, 71, 75 and 80. Each value is computed from the start of the stretch:
        // adding a rounded step of 4 seven times would end at 78.
        QList<int> progress;
    } cases[] = {
        {7, {0, 12, 25, 33, 41, 50, 54, 58, 62, 67, 71, 75, 80, 80, 85, 90, 100}},
        {0, {0, 12, 25, 33, 41, 50, 80, 85, 90, 100}},
        {1, {0, 12, 25, 33, 41, 50, 80, 80, 85, 90, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rooms);
        ASSERT_TRUE(m_peer.SetWorld({{"rooms", TestSupport::SignInRooms(c.rooms)}}));
        // Without this, Progress() would also return the percentages of the cases before.
        m_gui.m_calls.clear();
        SignIn();
        EXPECT_EQ(Progress(), c.progress);
        EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    }
}

TEST_F(C_TLoginManagerTest, AFailedAccountStepEndsTheSignInBeforeAnyOtherRequest)
{
    FirstAutoLogin();
    const struct
    {
        const char* name;
        QString password;
        // Left empty, the peer keeps its built-in answers and refuses a wrong password by itself.
        QJsonArray loginSteps;
        int result;
        // 0 means the password is turned down before anything is sent. Abc12 with five characters
        // ends that way with 103, while Abc123 with six goes to the back end and comes back as
        // 100.
        int loginRequests;
    } cases[] = {
        // A refusal of the credentials is asked once: again it would count twice towards
        // the account's lockout. Other failures are asked once more.
        {"wrong password", "Wrong-123", {}, 100, 1},
        {"5-character password", "Abc12", {}, 103, 0},
        {"6-character password", "Abc123", {}, 100, 1},
        {"answer without a token",
         kPassword,
         C_TBackendPeer::Steps({QJsonObject{{"status", 200},
                            {"json", QJsonObject{{"user", QJsonObject{{"id", "u1"}, {"key", "1a2b"}}}}},
                            {"repeat", 2}}}),
         100,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_peer.Reset());
        if (!c.loginSteps.isEmpty()) {
            ASSERT_TRUE(m_peer.Script("users/login", c.loginSteps));
        }
        m_gui.m_calls.clear();
        TakeLog();
        SignIn(kEmail, c.password);

        EXPECT_EQ(Asked("users/login"), c.loginRequests);
        // The line is the same for every case, also for the password that never left the program,
        // so it cannot tell them apart; the result code does.
        EXPECT_TRUE(TestSupport::AnyLineContains(
            TakeLog(), "ERROR C_TLoginManager::RequestLogin() > Not logged because of credentials"));
        // The sequence breaks off at 12, and the maintenance message a successful sign-in sends
        // after 44(0) does not come at all.
        EXPECT_EQ(Messages(), QStringList({"44(0)", "44(12)", QStringLiteral("5(%1)").arg(c.result)}));
        EXPECT_FALSE(Login()->IsLogged());
        EXPECT_EQ(Login()->GetLastResult(), c.result);
        // Nothing but the sign-in and its failure entries.
        EXPECT_EQ(Requests(), Repeated(c.loginRequests, "POST users/login"));
        // Each refused request posts one failure entry asynchronously, so the answer without a
        // token brings two. Waiting for that number first keeps the exact comparison below from
        // running too early.
        if (c.loginRequests > 0) {
            EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return LogEntries().size() >= c.loginRequests; }));
        }
        EXPECT_EQ(LogEntries(), Repeated(c.loginRequests, "LOGIN_FAILED=ann@example.test"));
        // The account never reached the configuration.
        for (const char* key : {"uid", "Login", "Pswd"}) EXPECT_EQ(Stored(key), "<absent>") << key;
    }
    // One status 0 for each of the four cases. The events are not cleared between them, and the
    // status 2 of the first AutoLogin is already skipped.
    EXPECT_EQ(Posted(), QList<int>({0, 0, 0, 0}));
}

TEST_F(C_TLoginManagerTest, LaterStepsRetryAndAFailureAfterTheAccountEndsWith2)
{
    FirstAutoLogin();
    const struct
    {
        const char* name;
        QString endpoint;
        // How many bad answers are scripted. Compared with attempts, it shows the limits: the room
        // list is asked up to three times, the account and the catalogue twice. Two failures of
        // the room list therefore still end in success, while two of the catalogue end the
        // sign-in.
        int failures;
        int attempts;       // requests of the endpoint
        int result;         // message 5
        const char* error;  // the ERROR line, or null
        QStringList absent; // endpoints not asked for
        // Whether the sign-in gets as far as updating the themes. It does once the room list has
        // arrived, even if the catalogue then fails.
        bool themes;
        bool cut = false;   // the answers break off mid-body instead of being 500
    } cases[] = {
        {"room list down", "rooms/list", 3, 3, 2, nullptr,
         {"rooms/getroomlogo", "rooms/getuseravatar", "catalogs/NoluFree", "users/readaccount"}, false},
        // An answer cut off is a failure for want of network: access is re-checked, and until a
        // check restores it the retries send nothing and the sign-in ends offline.
        {"room list cut off", "rooms/list", 3, 1, TLoginResult::NO_NETWORK, nullptr,
         {"rooms/getroomlogo", "rooms/getuseravatar", "catalogs/NoluFree", "users/readaccount"}, false, true},
        {"catalogue down", "catalogs/NoluFree", 2, 2, 2,
         "ERROR C_TLoginManager::RequestLogin() > Not logged because of catalogs", {"users/readaccount"}, true},
        {"account once", "users/login", 1, 2, 0, nullptr, {}, true},
        {"room list twice", "rooms/list", 2, 3, 0, nullptr, {}, true},
        {"catalogue once", "catalogs/NoluFree", 1, 2, 0, nullptr, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main->GetNetworkManager()->ResetOK();  // a case before may have started a re-check
        ASSERT_TRUE(m_peer.Reset());
        const QJsonObject cutOff{{"status", 200}, {"text", QString(1000, 'a')}, {"cut", 21}, {"repeat", c.failures}};
        ASSERT_TRUE(m_peer.Script(c.endpoint, C_TBackendPeer::Steps({c.cut ? cutOff : Status(500, c.failures)})));
        m_gui.m_calls.clear();
        TestSupport::TraceClear();
        // Posted() keeps growing over the cases, so each one compares only what lies behind this
        // position.
        const int postedBefore = Posted().size();
        TakeLog();
        SignIn();

        EXPECT_EQ(Asked(c.endpoint), c.attempts);
        EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({QStringLiteral("5(%1)").arg(c.result)}));
        // Past the account step the back end has already accepted the credentials, yet a later
        // failure must still leave the manager not signed in.
        EXPECT_EQ(Login()->IsLogged(), c.result == 0);
        EXPECT_EQ(Posted().mid(postedBefore), QList<int>({c.result == 0 ? 1 : 0}));
        for (const QString& endpoint : c.absent) EXPECT_EQ(Asked(endpoint), 0) << endpoint.toStdString();
        const QStringList log = TakeLog();
        if (c.error) {
            EXPECT_TRUE(TestSupport::AnyLineContains(log, c.error));
        }
        // Holds for every case, including the one where the first account request fails: an
        // attempt that is made good by the retry must not be reported as refused credentials.
        EXPECT_FALSE(TestSupport::AnyLineContains(log, "Not logged because of credentials"));
        // The two spellings are the trace lines of two forms of the call. Either may be used, but
        // together they must appear exactly once, or not at all when the room list failed.
        EXPECT_EQ(TestSupport::TraceCount("C_TThemesManager::UpdateThemes()") +
                      TestSupport::TraceCount("C_TThemesManager::UpdateThemes(P1)"),
                  c.themes ? 1 : 0);
        if (c.result != 0) {
            // The last percentage shows where the sequence stopped: 41 at the room list, 90 at the
            // catalogue.
            EXPECT_EQ(Progress().last(), c.themes ? 90 : 41);
        }
    }
}

TEST_F(C_TLoginManagerTest, AutoLoginWithoutNetworkOrCredentialsRequestsNothing)
{
    // No full network access: message 5 with 777 through the manager itself.
    TestSupport::Seams().SetFullAccess(false);
    // Both credentials are stored, so the missing network is the only thing that can hold this
    // sign-in back.
    m_main->SetConfString("Login", kEmail);
    m_main->SetConfString("Pswd", kPassword);
    Login()->AutoLogin();
    // The callback is set even though no sign-in takes place, so later results have a way to the
    // GUI.
    EXPECT_EQ(Login()->GetCallBack(), Login());
    ASSERT_EQ(m_gui.Messages(CORE_LOGIN_RESULT).size(), 1);
    EXPECT_EQ(m_gui.Messages(CORE_LOGIN_RESULT)[0].value, 777);
    EXPECT_EQ(m_gui.Messages(CORE_LOGIN_RESULT)[0].text, "");
    EXPECT_EQ(Posted(), QList<int>({0}));

    // Nothing stored: message 4 and status 2.
    TestSupport::Seams().SetFullAccess(true);
    m_main->SetConfString("Login", "");
    m_main->SetConfString("Pswd", "");
    m_gui.m_calls.clear();
    Login()->AutoLogin();
    EXPECT_EQ(Messages({CORE_NO_AUTOLOGIN, CORE_LOGIN_RESULT, CORE_LOADING_PROGRESS}), QStringList({"4(0)"}));
    // FirstAutoLogin was not called here, so nothing is skipped: 0 comes from the attempt without
    // network, 2 from the one without credentials.
    EXPECT_EQ(Posted(), QList<int>({0, 2}));

    // A login without any password known.
    m_main->SetConfString("Login", kEmail);
    m_gui.m_calls.clear();
    Login()->AutoLogin();
    EXPECT_EQ(Messages({CORE_NO_AUTOLOGIN, CORE_LOGIN_RESULT, CORE_LOADING_PROGRESS}), QStringList({"4(0)"}));
    // Covers all three attempts, as the peer has not been reset in between; not even an event-log
    // post went out.
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

TEST_F(C_TLoginManagerTest, AutoLoginUsesThePasswordKeptFromAnEarlierSignIn)
{
    FirstAutoLogin();
    SignIn(kEmail, kPassword, 0);
    ASSERT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    // With nothing in the configuration, the password in the request below can only come from the
    // program's memory.
    ASSERT_EQ(Stored("Pswd"), "");
    ASSERT_TRUE(m_peer.Reset());
    // Set on purpose, so that the check after AutoLogin shows it switches the mode off.
    m_main->SetUnpluggedMode(true);
    m_gui.m_calls.clear();

    Login()->AutoLogin();
    EXPECT_FALSE(m_main->IsUnpluggedMode());
    const QList<QJsonObject> logins = m_peer.Requests("users/login");
    ASSERT_EQ(logins.size(), 1);
    const QJsonObject user = logins[0].value("json").toObject().value("user").toObject();
    EXPECT_EQ(Str(user, "email"), kEmail);
    EXPECT_EQ(Str(user, "password"), kPassword);
    EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    EXPECT_TRUE(Login()->IsLogged());
}

// Without AutoLogin there is no callback, so neither message 5 nor a status announces the end. The
// progress does not depend on it and still runs to 100.
TEST_F(C_TLoginManagerTest, ARequestBeforeAnyAutoLoginAnnouncesNothing)
{
    SignIn();
    EXPECT_TRUE(Login()->IsLogged());
    EXPECT_EQ(Login()->GetCallBack(), nullptr);
    EXPECT_TRUE(m_gui.Messages(CORE_LOGIN_RESULT).isEmpty());
    EXPECT_EQ(Progress().last(), 100);
    EXPECT_EQ(Posted(), QList<int>());
}

TEST_F(C_TLoginManagerTest, CancelLoginRunsThePostLoginWorkOnlyWithAToken)
{
    C_TPromptRecorder prompts;
    FirstAutoLogin();
    m_main->SetConfString(MakeConfKey(18), "1");
    m_main->SetConfString(MakeConfKey(34), "1");

    // No token yet: the account was never read, its rights are not applied.
    Login()->CancelLogin();
    EXPECT_EQ(Asked("users/readaccount"), 0);
    // The option still has the value set above, which shows that no account rights were applied
    // over it.
    EXPECT_EQ(m_main->GetConfOption(18), 1u);
    // The value 0 is the one a successful sign-in gives as well. What marks the cancel is the
    // queued status 0 and IsLogged(), so code that looks at message 5 alone cannot tell the two
    // apart. CORE_QUIT is in the filter to show that it is not sent.
    EXPECT_EQ(Messages({CORE_QUIT, CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    EXPECT_EQ(Posted(), QList<int>({0}));
    EXPECT_FALSE(Login()->IsLogged());
    EXPECT_TRUE(prompts.m_critical.isEmpty());

    // With a token the post-login work runs, the result still says "not signed in".
    m_main->SetConfString(MakeConfKey(34), "0");
    m_main->SetConfString(MakeConfKey(20), "0");
    SignIn();
    ASSERT_TRUE(Login()->IsLogged());
    ASSERT_EQ(Asked("users/readaccount"), 1);
    m_gui.m_calls.clear();
    Login()->CancelLogin();
    EXPECT_FALSE(Login()->IsLogged());
    // One request from the sign-in and one from the cancel, as the peer was not reset between
    // them.
    EXPECT_EQ(Asked("users/readaccount"), 2);
    EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    EXPECT_EQ(Posted().last(), 0);
}

TEST_F(C_TLoginManagerTest, LogoutOutsideATableKeepsTheStoredCredentials)
{
    FirstAutoLogin();
    // Not signed in: nothing happens.
    Login()->Logout();
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_EQ(Posted(), QList<int>());

    SignIn();
    ASSERT_TRUE(Login()->IsLogged());
    const int posted = Posted().size();
    m_gui.m_calls.clear();
    Login()->Logout();
    EXPECT_FALSE(Login()->IsLogged());
    // Two statuses for one logout, in this order: 3 and then 0.
    EXPECT_EQ(Posted().mid(posted), QList<int>({3, 0}));
    EXPECT_EQ(Messages({CORE_USED_ELSEWHERE}), QStringList({"3(0)"}));
    EXPECT_EQ(C_TNoluBE::Get()->GetAuthToken(), "");
    EXPECT_EQ(Stored("Login"), kEmail);
    EXPECT_EQ(Stored("Pswd"), kPassword);

    // A second one changes nothing more.
    Login()->Logout();
    EXPECT_EQ(Messages({CORE_USED_ELSEWHERE}), QStringList({"3(0)"}));
    // Still only the two statuses of the first logout.
    EXPECT_EQ(Posted().size(), posted + 2);
}

TEST_F(C_TLoginManagerTest, TheBackEndEndingTheSessionLogsOutOnce)
{
    FirstAutoLogin();
    SignIn();
    ASSERT_TRUE(Login()->IsLogged());
    const int posted = Posted().size();
    m_gui.m_calls.clear();
    // Two refusals are scripted, so that the second ReadAccount below is refused as well.
    ASSERT_TRUE(m_peer.Script("users/readaccount", C_TBackendPeer::Steps({Status(401, 2)})));

    // The logout happens inside this call: when 106 comes back, the manager is already signed out
    // and its message has been sent, without anyone calling Logout.
    EXPECT_EQ(C_TNoluBE::Get()->ReadAccount(), 106);
    EXPECT_FALSE(Login()->IsLogged());
    EXPECT_EQ(Posted().mid(posted), QList<int>({3, 0}));
    EXPECT_EQ(Messages({CORE_USED_ELSEWHERE}), QStringList({"3(0)"}));
    EXPECT_EQ(Stored("Login"), kEmail);
    EXPECT_EQ(Stored("Pswd"), kPassword);

    // The second 401 before a new sign-in changes nothing more.
    EXPECT_EQ(C_TNoluBE::Get()->ReadAccount(), 106);
    EXPECT_EQ(Posted().size(), posted + 2);
    EXPECT_EQ(Messages({CORE_USED_ELSEWHERE}), QStringList({"3(0)"}));
}

TEST_F(C_TLoginManagerTest, LogoutInATableReportsTheDisconnectionOnceAndEndsTheTable)
{
    FirstAutoLogin();
    SignIn();
    ASSERT_TRUE(Login()->IsLogged());
    ASSERT_TRUE(m_main->GetGraceFlag());
    // These flags put the program in a running table; without them this would be the logout of the
    // case above, which ends no table.
    m_main->SetInTable(true);
    m_main->SetTableRunning(true);
    m_main->SetPendingEndReason(0);
    TestSupport::TraceClear();

    Login()->Logout();
    EXPECT_FALSE(m_main->GetGraceFlag());
    EXPECT_EQ(TestSupport::TraceCount("C_TMain::EndTable(true)"), 1);
    // The report arrives asynchronously, so the case waits for it before reading reports[0].
    const QList<QJsonObject> reports = m_peer.WaitForRequests("logs/disconnectlog", 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(Str(reports[0].value("json").toObject(), "value"), "Disconnect");
    EXPECT_EQ(Messages({CORE_USED_ELSEWHERE}), QStringList({"3(0)"}));

    // The next logout of the same table reports nothing more.
    SignIn();
    // Puts the program in a table again, so that a missing second report cannot be explained by a
    // logout outside one.
    m_main->SetInTable(true);
    m_main->SetTableRunning(true);
    Login()->Logout();
    // The trace was cleared only once, so this is one call for each logout: the table ends both
    // times, though only the first is reported.
    EXPECT_EQ(TestSupport::TraceCount("C_TMain::EndTable(true)"), 2);
    C_TNoluBE::Get()->LogInfo("FENCE", "x");  // synchronous: earlier reports are in by now
    EXPECT_EQ(Asked("logs/disconnectlog"), 1);
}

TEST_F(C_TLoginManagerTest, CreateAccountReportsItsResult)
{
    const struct
    {
        const char* name;
        QString nickname;
        QString password;
        int result;
        // A running total, since the peer is not reset between the cases. "address taken" sends
        // one request of its own after the one of "created", and it needs that case before it: the
        // address is taken because it was just created.
        int requests;
    } cases[] = {
        {"nickname too short", "a", "abcd1234", 102, 0},
        {"password without a digit", "newbie", "abcdefgh", 103, 0},
        {"created", "newbie", "abcd1234", 0, 1},
        {"address taken", "newbie", "abcd1234", 105, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_gui.m_calls.clear();
        const int posted = Posted().size();
        Login()->CreateAccount("new@example.test", c.nickname, "New", "Bee", "", "", c.password, c.password);
        EXPECT_EQ(Messages({CORE_ACCOUNT_RESULT}), QStringList({QStringLiteral("6(%1)").arg(c.result)}));
        // Only a failure queues a status, 5 whatever the reason; a created account is announced by
        // message 6 alone.
        EXPECT_EQ(Posted().mid(posted), c.result == 0 ? QList<int>() : QList<int>({5}));
        EXPECT_EQ(Asked("users"), c.requests);
    }
}

TEST_F(C_TLoginManagerTest, ASignInStartedInsideARunningOneIsRefused)
{
    FirstAutoLogin();
    // A slot that runs inside the first sign-in starts a second one.
    bool fired = false;
    // The timer cannot fire before the thread processes events again, and the first time it does
    // so is while the sign-in waits for an answer. Both ways to start a sign-in are then tried
    // from inside the running one.
    QTimer::singleShot(0, [&] {
        fired = true;
        Login()->RequestLogin(kEmail, kPassword);
        Login()->AutoLogin();
    });
    SignIn();
    // Without this check the case would pass for nothing if the slot had never run.
    EXPECT_TRUE(fired);
    EXPECT_EQ(Asked("users/login"), 1);
    EXPECT_EQ(Messages({CORE_LOGIN_RESULT}), QStringList({"5(0)"}));
    // A second sequence would have begun with another 0, even if its requests had gone unnoticed.
    EXPECT_EQ(Progress().count(0), 1);
    const QStringList log = TakeLog();
    for (const char* line : {"WARNING C_TLoginManager::RequestLogin() > a sign-in is already running, ignored",
                             "WARNING C_TLoginManager::AutoLogin() > a sign-in is already running, ignored"})
        EXPECT_TRUE(TestSupport::AnyLineContains(log, line)) << line;

    // Once it is over, the next one runs.
    SignIn();
    EXPECT_EQ(Asked("users/login"), 2);
}

TEST_F(C_TLoginManagerTest, AManagerDeletedInsideItsSignInStopsTheSequence)
{
    FirstAutoLogin();
    // The manager deleted from code that runs inside a request.
    C_TTraceTap deleter(QStringLiteral("C_TNoluBE::LogInfo("), [] {
        // The tap can fire again on a later LogInfo trace, when the manager is already gone, hence
        // the test. It matches a prefix because the call's arguments follow the parenthesis.
        if (C_TLoginManager::GetInstance()) C_TLoginManager::Delete();
    }, C_TTraceTap::E_Match::kPrefix);
    // The sign-in has to notice, when the request returns, that its own object no longer exists,
    // and leave without touching its members, asking for the rooms or announcing a result.
    SignIn();
    EXPECT_EQ(C_TLoginManager::GetInstance(), nullptr);
    EXPECT_EQ(Asked("rooms/list"), 0);
    EXPECT_TRUE(m_gui.Messages(CORE_LOGIN_RESULT).isEmpty());
}
