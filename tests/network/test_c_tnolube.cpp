// The back-end client's frame against the fake back end: result mapping, the HTTP object's
// life, the stop and unplugged rules, the wire format of every request and the event log
// with its daily budget. Each case has a fresh controller.
#include "c_tbackendclientfixture.h"
#include "c_ttestanswers.h"
#include "tchildcase.h"
#include "tbackendlog.h"
#include "c_tbackendpeer.h"
#include "c_tconffile.h"
#include "c_thttp.h"
#include "c_tcalltracerecorder.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttestclock.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tloglevellines.h"
#include "c_ttestseams.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// One step for C_TBackendPeer::Steps: NolubeStatus(501) gives {"status": 501, "json": {}}. The
// json key is there even when a case cares only for the status.
QJsonObject NolubeStatus(int status, const QJsonObject& json = QJsonObject())
{
    return QJsonObject{{"status", status}, {"json", json}};
}

QString NolubeHeader(const QJsonObject& record, const QString& name)
{
    const QJsonObject headers = record.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
    return QStringLiteral("<none>");
}

// Every leaf of the JSON value is a string.
bool AllLeavesAreStrings(const QJsonValue& value)
{
    // An empty object passes, as does an empty array further down: with no leaf there is nothing
    // to object to.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!AllLeavesAreStrings(it.value())) return false;
        return true;
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!AllLeavesAreStrings(element)) return false;
        return true;
    }
    // Numbers, booleans, null and the undefined value of a missing key all end here as false:
    // {"a": {"b": "1"}} passes, {"a": [1]} fails at the 1.
    return value.isString();
}

// Comparing the whole sorted list with a literal one catches an extra key as well as a missing
// one. The literal list must itself be written in sorted order.
QStringList NolubeKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// deleteLater() only posts an event, and processEvents() called at the same loop level leaves that
// event waiting. Naming the event type here delivers it at once, for every receiver in the calling
// thread.
void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

// The base fixture supplies the client m_be, the fake back end m_peer, the recording GUI m_gui and
// m_main. A case calls m_be, then judges it from three sides: the result code, the requests m_peer
// recorded, and the messages, trace and log lines left behind. The records add up over a case, so
// a case that counts from zero midway must clear them first.
class C_TNoluBETest : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the next line could use an m_main that was never made.
        if (HasFatalFailure()) return;
        // The event log and the disconnect report carry this uid; their cases expect "u1" in the
        // body.
        m_main->SetConfString(QStringLiteral("uid"), QStringLiteral("u1"));
        // The set-up leaves its own trace, log lines and GUI calls. They go, so that a case counts
        // only what it caused.
        TestSupport::TraceClear();
        TestSupport::TakeLogLines();
        m_gui.m_calls.clear();
    }

    // A real sign-in of the fake back end's account (the cases where a logout shows), then a
    // clean record.
    void SignIn()
    {
        // The next line expects the sign-in to be complete when this call returns. The ASSERTs
        // here leave only SignIn, so a caller that depends on it has to look at HasFatalFailure()
        // itself.
        C_TLoginManager::GetInstance()->RequestLogin(QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));
        ASSERT_TRUE(C_TLoginManager::GetInstance()->IsLoggedIn());
        // Empties the peer's record, the sign-in's own request included; a later count of
        // users/login then starts at zero.
        ASSERT_TRUE(m_peer.Reset());
        TestSupport::TraceClear();
        TestSupport::TakeLogLines();
        m_gui.m_calls.clear();
    }

    // The login manager's logout reports itself with message 3 (0).
    int Logouts() const { return m_gui.Messages(TGuiMessage::CORE_USED_ELSEWHERE).size(); }
    // 1 when a re-check cleared the access flags since the last call. Without Start nothing
    // restores them, so the case declares full access again to go on.
    int ReChecks()
    {
        // The trace of a re-check is the lost interface flag. ResetOK sets it again, so of two
        // calls in a row after one re-check the first gives 1 and the second 0. Without a network
        // manager the answer is 0 too.
        C_TNetworkManager* network = m_main ? m_main->GetNetworkManager() : nullptr;
        if (!network || network->IsInterfaceFound()) return 0;
        network->ResetOK();
        return 1;
    }

    // The record of every request but the event log's.
    QList<QJsonObject> NonLogRequests()
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_peer.Record())
            if (!r.value("endpoint").toString().startsWith(QLatin1String("logs"))) out << r;
        return out;
    }

    // One request of each of the client's families, with the results they must give.
    struct S_Op
    {
        // Shown when an expectation fails. The unplugged case also derives the expected result
        // from it, so the two "GetRoom...Logo" names matter there.
        const char* name;
        std::function<int()> run;
    };
    // Nothing is called while the list is built; each request goes out when its run() is called.
    // The lambdas hold this, so the list must not outlive the fixture.
    QList<S_Op> EveryOperation()
    {
        // The lambdas run after this function has returned, and their output arguments must still
        // exist then. Static locals do, and need no capture. They keep their contents from one run
        // to the next, so their values must not be relied on.
        static QString link;
        static QByteArray bytes;
        static s_TRoomInfo info;
        return {
            {"ListRooms", [this] { return m_be->ListRooms(); }},
            {"ListDomainRooms", [this] { return m_be->ListDomainRooms(); }},
            {"ListMeetings", [this] { return m_be->ListMeetings("P1"); }},
            {"RoomInfo", [this] { return m_be->RoomInfo("7", info); }},
            {"GetRoomLogo", [this] { return m_be->GetRoomLogo("7", bytes); }},
            {"GetRoomPdfLogo", [this] { return m_be->GetRoomPdfLogo("7", bytes); }},
            {"JoinRoom", [this] { return m_be->JoinRoom("7", "", ""); }},
            {"JoinRoomByCode",
             [this] {
                 // These outputs live only inside the call, since the cases using this list look
                 // at the result code and the request, not at what was filled in.
                 QString a, b, d;
                 qint32 c = 0;
                 return m_be->JoinRoomByCode("M1", "", a, b, c, d);
             }},
            {"JoinRoomByLink",
             [this] {
                 QString a, b, d;
                 qint32 c = 0;
                 return m_be->JoinRoomByLink("https://127.0.0.1/link/none", "", a, b, c, d);
             }},
            {"GetMeetingInfo", [this] { return m_be->GetMeetingInfo("1"); }},
            {"CreateMeeting",
             [this] { return m_be->CreateMeeting("", "P1", QDateTime::currentDateTime(), 60, "a", "a"); }},
            {"CreateRoomLink",
             [this] {
                 // One reading of the clock serves both times, so they are exactly 3600 seconds
                 // apart.
                 const QDateTime now = QDateTime::currentDateTimeUtc();
                 return m_be->CreateRoomLink("7", "c", now, true, now.addSecs(3600), link);
             }},
            {"BanishUser", [this] { return m_be->BanishUser(); }},
            {"ListCatalogs", [this] { return m_be->ListCatalogs({"NoluFree"}); }},
            {"GetCatalog", [this] { return m_be->GetCatalog("NoluFree", false); }},
            {"DisconnectLog", [this] { return m_be->DisconnectLog("reason"); }},
            {"LogInfo sync", [this] { return m_be->LogInfo("K", "V", false); }},
            {"LogInfo async", [this] { return m_be->LogInfo("K", "V", true); }},
        };
    }

    // One request of each account and contact request, signed in as ann (the account
    // creation last: it takes the new account's token).
    QList<S_Op> AccountOperations()
    {
        // Static for the same reason as in EveryOperation: the lambdas write to them after this
        // function has ended.
        static QString text;
        static QString other;
        static QByteArray bytes;
        return {
            {"Login", [this] { return m_be->Login("ann@example.test", "Secret12"); }},
            {"ReadAccount", [this] { return m_be->ReadAccount(); }},
            {"UpdateAccount", [this] { return m_be->UpdateAccount("", "en", "ann", "Ann", "", "", ""); }},
            {"ResetPassword", [this] { return m_be->ResetPassword("ann@example.test"); }},
            {"ResendConfirmation", [this] { return m_be->ResendConfirmation(); }},
            {"GetTempToken", [this] { return m_be->GetTempToken(text); }},
            {"UserExists", [this] { return m_be->UserExists("bob@example.test", text, other); }},
            {"GetUserAvatar in a room", [this] { return m_be->GetUserAvatar(0x1a2b, "7", bytes); }},
            {"GetUserAvatar in a table",
             [this] {
                 // The call is the same as in the entry before, with only the table mode changed,
                 // and the two reach different endpoints: rooms/getuseravatar and
                 // users/avatar/0000000000001a2b. The mode is put back before returning, so the
                 // entries that follow run without it.
                 m_main->SetInTable(true);
                 const int result = m_be->GetUserAvatar(0x1a2b, "7", bytes);
                 m_main->SetInTable(false);
                 return result;
             }},
            {"GetUserWebcamPicture", [this] { return m_be->GetUserWebcamPicture(0x1a2b, bytes); }},
            {"JoinContact", [this] { return m_be->JoinContact(); }},
            {"AddFriendship", [this] { return m_be->AddFriendship("bob@example.test", "hello"); }},
            {"AddFriendshipConfirmed",
             [this] { return m_be->AddFriendshipConfirmed("bob@example.test", true, text, other); }},
            {"ConfirmFriendship", [this] { return m_be->ConfirmFriendship("bob@example.test", text, other); }},
            {"DeleteFriendship", [this] { return m_be->DeleteFriendship("bob@example.test"); }},
            {"CreateAccount",
             [this] {
                 return m_be->CreateAccount("cid@example.test", "cid", "Cid", "Orr", "", "", "abcd1234", "abcd1234");
             }},
        };
    }
};

