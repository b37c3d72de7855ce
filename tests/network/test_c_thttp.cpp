// The HTTP layer against the fake back end: each case with a fresh controller (network flags,
// unplugged mode, GUI messages) and the file's peer reset, the first-reply rule spent before
// the case's own requests (test_c_thttp_firstreply.cpp checks the rule).
#include "c_tbackendpeer.h"
#include "c_ttestanswers.h"
#include "c_tbandwitdthmanager.h"
#include "c_tcontactserver.h"
#include "c_thttp.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_trecordingadmingui.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tlocalports.h"
#include "tloglevellines.h"
#include "c_ttestseams.h"
#include "tcontrollerreset.h"
#include "c_tsharedbackendpeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {
using Result = std::unique_ptr<s_THttpResult>;

// "LEVEL text" of each log line.
QStringList Logged()
{
    return TestLogLines::TakeLevelAndText();
}

QString Header(const QJsonObject& record, const QString& name)
{
    const QJsonObject headers = record.value(QStringLiteral("headers")).toObject();
    // Header names are case-insensitive in HTTP, so the lookup must not depend on how the sender
    // spelled them.
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
    // A marker instead of an empty string keeps an absent header apart from one sent with an empty
    // value. HasHeader() relies on it.
    return QStringLiteral("<none>");
}

bool HasHeader(const QJsonObject& record, const QString& name)
{
    return Header(record, name) != QLatin1String("<none>");
}

QByteArray Bytes(int size)
{
    // The buffer may start uninitialized because the loop writes each byte. The letters repeat
    // after 26, so index 25 is 'z' and index 26 is 'a' again, and most shifted or lost blocks
    // change the content. A size of 0 gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    return bytes;
}

using TestSupport::ClosedPort;
}  // namespace

// The peer is shared by the suite, while the controller and the C_THttp object are new for each
// test. A test therefore has to leave no stalled answer or changed global state behind for the
// next one.
class C_THttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    C_THttpTest() { TestSupport::MarkHome(); }
    ~C_THttpTest() override
    {
        // Destroyed here by hand because members are destroyed after this body has run, which
        // would be after the controller has ended.
        m_http.reset();
        C_TBackendPeer::RestoreDeployment();
        TestSupport::EndController();
    }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        m_http = std::make_unique<C_THttp>();
        // The lines logged while the controller started are thrown away, so that a test sees its
        // own.
        Logged();
        TestSupport::TraceClear();
    }

    C_TNetworkManager* Network() { return m_main->GetNetworkManager(); }

    Result Exec(s_THttpRequest& request, int timeoutMs = 10000, bool async = false, bool raw = false)
    {
        // The unique_ptr takes over the result that ExecRequest() returns, so callers have nothing
        // to free.
        return Result(m_http->ExecRequest(request, async, timeoutMs, raw));
    }

    Result Post(const QString& path, const char* json = "{}", int timeoutMs = 10000, bool raw = false)
    {
        // Text that is not JSON makes cJSON_Parse() return null, which the request takes as having
        // no JSON body, like the nullptr passed elsewhere in these tests.
        s_THttpRequest request(s_THttpRequest::kPost, path, cJSON_Parse(json));
        return Exec(request, timeoutMs, false, raw);
    }

    // Ends the run's first synchronous request, so that the first-reply rule is spent, and
    // starts the case from a clean record, pool and trace.
    void SpendFirstReply()
    {
        // This request must come before the resets below, or it would stay in the peer's record
        // and the counts in the tests would be one too high.
        ASSERT_EQ(Post(QStringLiteral("users/exists"), R"({"email":"ann@example.test"})")->GetCode(), 0);
        ASSERT_TRUE(m_peer.Reset());
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        TestSupport::TraceClear();
        Logged();
    }

    // 1 when a re-check cleared the access flags since the last call. Without Start nothing
    // restores them, so the case declares full access again to go on.
    int ReChecks()
    {
        C_TNetworkManager* network = m_main ? m_main->GetNetworkManager() : nullptr;
        // A re-check shows as the interface flag being cleared. ResetOK() sets the flags again, so
        // a second call returns 0 until another re-check happens.
        if (!network || network->IsInterfaceFound()) return 0;
        network->ResetOK();
        return 1;
    }

    C_TMain* m_main = nullptr;
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
    std::unique_ptr<C_THttp> m_http;
};