TEST_F(C_TNoluBETest, MapResultTable)
{
    // Signed in first, because a logout wrongly caused by a row would leave no mark on a client
    // that is already signed out.
    SignIn();
    if (HasFatalFailure()) return;
    // The kind of request decides as much as the status does: 500 gives 100 for kind 1, 105 for
    // kind 2, 200 for kind 4 and 404 for kind 7. Kind 13 tells many statuses apart, such as 404 to
    // 202 and 405 to 103.
    const struct
    {
        int status;
        int kind;
        int result;
    } rows[] = {
        {0, 3, 0},      {200, 13, 0},   {201, 4, 0},    {401, 1, 100},  {402, 1, 100},  {500, 1, 100},
        {500, 5, 100},  {500, 26, 100}, {500, 2, 105},  {500, 3, 666},  {500, 6, 666},  {500, 8, 666},
        {500, 17, 666}, {500, 21, 666}, {500, 22, 666}, {500, 23, 666}, {500, 24, 666}, {500, 4, 200},
        {204, 7, 0},    {500, 7, 404},  {404, 9, 202},  {500, 9, 666},  {404, 11, 202}, {500, 15, 666},
        {404, 16, 202}, {500, 10, 500}, {418, 25, 418}, {422, 12, 108}, {500, 12, 500}, {418, 0, 418},
        {418, 27, 418}, {2, 10, 2},     {666, 10, 666}, {404, 13, 202}, {405, 13, 103}, {406, 13, 216},
        {407, 13, 209}, {410, 13, 206}, {411, 13, 208}, {412, 13, 208}, {413, 13, 208}, {504, 13, 203},
        {505, 13, 204}, {506, 13, 205}, {422, 13, 208}, {500, 13, 208}, {407, 14, 209}, {1, 14, 208},
    };
    for (const auto& row : rows) {
        // Names the row in a failure, which would otherwise show only the two result codes.
        SCOPED_TRACE(testing::Message() << "status " << row.status << " kind " << row.kind);
        EXPECT_EQ(m_be->MapResult(row.status, row.kind), row.result);
    }
    // The table has 401 and 402 only with kind 1, and neither 502 nor 503, so no row may log out
    // or start maintenance. Rows that do belong in the next case, or these two checks break.
    EXPECT_EQ(Logouts(), 0);
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).isEmpty());

    // 403 passes through unchanged for every kind from 0 to 27, the highest one in the table, even
    // where the kind turns other errors into its own code.
    for (int kind = 0; kind <= 27; ++kind) EXPECT_EQ(m_be->MapResult(403, kind), 403) << kind;
}