TEST_F(C_THttpTest, EveryRequestCarriesTheDefaultHeaders)
{
    SpendFirstReply();
    EXPECT_EQ(m_http->GetDefaultHeaders().size(), 5);
    const struct
    {
        int method;
        const char* verb;
    } cases[] = {{s_THttpRequest::kPost, "POST"}, {s_THttpRequest::kGet, "GET"}, {s_THttpRequest::kPut, "PUT"},
                 {s_THttpRequest::kDelete, "DELETE"}};
    // Exec() waits for each answer, so the requests are recorded in the order of the table and
    // record[i] belongs to cases[i].
    for (const auto& c : cases) {
        s_THttpRequest request(c.method, QStringLiteral("x"), nullptr);
        Exec(request);
    }
    const QList<QJsonObject> record = m_peer.Record();
    ASSERT_EQ(record.size(), 4);
    const QRegularExpression agent(QStringLiteral("^GORVANE_[^ ]+_5\\.2$"));
    for (int i = 0; i < 4; ++i) {
        const QJsonObject& r = record[i];
        SCOPED_TRACE(cases[i].verb);
        EXPECT_EQ(r.value("method").toString(), QLatin1String(cases[i].verb));
        EXPECT_EQ(Header(r, "Authorization").toUtf8(), C_TBackendPeer::ExpectedAuthorization());
        EXPECT_TRUE(r.value("auth_ok").toBool());
        EXPECT_TRUE(agent.match(Header(r, "User-Agent")).hasMatch()) << Header(r, "User-Agent").toStdString();
        // The header must equal the static UserAgent() exactly; the pattern above checks the form
        // of that string.
        EXPECT_EQ(Header(r, "User-Agent").toUtf8(), C_THttp::UserAgent());
        EXPECT_EQ(Header(r, "Accept"), "application/json");
        EXPECT_EQ(Header(r, "Content-Type"), "application/json");
        EXPECT_EQ(Header(r, "X-Forwarded-For"), "5.5.5.5");
    }
    // The credential never reaches the log.
    const QString password = C_TBackendPeer::SourceDeployment().value("api_password").toString();
    for (const QString& line : Logged()) EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

TEST_F(C_THttpTest, PeerAnswersGiveTheirResults)
{
    SpendFirstReply();
    // Codes 200 and 201 both become 0, other statuses are returned as they are, and a connection
    // closed within the body gives 1 whatever the status was. Having a tree is independent of the
    // code: a 404 with JSON has one, a 200 with HTML has none. A 500 leaves the host alone, while
    // a 501 marks it failed and causes a re-check.
    const struct
    {
        const char* name;
        QJsonObject step;
        int code;
        bool tree;
        bool hostFailed;
        int reChecks;
    } cases[] = {
        {"200 with JSON", QJsonObject{{"status", 200}, {"json", QJsonObject{{"a", "b"}}}}, 0, true, false, 0},
        {"201", QJsonObject{{"status", 201}}, 0, false, false, 0},
        {"200 with html", QJsonObject{{"status", 200}, {"text", "<html>"}}, 0, false, false, 0},
        {"204", QJsonObject{{"status", 204}}, 204, false, false, 0},
        {"404", QJsonObject{{"status", 404}, {"json", QJsonObject{}}}, 404, true, false, 0},
        {"500", QJsonObject{{"status", 500}, {"text", "down"}}, 500, false, false, 0},
        {"501", QJsonObject{{"status", 501}}, 501, false, true, 1},
        // 1000 bytes announced, 21 sent, then the connection closes: as a drop.
        {"200 cut off", QJsonObject{{"status", 200}, {"text", QString(1000, 'a')}, {"cut", 21}}, 1, false, true, 1},
        {"500 cut off", QJsonObject{{"status", 500}, {"text", QString(1000, 'a')}, {"cut", 21}}, 1, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have marked the host as failed, so the pool is set up again on each
        // pass.
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        TestSupport::TraceClear();
        ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({c.step})));
        const Result result = Post(QStringLiteral("x"));
        EXPECT_EQ(result->GetCode(), c.code);
        EXPECT_EQ(result->GetJSON() != nullptr, c.tree);
        EXPECT_EQ(IsApiHostFailed(0), c.hostFailed);
        EXPECT_EQ(ReChecks(), c.reChecks);
        // Exactly one request: none of these answers, not even the cut-off ones, is followed by a
        // second attempt.
        EXPECT_EQ(m_peer.Requests("x").size(), 1);
        // Clears the script and the record, so that the next case's count starts from zero.
        ASSERT_TRUE(m_peer.Reset());
    }
    const Result tree = Post(QStringLiteral("users/exists"), R"({"email":"ann@example.test"})");
    ASSERT_NE(tree->GetJSON(), nullptr);
    // cJSON's lookups return null for a null or missing item, so an absent "meeting" fails the
    // comparison instead of crashing.
    const cJSON* meeting = cJSON_GetObjectItemCaseSensitive(tree->GetJSON(), "meeting");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(meeting, "owner_id")), "u1");
}

TEST_F(C_THttpTest, AStallPastTheTimeOutGives2AndMarksTheHost)
{
    SpendFirstReply();
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    // This constructor makes a GET whose text is sent as the query. The token in it serves the log
    // check further down.
    s_THttpRequest request(QStringLiteral("x"), "?auth_token=tok-secret");
    const Result result = Exec(request, 300);
    EXPECT_EQ(result->GetCode(), 2);
    EXPECT_TRUE(IsApiHostFailed(0));
    EXPECT_EQ(ReChecks(), 1);
    const QStringList lines = Logged();
    // The line holds the URL without its query and the limit in milliseconds that was passed in.
    EXPECT_TRUE(lines.contains("LOG1 <ERROR> C_THttp::ExecRequest() " + m_peer.Url("/api/x") + " > http timeout(300)"))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("tok-secret"));
    // Not an exact count: the 300 ms can run out before the peer has recorded the request.
    EXPECT_LE(m_peer.Requests("x").size(), 1);
}

TEST_F(C_THttpTest, ADropGives1AndMarksTheHost)
{
    SpendFirstReply();
    // The HTTP stack sends a request again on a connection that closed unanswered.
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"drop", true}, {"repeat", 5}}})));
    const Result result = Post(QStringLiteral("x"));
    EXPECT_EQ(result->GetCode(), 1);
    EXPECT_TRUE(IsApiHostFailed(0));
    EXPECT_EQ(ReChecks(), 1);
    EXPECT_TRUE(TestSupport::AnyLineContains(Logged(), "C_THttp::ExecRequest() " + m_peer.Url("/api/x") + " Error "));
}

TEST_F(C_THttpTest, VerificationStaysOnWithoutTheExtraCa)
{
    SpendFirstReply();
    // Takes the extra CA away again. The object under test is created after this, so it starts
    // without that trust.
    C_TBackendPeer::RestoreDeployment();
    C_THttp untrusting;
    s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("x"), nullptr);
    const Result result(untrusting.ExecRequest(request, false, 10000));
    EXPECT_EQ(result->GetCode(), 1);
    EXPECT_TRUE(TestSupport::AnyLineContains(
        Logged(), "C_THttp::ExecRequest() " + m_peer.Url("/api/x") + " Error SslHandshakeFailedError"));
    // The peer notes the failed handshake in its own time, possibly after the client has given up,
    // hence the wait.
    EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return !m_peer.TlsErrors().isEmpty(); }));
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

TEST_F(C_THttpTest, NoFullNetworkAccessSendsNothingAndLogsNothing)
{
    SpendFirstReply();
    TestSupport::Seams().SetFullAccess(false);
    const Result result = Post(QStringLiteral("x"));
    // Gives the same code 2 as a timeout, but with no log line, no failed host and no re-check.
    // The code alone does not tell the two apart.
    EXPECT_EQ(result->GetCode(), 2);
    EXPECT_TRUE(Logged().isEmpty());
    EXPECT_FALSE(IsApiHostFailed(0));
    EXPECT_EQ(ReChecks(), 0);
    // A download returns 0 here although nothing was fetched, so 0 does not prove that the target
    // file was written.
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/assets/ping.txt"), TestSupport::HomeDir() + "/ping", false, 5000), 0);
    TestSupport::Seams().SetFullAccess(true);
    EXPECT_EQ(m_peer.Requests("x").size(), 0);
}