TEST_F(C_TNoluBETest, MapResultSideEffects)
{
    SignIn();
    if (HasFatalFailure()) return;
    // 401: only the login kind is spared the logout.
    EXPECT_EQ(m_be->MapResult(401, 1), 100);
    EXPECT_EQ(Logouts(), 0);
    // The same status with another kind gives 106 instead of 100 and ends the session. The next
    // lines see the one logout message and the lost sign-in.
    EXPECT_EQ(m_be->MapResult(401, 3), 106);
    EXPECT_EQ(Logouts(), 1);
    EXPECT_FALSE(C_TLoginManager::GetInstance()->IsLoggedIn());

    // 502 and 503 enter maintenance mode on any kind.
    for (int status : {502, 503}) {
        m_gui.m_calls.clear();
        m_main->SetMaintenanceMode(false);
        // Cleared a second time, so that whatever leaving maintenance mode reports is not counted
        // with the message expected below.
        m_gui.m_calls.clear();
        // Both statuses end as 503, so a caller cannot tell a 502 from a 503 by the result.
        EXPECT_EQ(m_be->MapResult(status, 13), 503);
        EXPECT_TRUE(m_main->IsInMaintenance());
        ASSERT_EQ(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).size(), 1);
        EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).first().value, 1);
    }

    // Unplugged: 0 whatever the status, with no side effect.
    m_main->SetMaintenanceMode(false);
    // The 401 above ended the session. The new sign-in has to come before unplugged mode is set,
    // since in that mode no request reaches the peer.
    SignIn();
    m_gui.m_calls.clear();
    m_main->SetUnpluggedMode(true);
    // The statuses are chosen for their effects when plugged in: with kind 3, 401 would log out,
    // 402 would sign in again and 503 would start maintenance.
    for (int status : {401, 402, 500, 503, 666}) EXPECT_EQ(m_be->MapResult(status, 3), 0) << status;
    EXPECT_TRUE(C_TLoginManager::GetInstance()->IsLoggedIn());
    EXPECT_EQ(Logouts(), 0);
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_MAINTENANCE).isEmpty());
}

TEST_F(C_TNoluBETest, Status402SignsInAgainSilently)
{
    SignIn();
    if (HasFatalFailure()) return;
    // The silent sign-in uses the address and password held by the client itself. Changing the
    // password further down is enough to make it fail.
    m_be->SetEmail(QStringLiteral("ann@example.test"));
    m_be->SetPassword(QStringLiteral("Secret12"));
    // 6 tells the caller that the sign-in was renewed. MapResult sends the login request itself,
    // so the peer has one users/login although the case called no login.
    EXPECT_EQ(m_be->MapResult(402, 3), 6);
    EXPECT_EQ(m_peer.Requests("users/login").size(), 1);
    EXPECT_EQ(m_be->GetAuthToken(), "tok-1");

    // With a wrong password the result is 100, the code a refused login gives, and not one
    // belonging to kind 9. The count goes from 1 to 2: one attempt for each 402, with no repeat
    // after a failure.
    m_be->SetPassword(QStringLiteral("Wrong123"));
    EXPECT_EQ(m_be->MapResult(402, 9), 100);
    EXPECT_EQ(m_peer.Requests("users/login").size(), 2);
}

TEST_F(C_TNoluBETest, A401FromTheBackEndLogsOut)
{
    SignIn();
    if (HasFatalFailure()) return;
    // Stored before the logout so that the end of this block can show that both survive it.
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@example.test"));
    m_main->SetConfString(QStringLiteral("Pswd"), QStringLiteral("Secret12"));
    // A token the peer does not know makes it answer 401 by its own rules, so the whole way from
    // the request to the logout is used here, not MapResult alone.
    m_be->SetAuthToken(QStringLiteral("tok-unknown"));
    EXPECT_EQ(m_be->ReadAccount(), 106);
    EXPECT_EQ(Logouts(), 1);
    // One request only: a 401 is not followed by a second try.
    ASSERT_EQ(m_peer.Requests("users/readaccount").size(), 1);
    // The scripts hear of the logout, then of the state without a sign-in.
    const QStringList trace = TestSupport::Trace();
    const int loggedOut = trace.indexOf("C_TEventManager::PostEvent(66,3)");
    // Fatal, because the index found is the starting point of the next search.
    ASSERT_GE(loggedOut, 0) << trace.join('\n').toStdString();
    // Searching from the logout onwards ignores an earlier (66,0). If none follows, indexOf gives
    // -1, which is below loggedOut and fails as well.
    EXPECT_GT(trace.indexOf("C_TEventManager::PostEvent(66,0)", loggedOut), loggedOut);
    EXPECT_EQ(m_main->GetConfString("Login"), "ann@example.test");
    EXPECT_EQ(m_main->GetConfString("Pswd"), "Secret12");

    // The client still sends the request with its bad token; it is the peer's answer that gives
    // 106, as the count on the next line shows.
    EXPECT_EQ(m_be->ListRooms(), 106);
    EXPECT_EQ(m_peer.Requests("rooms/list").size(), 1);
    // Signed out already: a second 401 changes nothing more.
    EXPECT_EQ(m_be->ListRooms(), 106);
    EXPECT_EQ(Logouts(), 1);
}