TEST_F(C_THttpTest, UnpluggedModeAnswers0AndSendsNothing)
{
    SpendFirstReply();
    m_main->SetUnpluggedMode(true);
    // Asks for a raw result so that the byte array can be checked as well as the tree; both stay
    // empty.
    const Result result = Post(QStringLiteral("x"), "{}", 10000, true);
    EXPECT_EQ(result->GetCode(), 0);
    EXPECT_EQ(result->GetJSON(), nullptr);
    EXPECT_TRUE(result->GetBytes().isEmpty());

    // A download leaves the file alone unless the override asks for it.
    const QString target = TestSupport::HomeDir() + "/unplugged.txt";
    // The file gets a known content first, so that leaving it alone can be told from emptying it.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("before");
    file.close();
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/assets/ping.txt"), target, false, 5000), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "before");
    file.close();
    EXPECT_TRUE(m_peer.Record().isEmpty());
    // The last argument is the override: with it the same call goes to the peer in unplugged mode
    // and replaces the content.
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/assets/ping.txt"), target, false, 5000, true), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "pong");
}

TEST_F(C_THttpTest, ACancelledObjectEndsEveryCallWith666)
{
    SpendFirstReply();
    // Cancelled while a request waits on a stalled answer, from the events the wait runs.
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    int runningInside = -1;
    // The timer can fire because the waiting call runs the event loop. It reads the running count
    // from inside that call: 1 there, and back to 0 once the call has returned.
    QTimer::singleShot(200, [&] {
        runningInside = m_http->GetRunningCalls();
        m_http->Cancel();
    });
    EXPECT_EQ(Post(QStringLiteral("x"), "{}", 10000)->GetCode(), 666);
    EXPECT_EQ(runningInside, 1);
    EXPECT_EQ(m_http->GetRunningCalls(), 0);
    // Cancelling is the caller's doing, so the host is not blamed for it, unlike with a timeout.
    EXPECT_FALSE(IsApiHostFailed(0));
    // The peer is still holding the stalled answer and has to let go of it before it is reset for
    // the second half.
    ASSERT_TRUE(m_peer.Release());
    ASSERT_TRUE(m_peer.Reset());

    // Once set it stays set: nothing more is sent.
    EXPECT_EQ(Post(QStringLiteral("x"))->GetCode(), 666);
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/assets/ping.txt"), TestSupport::HomeDir() + "/c", false, 5000), 666);
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

TEST_F(C_THttpTest, ADownloadCancelledDuringItsGetGives666)
{
    SpendFirstReply();
    // Just the GET stalls. The HEAD before it is answered, so the cancel at 200 ms lands in the
    // second request.
    ASSERT_TRUE(m_peer.Script("/assets/ping.txt", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}}), "GET"));
    QTimer::singleShot(200, [&] { m_http->Cancel(); });
    const QString url = m_peer.Url("/assets/ping.txt");
    EXPECT_EQ(m_http->DownloadFile(url, TestSupport::HomeDir() + "/cancelled", false, 10000), 666);
    EXPECT_TRUE(Logged().contains("ERROR C_THttp::DownloadFile() " + url + " cancel"));
}

TEST_F(C_THttpTest, AnAsynchronousRequestReturns0WhileThePeerStalls)
{
    SpendFirstReply();
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}, {"status", 200}}})));
    s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("x"), cJSON_Parse(R"({"k":"v"})"));
    const Result result = Exec(request, 10000, true);
    // For an asynchronous request 0 means that it was started. The peer has not answered at this
    // point, so the code says nothing about the outcome.
    EXPECT_EQ(result->GetCode(), 0);
    EXPECT_TRUE(Logged().contains("LOG1 C_THttp::ExecRequest() " + m_peer.Url("/api/x") + " start asynchronous"));
    // The running count covers calls that are still waiting. This one has returned, so it is not
    // counted although its reply is outstanding.
    EXPECT_EQ(m_http->GetRunningCalls(), 0);
    // The call returns without waiting for the request to go out, so its arrival has to be waited
    // for before the body can be checked.
    const QList<QJsonObject> arrived = m_peer.WaitForRequests("x", 1);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0].value("json").toObject(), QJsonObject({{"k", "v"}}));
    // One held answer proves that the 0 above was returned without a reply. The release afterwards
    // frees the shared peer for the next test.
    EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 1; }));
    ASSERT_TRUE(m_peer.Release());
}