TEST_F(C_TNoluBETest, Status501MarksTheHostAndRechecksOnce)
{
    // Spends the run's first reply, whose own rule would mark the host too.
    ASSERT_EQ(m_be->ListMeetings("P1"), 0);
    // With the peer as the only host in the pool, index 0 in the check below can mean no other
    // host.
    ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
    TestSupport::TraceClear();
    ASSERT_TRUE(m_peer.Script("rooms/list", C_TBackendPeer::Steps({NolubeStatus(501)})));
    // 501 is handed to the caller as it is. The failed mark and the re-check come on top of the
    // result, not in place of it.
    EXPECT_EQ(m_be->ListRooms(), 501);
    EXPECT_TRUE(IsApiHostFailed(0));
    EXPECT_EQ(ReChecks(), 1);
}

TEST_F(C_TNoluBETest, AfterStopEveryRequestGives666AndSendsNothing)
{
    // Stop takes the HTTP object away, and from then on GetHttp gives null instead of making a new
    // one.
    m_be->Stop();
    EXPECT_TRUE(m_be->IsStopping());
    EXPECT_EQ(m_be->GetHttp(), nullptr);
    for (const S_Op& op : EveryOperation()) {
        // DisconnectLog and LogInfo go through the same frame.
        EXPECT_EQ(op.run(), 666) << op.name;
    }
    // The texts are compared before anything else.
    EXPECT_EQ(m_be->CreateMeeting("", "P1", QDateTime::currentDateTime(), 60, "a", "b"), 104);
    // Gives a request left waiting in the event loop the chance to go out, so that an empty record
    // also speaks for the asynchronous entries.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

TEST_F(C_TNoluBETest, UnpluggedModeAnswers0AndSendsNothing)
{
    // Fills the domain list while still plugged in. Without a list that is not empty the last
    // check of this case would prove nothing.
    ASSERT_EQ(m_be->ListDomainRooms(), 0);
    ASSERT_FALSE(m_be->GetDomainRooms().isEmpty());
    // Drops the request just made, because the record has to be empty at the end.
    ASSERT_TRUE(m_peer.Reset());
    m_main->SetUnpluggedMode(true);
    for (const S_Op& op : EveryOperation()) {
        const QString name = QLatin1String(op.name);
        // The picture requests give the HTTP code, 404 for the empty body.
        const int expected = name.startsWith(QLatin1String("GetRoom")) && name.contains(QLatin1String("Logo")) ? 404 : 0;
        EXPECT_EQ(op.run(), expected) << op.name;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_peer.Record().isEmpty());
    // The domain list is kept.
    EXPECT_FALSE(m_be->GetDomainRooms().isEmpty());
}

TEST_F(C_TNoluBETest, WithoutNetworkAccessNothingReachesThePeer)
{
    TestSupport::Seams().SetFullAccess(false);
    // The missing access shows as 2 here, while the next request turns it into the 666 of its
    // kind: what a caller sees still depends on the kind.
    EXPECT_EQ(m_be->ListRooms(), 2);
    EXPECT_EQ(m_be->GetMeetingInfo("1"), 666);  // kind 9
    // The checks in between are EXPECT, which do not return on failure, so the access is given
    // back whatever they find.
    TestSupport::Seams().SetFullAccess(true);
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

TEST_F(C_TNoluBETest, EveryRequestCarriesTheHeadersAndStringLeaves)
{
    // GetUserWebcamPicture must give 0 below, so the peer needs a picture for user 0x1a2b. The key
    // here is the short "1a2b", while the request path has the number padded to 16 digits.
    ASSERT_TRUE(m_peer.SetWorld({{"webcams", QJsonObject{{"1a2b", QJsonObject{{"png", QJsonArray{1, 2, 3}}}}}}}));
    // These results are not checked: the peer records a request whether or not it likes the
    // contents, and only its form matters here. The account requests on the next line must all
    // succeed.
    for (const S_Op& op : EveryOperation()) op.run();
    for (const S_Op& op : AccountOperations()) EXPECT_EQ(op.run(), 0) << op.name;
    // The asynchronous ones arrive in their own time.
    const QList<QJsonObject> logs = m_peer.WaitForRequests("logs", 1);
    ASSERT_FALSE(logs.isEmpty());
    // Record() below is a snapshot. Without these two waits the disconnect report and the password
    // request could arrive after it was taken.
    m_peer.WaitForRequests("logs/disconnectlog", 1);
    m_peer.WaitForRequests("users/password", 1);
    const QList<QJsonObject> record = m_peer.Record();
    // EveryOperation alone has 18 entries. The loops below would pass on an empty record, so the
    // size is checked first.
    ASSERT_GE(record.size(), 18);
    // Every account and contact endpoint was among them.
    QSet<QString> endpoints;
    // The method is part of the key, because POST users and PUT users share one path and are
    // different requests.
    for (const QJsonObject& r : record) endpoints << r.value("method").toString() + " " + r.value("endpoint").toString();
    for (const char* endpoint :
         {"POST users/login", "POST users", "PUT users", "GET users/readaccount", "POST users/password",
          "POST reconfirm/", "POST gettemptoken", "POST users/exists", "POST rooms/getuseravatar",
          "POST users/avatar/0000000000001a2b", "POST users/webcam/0000000000001a2b", "POST users/joincontact",
          "POST friendships/add", "POST friendships/confirm", "POST friendships/delete"})
        EXPECT_TRUE(endpoints.contains(QLatin1String(endpoint))) << endpoint;
    // Anchored at both ends, with a middle part that may not be empty or hold a space.
    const QRegularExpression agent(QStringLiteral("^GORVANE_[^ ]+_5\\.2$"));
    for (const QJsonObject& r : record) {
        SCOPED_TRACE(r.value("endpoint").toString().toStdString());
        // Compared with the expected text here, and judged by the peer itself on the next line.
        EXPECT_EQ(NolubeHeader(r, "Authorization").toUtf8(), C_TBackendPeer::ExpectedAuthorization());
        EXPECT_TRUE(r.value("auth_ok").toBool());
        EXPECT_TRUE(agent.match(NolubeHeader(r, "User-Agent")).hasMatch()) << NolubeHeader(r, "User-Agent").toStdString();
        EXPECT_EQ(NolubeHeader(r, "Accept"), "application/json");
        EXPECT_EQ(NolubeHeader(r, "Content-Type"), "application/json");
        EXPECT_EQ(NolubeHeader(r, "X-Forwarded-For"), "5.5.5.5");
        // A GET carries the token in the query and has no body at all. Every other method must
        // carry a JSON object.
        if (r.value("method").toString() == QLatin1String("GET")) {
            EXPECT_TRUE(r.value("body").toString().isEmpty());
            EXPECT_EQ(r.value("args").toObject().value("auth_token").toString(), "tok-1");
        } else {
            ASSERT_TRUE(r.value("json").isObject()) << r.value("body").toString().toStdString();
            // Numbers and booleans given to the client, such as the 60 of CreateMeeting, have to
            // be turned into text before they go into a body.
            EXPECT_TRUE(AllLeavesAreStrings(r.value("json"))) << r.value("body").toString().toStdString();
        }
    }
    // Neither the token nor the API password reaches the log.
    const QString password = C_TBackendPeer::SourceDeployment().value("api_password").toString();
    // The lines cover every request made above, the sign-in and the account creation included,
    // since none were taken since SetUp.
    for (const QString& line : TestSupport::TakeLogLines()) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("tok-1"))) << line.toStdString();
    }
}

TEST_F(C_TNoluBETest, TextsTakenIntoPathsAndQueriesArePercentEncoded)
{
    // Left as they are, "/" would split the segment, "?" would begin the query and, in the next
    // call, "#" would cut off the rest of the path.
    m_be->GetMeetingInfo(QStringLiteral("1/../x?y"));
    m_be->GetCatalog(QStringLiteral("No/lu#f"), false);
    m_be->ListMeetings(QStringLiteral("P&x=1"));
    // The token goes through the same encoding: its "&" and "=" would otherwise add an argument b
    // to the query.
    m_be->SetAuthToken(QStringLiteral("t?k&a=b"));
    m_be->ListDomainRooms();
    // Ordinary values go out byte for byte.
    m_be->SetAuthToken(QStringLiteral("tok-1"));
    m_be->GetCatalog(QStringLiteral("Nolu-Free_1.~"), false);

    const QList<QJsonObject> record = m_peer.Record();
    ASSERT_EQ(record.size(), 5);
    // The rows follow the order of the five calls above and are matched by index, so a new call
    // needs its row in the same place.
    const struct
    {
        const char* path;
        const char* query;
    } expected[] = {
        {"/api/meetings/1%2F..%2Fx%3Fy/prepare", "auth_token=tok-1"},
        {"/api/catalogs/No%2Flu%23f", "auth_token=tok-1"},
        {"/api/meetings/list", "package_key=P%26x%3D1&auth_token=tok-1"},
        {"/api/rooms/publics", "auth_token=t%3Fk%26a%3Db"},
        {"/api/catalogs/Nolu-Free_1.~", "auth_token=tok-1"},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(record[i].value("path").toString(), expected[i].path);
        EXPECT_EQ(record[i].value("query").toString(), expected[i].query);
    }
    // Decoding has to give back the original text: P%26x%3D1 arrives as the single argument
    // "P&x=1", not as package_key "P" and a second argument x.
    EXPECT_EQ(record[2].value("args").toObject().value("package_key").toString(), "P&x=1");
    EXPECT_EQ(record[3].value("args").toObject().value("auth_token").toString(), "t?k&a=b");
}

// "." and ".." survive the encoding unchanged and the URL parser folds them away, so the
// request would reach /api/prepare or /api/: they are refused before anything is sent.
TEST_F(C_TNoluBETest, DotSegmentsTakenIntoPathsAreRefused)
{
    // Each row names the method that logs the refusal. ListCatalogs asks for each catalogue
    // through GetCatalog, so its row expects GetCatalog's line.
    const struct
    {
        const char* name;
        std::function<int()> run;
        const char* line;
    } cases[] = {
        {"meeting .", [this] { return m_be->GetMeetingInfo("."); },
         "ERROR C_TNoluBE::GetMeetingInfo() > refused path segment \".\""},
        {"meeting ..", [this] { return m_be->GetMeetingInfo(".."); },
         "ERROR C_TNoluBE::GetMeetingInfo() > refused path segment \"..\""},
        {"catalogue .", [this] { return m_be->GetCatalog(".", false); },
         "ERROR C_TNoluBE::GetCatalog() > refused path segment \".\""},
        {"catalogue ..", [this] { return m_be->GetCatalog("..", true); },
         "ERROR C_TNoluBE::GetCatalog() > refused path segment \"..\""},
        {"catalogue list", [this] { return m_be->ListCatalogs({".."}); },
         "ERROR C_TNoluBE::GetCatalog() > refused path segment \"..\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Throws away earlier lines. The comparison below is with a list of exactly one line, so
        // any leftover would fail it.
        TestLogLines::TakeLevelAndText();
        EXPECT_EQ(c.run(), 666);
        EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{c.line});
    }
    EXPECT_TRUE(m_peer.Record().isEmpty());

    // Dots inside a longer text are an ordinary segment.
    EXPECT_EQ(m_be->GetMeetingInfo("..1"), 202);
    // 666 is also what a refused segment gives. Only the record below shows that this request was
    // really sent.
    EXPECT_EQ(m_be->GetCatalog("...", false), 666);
    const QList<QJsonObject> record = m_peer.Record();
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record[0].value("path").toString(), "/api/meetings/..1/prepare");
    EXPECT_EQ(record[1].value("path").toString(), "/api/catalogs/...");
}