TEST_F(C_THttpTest, BodiesAndQueriesGoOutAsBuilt)
{
    SpendFirstReply();
    {
        // A GET's raw body goes out verbatim after the path, reserved characters encoded.
        s_THttpRequest request(QStringLiteral("meetings/1%2F..%2Fx%3Fy/prepare"), "?auth_token=tok-1&k=a%26b");
        Exec(request);
    }
    {
        s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("x"), nullptr);
        request.SetRawBody("plain bytes");
        Exec(request);
    }
    {
        // Of the two bodies the JSON one is sent, printed without formatting.
        s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("x"), nullptr);
        request.SetRawBody("raw");
        request.SetJSON(cJSON_Parse("{ \"a\" : { \"b\" : \"c\" } }"));
        // SetJSON() drops the raw body set before it, so a request holds one body at a time.
        EXPECT_TRUE(request.GetRawBody().isEmpty());
        Exec(request);
    }
    {
        s_THttpRequest request(s_THttpRequest::kPut, QStringLiteral("x"), cJSON_Parse(R"({"p":"1"})"));
        Exec(request);
    }
    const QList<QJsonObject> record = m_peer.Record();
    // The four blocks above send one synchronous request each, so the indexes below follow their
    // order.
    ASSERT_EQ(record.size(), 4);
    EXPECT_EQ(record[0].value("method").toString(), "GET");
    EXPECT_EQ(record[0].value("path").toString(), "/api/meetings/1%2F..%2Fx%3Fy/prepare");
    // The record shows the query without its leading "?". The escapes %2F, %3F and %26 arrive as
    // written; decoding them would change the path or split a parameter.
    EXPECT_EQ(record[0].value("query").toString(), "auth_token=tok-1&k=a%26b");
    EXPECT_EQ(record[0].value("body").toString(), "");
    EXPECT_EQ(record[1].value("body").toString(), "plain bytes");
    EXPECT_EQ(record[2].value("body").toString(), R"({"a":{"b":"c"}})");
    EXPECT_EQ(record[3].value("method").toString(), "PUT");
    EXPECT_EQ(record[3].value("body").toString(), R"({"p":"1"})");
    // Log lines name requests without their query.
    EXPECT_FALSE(Logged().join('\n').contains("tok-1"));
}

TEST_F(C_THttpTest, RawResultsKeepTheBytesAndDeepJsonIsRefused)
{
    SpendFirstReply();
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end: 11 bytes in all, with the zero as the ninth.
    const QByteArray picture("\x89PNG\r\n\x1a\n\x00\x01\x02", 11);
    ASSERT_TRUE(m_peer.Script(
        "x", C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"base64", QString(picture.toBase64())}}})));
    // With raw set, the body is kept as bytes and no tree is built.
    const Result raw = Post(QStringLiteral("x"), "{}", 10000, true);
    EXPECT_EQ(raw->GetCode(), 0);
    EXPECT_EQ(raw->GetBytes(), picture);
    EXPECT_EQ(raw->GetJSON(), nullptr);

    // Nested past the parser's limit: an answer without a tree, nothing else.
    const QString deep = QString(10000, '[') + QString(10000, ']');
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"text", deep}}})));
    const Result nested = Post(QStringLiteral("x"));
    EXPECT_EQ(nested->GetCode(), 0);
    EXPECT_EQ(nested->GetJSON(), nullptr);
}

TEST_F(C_THttpTest, TheTrafficEstimateReachesTheHttpObserver)
{
    // The estimate adds an overhead in steps of 64 to the size. It is 64 up to 1468 bytes (1468 +
    // 64 = 1532), 128 at 1469 (1469 + 128 = 1597) and 192 at 2936 (2936 + 192 = 3128). An empty
    // body still counts as 64.
    const struct
    {
        qint64 size;
        qint64 reported;
    } cases[] = {{0, 64}, {1467, 1531}, {1468, 1532}, {1469, 1597}, {2936, 3128}};
    for (const auto& c : cases) EXPECT_EQ(C_THttp::EstimateTraffic(c.size), c.reported) << c.size;

    SpendFirstReply();
    C_TNetworkObserver* observer = C_TBandwitdthManager::GetInstance()->GetObserver(C_TBandwitdthManager::kHttp);
    ASSERT_NE(observer, nullptr);
    // The header part of the estimate is based on the lengths of the default header names; their
    // values are not counted.
    qint64 headerNames = 0;
    for (const QByteArray& name : m_http->GetDefaultHeaders().keys()) headerNames += name.size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const quint32 before = observer->GetTotalBytesUp();
        s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("x"), nullptr);
        request.SetRawBody(Bytes(int(c.size)));
        // The headers and the body are estimated separately and then added, so the overhead is
        // charged for each of them. The total is read after Exec() has returned, because the body
        // part is reported with the answer.
        Exec(request);
        // The header names when it goes out, the body once it is answered.
        EXPECT_EQ(qint64(observer->GetTotalBytesUp() - before), C_THttp::EstimateTraffic(headerNames) + c.reported);
    }
}