TEST_F(C_TNoluBETest, RetiredHttpObjectsAreTrimmedOnlyWhenIdle)
{
    // A QPointer becomes null when its object is destroyed, so this list shows which objects the
    // trim has freed.
    QList<QPointer<C_THttp>> made;
    for (int i = 0; i < 12; ++i) {
        // Once the current object is retired, the next GetHttp makes a new one, so the loop goes
        // through twelve different objects.
        made << m_be->GetHttp();
        m_be->RetireHttp();
    }
    // At most 10 retired objects are kept and the oldest go first: of 12, made[0] and made[1] are
    // dropped and made[2] to made[11] stay.
    EXPECT_EQ(m_be->GetRetiredHttpCount(), 10);
    // The trim only schedules the deletion, so the pointers turn null after this call and not
    // before.
    RunDeferredDeletes();
    EXPECT_TRUE(made[0].isNull());
    EXPECT_TRUE(made[1].isNull());
    for (int i = 2; i < 12; ++i) {
        ASSERT_FALSE(made[i].isNull()) << i;
        // Retiring cancels an object even though it stays alive in the list.
        EXPECT_TRUE(made[i]->IsCancelled());
    }
    EXPECT_NE(m_be->GetHttp(), made[11].data());
}

TEST_F(C_TNoluBETest, AnObjectWithACallInsideOutlivesTheTrim)
{
    QPointer<C_THttp> busy = m_be->GetHttp();
    // The peer keeps this request unanswered, which holds ListRooms inside the busy object while
    // the timer's code runs.
    ASSERT_TRUE(m_peer.Script("rooms/list", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    bool aliveInside = false;
    int countInside = 0;
    // Runs while the request waits: the network check retires the object under it.
    QTimer::singleShot(0, [&] {
        // Nothing is retired before the request has reached the peer; otherwise the object might
        // still be idle and the case would test nothing.
        C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 1; });
        // The first turn retires the busy object and the other ten retire idle ones, 11 in all.
        // One too many is listed, and an idle one has to go although the busy one is older.
        for (int i = 0; i < 11; ++i) {
            m_be->RetireHttp();
            // Gives the next turn an object to retire.
            m_be->GetHttp();
        }
        RunDeferredDeletes();
        // The answers are kept in locals and checked after ListRooms has returned.
        aliveInside = !busy.isNull();
        countInside = m_be->GetRetiredHttpCount();
    });
    EXPECT_EQ(m_be->ListRooms(), 666);  // the wait ends on the cancelled object
    // The trim took the idle ones and left the busy one, the oldest, in the list.
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(countInside, 10);
    ASSERT_FALSE(busy.isNull());
    EXPECT_EQ(busy->GetRunningCalls(), 0);
    // The call is over, so the object is now idle and still the oldest in the list. One more
    // retirement brings the list over its limit again, and this time the trim takes it.
    m_be->RetireHttp();
    RunDeferredDeletes();
    EXPECT_TRUE(busy.isNull());
    EXPECT_LE(m_be->GetRetiredHttpCount(), 10);
    // Lets go of the reply the peer is still holding.
    m_peer.Release();
}

TEST_F(C_TNoluBETest, TheDailyBudgetOfTheEventLog)
{
    // The day's window is measured on this clock, so the case can pass a day without waiting and
    // does not depend on the hour it runs.
    C_TScopedTestClock clock;
    // An entry over the budget also gives 0: the caller is not told that it was dropped.
    for (int i = 1; i <= 150; ++i) EXPECT_EQ(m_be->LogInfo(QString("K%1").arg(i), "v", true), 0);
    QList<QJsonObject> posts = m_peer.WaitForRequests("logs", 100);
    ASSERT_EQ(posts.size(), 100);

    QStringList sentKeys;
    QSet<QString> logIds;
    for (const QJsonObject& post : posts) {
        const QJsonObject body = post.value("json").toObject();
        EXPECT_EQ(NolubeKeys(body), QStringList({"did", "log", "uid"}));
        EXPECT_EQ(body.value("did").toString(), m_be->GetDeviceUID());
        EXPECT_EQ(body.value("uid").toString(), "u1");
        const QJsonObject log = body.value("log").toObject();
        EXPECT_EQ(NolubeKeys(log), QStringList({"key", "log_id", "value"}));
        logIds << log.value("log_id").toString();
        sentKeys << log.value("key").toString() + "=" + log.value("value").toString();
    }
    // All entries of this client carry one and the same log_id.
    EXPECT_EQ(logIds.size(), 1);
    QStringList expected;
    // The marker takes the hundredth place: K1 to K99 and the marker make 100 posts, and K100 to
    // K150 are not sent.
    for (int i = 1; i <= 99; ++i) expected << QString("K%1=v").arg(i);
    expected << "LOG_LIMIT=reached, stop logging";
    QStringList sortedSent = sentKeys;
    // Asynchronous posts may arrive in any order, so both lists are sorted. The order is checked
    // from the log lines further down.
    sortedSent.sort();
    expected.sort();
    EXPECT_EQ(sortedSent, expected);

    // In the order sent, the marker is the hundredth entry.
    QStringList order;
    // Each line is written when its entry is handed over, so the log has the order that the peer's
    // record cannot promise. The text has " = " where sentKeys uses "=".
    const QRegularExpression entry(QStringLiteral("C_TNoluBE::LogInfo\\(\\) > DEVICE_ID : [0-9a-f]{32} > (.*)$"));
    for (const QString& line : TestSupport::TakeLogLines()) {
        const QRegularExpressionMatch match = entry.match(line.trimmed());
        if (match.hasMatch()) order << match.captured(1);
    }
    ASSERT_EQ(order.size(), 100);
    EXPECT_EQ(order.last(), "LOG_LIMIT = reached, stop logging");
    EXPECT_EQ(order.first(), "K1 = v");

    // A synchronous request after the posts: nothing more came.
    ASSERT_EQ(m_be->ListMeetings("P1"), 0);
    EXPECT_EQ(m_peer.Requests("logs").size(), 100);

    // One day later the window starts again with its marker.
    clock->Advance(86400001);
    // The clock moved by 86400000 ms, a full day, plus 1. This single call makes two posts, the
    // reset marker and the entry itself, so the total goes from 100 to 102.
    EXPECT_EQ(m_be->LogInfo("NEXT", "day", false), 0);
    posts = m_peer.WaitForRequests("logs", 102);
    ASSERT_EQ(posts.size(), 102);
    // The marker goes without waiting, the entry with: their arrival order is the peer's.
    QStringList lastTwo;
    for (int i = 100; i < 102; ++i) {
        const QJsonObject log = posts[i].value("json").toObject().value("log").toObject();
        lastTwo << log.value("key").toString() + "=" + log.value("value").toString();
        // A new window does not bring a new log_id.
        EXPECT_EQ(log.value("log_id").toString(), *logIds.begin());
    }
    lastTwo.sort();
    EXPECT_EQ(lastTwo, QStringList({"LOG_LIMIT=reset, start logging", "NEXT=day"}));
    order.clear();
    for (const QString& line : TestSupport::TakeLogLines()) {
        const QRegularExpressionMatch match = entry.match(line.trimmed());
        if (match.hasMatch()) order << match.captured(1);
    }
    EXPECT_EQ(order, QStringList({"LOG_LIMIT = reset, start logging", "NEXT = day"}));
}