TEST_F(C_THttpTest, DownloadFileWritesTheBodyAfterAHeadRequest)
{
    SpendFirstReply();
    const QByteArray body = Bytes(3000);
    ASSERT_TRUE(m_peer.SetWorld({{"files", QJsonObject{{"/files/a.bin", QJsonObject{{"base64", QString(body.toBase64())}}}}}}));
    const QString target = TestSupport::HomeDir() + "/a.bin";
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/files/a.bin"), target, false, 10000), 0);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    const QList<QJsonObject> record = m_peer.Record();
    // A download is two requests, a HEAD and then a GET for the same path.
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record[0].value("method").toString(), "HEAD");
    EXPECT_EQ(record[1].value("method").toString(), "GET");
    for (const QJsonObject& r : record) {
        EXPECT_EQ(r.value("path").toString(), "/files/a.bin");
        // Qt asks for compressed content and unpacks it by itself unless the caller sets this
        // header. With an explicit value the bytes reach the file as they were sent.
        EXPECT_EQ(Header(r, "Accept-Encoding"), "not");
        EXPECT_EQ(Header(r, "User-Agent").toUtf8(), C_THttp::UserAgent());
        // Downloads go out without the API credential that ordinary requests carry.
        EXPECT_FALSE(HasHeader(r, "Authorization"));
    }
}

TEST_F(C_THttpTest, DownloadFileResults)
{
    SpendFirstReply();
    const QString url = m_peer.Url("/assets/ping.txt");
    const QString target = TestSupport::HomeDir() + "/ping.txt";
    // A HEAD that fails or is dropped does not stop the download: the GET still runs and the
    // result is 0. A GET that fails, by status or by a drop, gives 1 and marks the host. This
    // differs from ExecRequest(), where a 500 leaves the host unmarked.
    const struct
    {
        const char* name;
        QString endpoint;
        QString method;
        QJsonObject step;
        int result;
        bool hostFailed;
    } cases[] = {
        {"HEAD answered 500", "/assets/ping.txt", "HEAD", QJsonObject{{"status", 500}}, 0, false},
        {"HEAD dropped", "/assets/ping.txt", "HEAD", QJsonObject{{"drop", true}, {"repeat", 5}}, 0, false},
        {"GET answered 404", "/assets/ping.txt", "GET", QJsonObject{{"status", 404}, {"text", "missing"}}, 1, true},
        {"GET answered 500", "/assets/ping.txt", "GET", QJsonObject{{"status", 500}}, 1, true},
        {"GET dropped", "/assets/ping.txt", "GET", QJsonObject{{"drop", true}, {"repeat", 5}}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_peer.Reset());
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        CurrentHost();
        ASSERT_TRUE(m_peer.Script(c.endpoint, C_TBackendPeer::Steps({c.step}), c.method));
        EXPECT_EQ(m_http->DownloadFile(url, target, false, 10000), c.result);
        EXPECT_EQ(IsApiHostFailed(0), c.hostFailed);
    }
    // An error status leaves the error page in the file.
    ASSERT_TRUE(m_peer.Script("/assets/ping.txt",
                              C_TBackendPeer::Steps({QJsonObject{{"status", 404}, {"text", "missing"}}}), "GET"));
    // The result is not looked at again; the table above pins it as 1 for this answer. What counts
    // here is that the file exists and has content after a failure, so callers must go by the
    // result and not by the file.
    m_http->DownloadFile(url, target, false, 10000);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "missing");
}