TEST_F(C_TNoluBETest, TheLogSwitchDropsOnlyAsynchronousEntries)
{
    // Turns the event log off by the configuration, with the second argument false; the disconnect
    // report's switch is set with true in its own case.
    m_be->ApplyBEConf(QStringLiteral("{\"log_info\":0}"), false);
    // 120 is more than a day's budget. Had the dropped entries been counted, the limit would be
    // reached before the next block starts.
    for (int i = 0; i < 120; ++i) EXPECT_EQ(m_be->LogInfo("OFF", "x", true), 0);
    EXPECT_EQ(m_be->LogInfo("SYNC", "x", false), 0);
    ASSERT_EQ(m_peer.Requests("logs").size(), 1);

    // The dropped ones were not counted: 98 more ordinary entries fit in the window.
    m_be->ApplyBEConf(QStringLiteral("{\"log_info\":1}"), false);
    // With SYNC that makes 99 entries, the most that fit before the marker would take the
    // hundredth place.
    for (int i = 0; i < 98; ++i) m_be->LogInfo("ON", "x", true);
    const QList<QJsonObject> posts = m_peer.WaitForRequests("logs", 99);
    ASSERT_EQ(posts.size(), 99);
    // A request that waits for its answer gives a late marker time to arrive before the posts are
    // read again below.
    ASSERT_EQ(m_be->ListMeetings("P1"), 0);
    for (const QJsonObject& post : m_peer.Requests("logs"))
        EXPECT_NE(post.value("json").toObject().value("log").toObject().value("key").toString(), "LOG_LIMIT");
}

TEST_F(C_TNoluBETest, ALongValueIsCutInTheBodyOnly)
{
    // 300 characters against a limit of 255: the body loses the last 45, while the log line keeps
    // the full value.
    const QString value = QString(300, QLatin1Char('v'));
    EXPECT_EQ(m_be->LogInfo("LONG", value, false), 0);
    const QList<QJsonObject> posts = m_peer.Requests("logs");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value("json").toObject().value("log").toObject().value("value").toString(), value.left(255));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "LONG = " + value));
}

// Past the day's budget entries are still handed over (and traced) one by one, in order.
TEST_F(C_TNoluBETest, ALongRunOfEntriesIsHandedOverInOrder)
{
    // In this mode nothing goes to the peer, so thousands of entries cost no requests. What is
    // counted is the list kept by TestSupport.
    m_main->SetUnpluggedMode(true);
    constexpr int kCalls = 10005;
    for (int i = 0; i < kCalls; ++i) m_be->LogInfo(QStringLiteral("K%1").arg(i), QStringLiteral("v"), true);
    TestSupport::TakeLogLines();
    const QList<TestSupport::S_TBackEndLogEntry> handed = TestSupport::BackEndLog();
    ASSERT_EQ(handed.size(), kCalls);
    // The keys run from K0 to K10004. The right size together with the right first and last key
    // shows that nothing was dropped at either end.
    EXPECT_EQ(handed.last().key, QStringLiteral("K%1").arg(kCalls - 1));
    EXPECT_EQ(handed.first().key, QStringLiteral("K0"));
    EXPECT_TRUE(handed.first().async);
}

TEST_F(C_TNoluBETest, TheDeviceIdIsMadeOnceAndKept)
{
    // The case rests on an empty start: an id already stored would be kept, and none would be
    // made.
    ASSERT_TRUE(m_main->GetConfString("DeviceUID").isEmpty());
    m_be->LogInfo("A", "1", false);
    const QString made = m_be->GetDeviceUID();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(made).hasMatch()) << made.toStdString();
    // The same id has to be in the configuration in memory; the block below then reads the file
    // with a separate object, which cannot see that memory.
    EXPECT_EQ(m_main->GetConfString("DeviceUID"), made);
    // On disk at once, for the next run.
    C_TConfFile reread;
    reread.SetPath(C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("nolu.client.conf"));
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Value(QStringLiteral("DeviceUID")), made);

    // The next client (a next run reads the same configuration) keeps it.
    C_TNoluBE::Destroy();
    // The old pointer is dead after Destroy, so m_be has to take the new client before anything
    // else uses it.
    m_be = C_TNoluBE::Create();
    m_be->SetAuthToken("tok-1");
    EXPECT_EQ(m_be->JoinRoom("7", "", ""), 0);
    const QList<QJsonObject> joins = m_peer.Requests("rooms/join");
    ASSERT_EQ(joins.size(), 1);
    // The join request sends the id as device_uuid, while the event log sends the same id as did.
    EXPECT_EQ(joins[0].value("json").toObject().value("device_uuid").toString(), made);
    EXPECT_EQ(m_be->GetDeviceUID(), made);
}

TEST_F(C_TNoluBETest, DisconnectReportBody)
{
    // A fixed moment makes the text in "emitted" predictable: 9:05:07 on this day must come out as
    // "2026-12-16 09:05:07", with zeros filled in.
    C_TScopedTestClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(m_be->DisconnectLog(QString(300, QLatin1Char('r'))), 0);
    // DisconnectLog gives 0 before the post has necessarily arrived, so the record is read only
    // after a wait.
    const QList<QJsonObject> posts = m_peer.WaitForRequests("logs/disconnectlog", 1);
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = posts[0].value("json").toObject();
    EXPECT_EQ(NolubeKeys(body), QStringList({"emitted", "emitter", "uid", "value"}));
    EXPECT_EQ(body.value("value").toString(), QString(255, QLatin1Char('r')));
    EXPECT_EQ(body.value("emitter").toString(), "Qellan");
    EXPECT_EQ(body.value("emitted").toString(), "2026-12-16 09:05:07");
    EXPECT_EQ(body.value("uid").toString(), "u1");

    // The room's switch alone decides.
    m_be->ApplyBEConf(QStringLiteral("{\"log_info\":0}"), true);
    // Switched off, the report still gives 0; only the peer's unchanged count shows that nothing
    // was sent.
    EXPECT_EQ(m_be->DisconnectLog("again"), 0);
    // Answered by the peer before the count is read, which gives a wrongly sent report time to
    // show up.
    ASSERT_EQ(m_be->ListMeetings("P1"), 0);
    EXPECT_EQ(m_peer.Requests("logs/disconnectlog").size(), 1);
}

TEST_F(C_TNoluBETest, AnEntryFromAnotherThreadIsSentFromTheGuiThread)
{
    // The WebRTC log reports from the engine's threads; the HTTP objects belong to this one.
    std::unique_ptr<QThread> engine(QThread::create([this] { EXPECT_EQ(m_be->LogInfo("WEBRTC", "x", false), 0); }));
    engine->start();
    // This thread is blocked here and runs no events. LogInfo must therefore return without
    // waiting for it, even with async false, or the two threads would hold each other until the
    // time runs out.
    ASSERT_TRUE(engine->wait(C_TBackendPeer::kTimeoutMs));
    ASSERT_EQ(TestSupport::BackEndLog().size(), 1);
    const QList<QJsonObject> posts = m_peer.WaitForRequests("logs", 1);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value("json").toObject().value("log").toObject().value("key").toString(), "WEBRTC");
    ASSERT_NE(m_be->GetHttp(), nullptr);
    // A QObject belongs to the thread that made it. An HTTP object made on the engine's thread
    // would show a different thread here.
    EXPECT_EQ(m_be->GetHttp()->thread(), QCoreApplication::instance()->thread());
}

namespace nolube_exit_test {
// Qt names each access manager's HTTP thread after it; the kernel keeps 15 characters.
int HttpThreads()
{
    int count = 0;
    // Linux lists each thread of the process as a directory here, with its name in the file comm.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread may end between the listing and this open. The open then fails and the thread
        // is rightly not counted.
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // The 14 characters compared fit within the 15 that are kept, so the cut does not matter.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess")) ++count;
    }
    return count;
}

// Added before the back-end client adds its own, so it runs after it: post routines run
// last added first. A finished thread leaves the process list a moment later, so the count
// is given the time it takes; a manager still alive keeps its thread for good.
void PrintHttpThreadsAtExit()
{
    QElapsedTimer waited;
    waited.start();
    while (HttpThreads() > 0 && waited.elapsed() < 10000) QThread::msleep(10);
    // Counts once more after the wait: 0 if the threads ended, or the number still there after 10
    // seconds.
    printf("AFTER=%d\n", HttpThreads());
    fflush(stdout);
}
}  // namespace nolube_exit_test

// A fire-and-forget entry left under way when the program ends, as at every quick exit.
TCHILD_CASE(EndsWithAnEntryUnderWay)
{
    // Has to stay before Create(): registered later, it would run ahead of the client's own
    // routine and count threads that are still due to end.
    qAddPostRoutine(nolube_exit_test::PrintHttpThreadsAtExit);
    C_TNoluBE* backEnd = C_TNoluBE::Create();
    // Making the client alone must start no HTTP thread; the parent expects BEFORE=0.
    printf("BEFORE=%d\n", nolube_exit_test::HttpThreads());
    EXPECT_EQ(backEnd->LogInfo(QStringLiteral("STOP"), QStringLiteral("00h00m01s"), true), 0);
    // The request starts from the event loop.
    C_TBackendPeer::WaitUntil([] { return nolube_exit_test::HttpThreads() > 0; });
    // Shows that a request really was under way. Without it AFTER=0 would also hold for a program
    // that never started a thread.
    printf("DURING=%d\n", nolube_exit_test::HttpThreads());
    fflush(stdout);
}

// The HTTP threads end with the application object, before the libraries they run in are
// unloaded: a thread still connecting when the program ends runs none of their code after.
TEST(C_TNoluBEExit, TheHttpThreadsEndWithTheApplication)
{
    // What happens at exit can be seen only from outside, so the case runs in a process of its own
    // and is judged by its output and exit status.
    QProcess child;
    // The child is this same test program, with arguments that select the child case.
    child.start(QCoreApplication::applicationFilePath(), TestSupport::ChildCaseArguments("EndsWithAnEntryUnderWay"));
    // Far longer than the 10 seconds the child may spend waiting for its threads at exit.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // A crash while the libraries are unloaded would show here, even if all the lines had been
    // printed.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("BEFORE=0\n"))) << out.toStdString();
    // Qt may run more than one for the request; one at least.
    EXPECT_FALSE(out.contains(QStringLiteral("DURING=0\n"))) << out.toStdString();
    // The check above would also pass if the line were missing altogether, so its presence is
    // checked too.
    EXPECT_TRUE(out.contains(QStringLiteral("DURING="))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("AFTER=0\n"))) << out.toStdString();
}