TEST_F(C_THttpTest, DownloadFileFailuresAndTheirLines)
{
    SpendFirstReply();
    CurrentHost();
    const QString url = m_peer.Url("/assets/ping.txt");
    // The target is opened before anything is sent, so a bad path gives 3 with an empty record and
    // no blame on the host.
    EXPECT_EQ(m_http->DownloadFile(url, TestSupport::HomeDir() + "/no/such/folder/f", false, 5000), 3);
    EXPECT_TRUE(Logged().contains("ERROR C_THttp::DownloadFile() " + url + " cannot open file"));
    EXPECT_TRUE(m_peer.Record().isEmpty());
    EXPECT_FALSE(IsApiHostFailed(0));

    // The text is appended directly to the URL, and whole lines are compared. The HEAD text
    // therefore starts with a space while the GET text has none.
    const struct
    {
        const char* method;
        const char* line;
    } stalls[] = {{"HEAD", " timeout error"}, {"GET", "HTTP_ERROR_TIMEOUT"}};
    for (const auto& s : stalls) {
        SCOPED_TRACE(s.method);
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        ASSERT_TRUE(m_peer.Script("/assets/ping.txt", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}}), s.method));
        // One budget for both requests: long enough for the HEAD to be answered first.
        EXPECT_EQ(m_http->DownloadFile(url, TestSupport::HomeDir() + "/stalled", false, 1000), 2);
        EXPECT_TRUE(IsApiHostFailed(0));
        EXPECT_TRUE(Logged().contains("ERROR C_THttp::DownloadFile() " + url + s.line));
        // The held answer is released on each pass, or it would still be pending when the next
        // stall is scripted.
        ASSERT_TRUE(m_peer.Release());
    }
}

TEST_F(C_THttpTest, DownloadProgressReachesTheWindow)
{
    SpendFirstReply();
    C_TRecordingAdminGUI gui;
    m_main->AttachGUI(&gui);
    // Large enough for the progress to be reported more than once; the other downloads in these
    // tests pass false and ask for no reports.
    const QByteArray body = Bytes(400000);
    ASSERT_TRUE(m_peer.SetWorld({{"files", QJsonObject{{"/files/big", QJsonObject{{"base64", QString(body.toBase64())}}}}}}));
    // Forgets what the window recorded up to here, so that the messages below belong to the
    // download.
    gui.m_calls.clear();
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/files/big"), TestSupport::HomeDir() + "/big", true, 20000), 0);
    const QList<C_TRecordingAdminGUI::S_TCall> progress = gui.Messages(TGuiMessage::CORE_DOWNLOAD_PROGRESS);
    // How many reports come in between depends on how the data arrives, so just a minimum is
    // required and the two ends are pinned.
    ASSERT_GE(progress.size(), 2);
    // The text is "0", the separator "#|:|~" and the fraction done, which runs from 0 at the start
    // to 1 at the end.
    EXPECT_EQ(progress.first().text, "0#|:|~0");
    EXPECT_EQ(progress.last().text, "0#|:|~1");
    for (const auto& call : progress) {
        EXPECT_EQ(call.value, 1);
        EXPECT_TRUE(call.text.startsWith("0#|:|~")) << call.text.toStdString();
    }
}

TEST_F(C_THttpTest, AFailedHostIsLeftForTheNextOne)
{
    SpendFirstReply();
    const QString closed = "127.0.0.1:" + QString::number(ClosedPort());
    ResetApiHostsToDefaults();
    ASSERT_TRUE(SetApiHosts({closed, m_peer.Host()}));
    // A seed whose first draw is the closed host.
    quint32 seed = 0;
    for (;; ++seed) {
        SeedApiHostPool(seed);
        if (ChooseApiHost() == 0) break;
    }
    // The search has used up the first draw of this seed. Seeding again repeats it, so the next
    // request goes to the closed host at index 0.
    SeedApiHostPool(seed);

    EXPECT_EQ(Post(QStringLiteral("x"))->GetCode(), 1);
    EXPECT_TRUE(IsApiHostFailed(0));
    // This call is needed for more than its value: it restores the access flags that the re-check
    // cleared, so that the request to the second host can go out.
    EXPECT_EQ(ReChecks(), 1);
    EXPECT_EQ(Post(QStringLiteral("users/exists"), R"({"email":"ann@example.test"})")->GetCode(), 0);
    // Index 0 is marked as failed, so the pool moves on to index 1, the peer.
    EXPECT_EQ(GetCurrentApiHostIndex(), 1);
    EXPECT_EQ(m_peer.Requests("users/exists").size(), 1);
}

TEST_F(C_THttpTest, ADownloadStartedInsideAnotherOnTheSameObjectIsRefused)
{
    SpendFirstReply();
    // The delay keeps the outer GET open for 600 ms, so the timer at 200 ms fires while its event
    // loop is running.
    ASSERT_TRUE(m_peer.Script("/assets/ping.txt", C_TBackendPeer::Steps({QJsonObject{{"delay_ms", 600}}}), "GET"));
    int inner = -1;
    QTimer::singleShot(200, [&] {
        inner = m_http->DownloadFile(m_peer.Url("/assets/ping.txt"), TestSupport::HomeDir() + "/inner", false, 5000);
    });
    EXPECT_EQ(m_http->DownloadFile(m_peer.Url("/assets/ping.txt"), TestSupport::HomeDir() + "/outer", false, 10000), 0);
    // The refused call gives 666, the code of a cancelled one, and is told apart by its log line.
    // The outer download is not disturbed and still returns 0.
    EXPECT_EQ(inner, 666);
    EXPECT_TRUE(Logged().contains("ERROR C_THttp::DownloadFile() " + m_peer.Url("/assets/ping.txt") + " already downloading"));
}

TEST_F(C_THttpTest, ADownloadThatCannotBeWrittenWholeIsNoSuccess)
{
    SpendFirstReply();
    const QByteArray body = Bytes(200000);
    ASSERT_TRUE(m_peer.SetWorld({{"files", QJsonObject{{"/files/big", QJsonObject{{"base64", QString(body.toBase64())}}}}}}));
    const QString url = m_peer.Url("/files/big");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit limit = saved;
    // 65536 bytes is below the 200000 of the body, so the file opens normally and a later write
    // fails. Just the soft limit is lowered, because an unprivileged process may raise that one
    // again.
    limit.rlim_cur = 65536;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = m_http->DownloadFile(url, TestSupport::HomeDir() + "/cut", false, 10000);
    // The limit applies to the whole process, so it is lifted before the checks. It goes before
    // the signal handler, because a write over the limit under the default handler would end the
    // process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The same code as for a file that cannot be opened; the log line tells the two apart.
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(Logged().contains("ERROR C_THttp::DownloadFile() " + url + " cannot write file"));
}

// The contact-server connection is GUI-thread code: a download keeps it alive only there,
// and one on another thread (the network check's probe) leaves it alone.
TEST_F(C_THttpTest, ADownloadPumpsTheContactServerOnlyOnTheGuiThread)
{
    SpendFirstReply();
    // A contact server has to exist for the second half, where its Update calls are counted.
    ASSERT_NE(C_TContactServer::CreateMyContactServer("CR-test", 0x7f000001, {9200}), nullptr);
    // Each of the two downloads below has one GET, so the delay is scripted twice. It makes each
    // of them wait long enough for updates to be seen.
    const QJsonObject slowGet{{"delay_ms", 200}, {"repeat", 2}};
    ASSERT_TRUE(m_peer.Script("/assets/ping.txt", C_TBackendPeer::Steps({slowGet}), "GET"));
    const QString url = m_peer.Url("/assets/ping.txt");

    int offGuiResult = -1;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        // The thread builds its own C_THttp, so the network objects are created and used on the
        // thread that runs them.
        C_THttp http;
        offGuiResult = http.DownloadFile(url, TestSupport::HomeDir() + "/off-gui", false, 5000);
    }));
    // Clears the trace just before the thread starts, so the count of 0 below covers the time of
    // its download.
    TestSupport::TraceClear();
    thread->start();
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return thread->isFinished(); }));
    EXPECT_EQ(offGuiResult, 0);
    EXPECT_EQ(TestSupport::TraceCount("C_TContactServer::Update"), 0);

    EXPECT_EQ(m_http->DownloadFile(url, TestSupport::HomeDir() + "/on-gui", false, 5000), 0);
    // The number of updates depends on timing, so the test asks for at least one.
    EXPECT_GT(TestSupport::TraceCount("C_TContactServer::Update"), 0);
    C_TContactServer::Release(true);
}
