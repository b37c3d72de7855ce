// The scripts' HTTP requests against the fake back end: the numbering, the refusals, what goes
// on the wire, and what event 69 carries back (read from the event manager's record).
#include "c_tbackendclientfixture.h"
#include "c_teventmanager.h"
#include "c_texternalhttp.h"
#include "tevent.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <memory>

namespace {
// One event 69 as these tests compare it: the request number, the HTTP status and the body text.
// The defaults are -1 because 0 is a real value in both fields: a certificate failure posts status
// 0, and one of its two events has number 0.
struct S_TScriptResult
{
    int number = -1;
    int status = -1;
    QString text;
    bool operator==(const S_TScriptResult& o) const { return number == o.number && status == o.status && text == o.text; }
};

// gtest prints a failed comparison through this operator, which it finds by argument-dependent
// lookup. It therefore has to stay in the struct's namespace.
std::ostream& operator<<(std::ostream& out, const S_TScriptResult& r)
{
    return out << "(" << r.number << ", " << r.status << ", \"" << r.text.toStdString() << "\")";
}

// The body goes to the peer as base64 because a scripted step is JSON, and JSON text cannot carry
// bytes that are not valid UTF-8, such as a lone 0xE9.
QJsonObject ScriptStep(int status, const QByteArray& body)
{
    return QJsonObject{{"status", status}, {"base64", QString::fromLatin1(body.toBase64())}};
}
}  // namespace

// Each test gets its own C_TExternalHttp, so request numbers start again at 1 and the expected
// numbers can be written as constants.
class ExternalHttp : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        m_http = std::make_unique<C_TExternalHttp>();
        m_events = m_main->GetEventManager();
        ASSERT_NE(m_events, nullptr);
        // Drops the lines logged during start-up. The tests compare whole lists of lines, so
        // leftovers would show up in the first comparison.
        TestLogLines::TakeLevelAndText();
    }

    // Every event 69 posted so far, in order.
    QList<S_TScriptResult> Results() const
    {
        QList<S_TScriptResult> out;
        for (const TEvent& e : m_events->GetPosted())
            if (e.m_type == TScriptEvent::RequestResult) out << S_TScriptResult{e.m_value, e.m_value2, e.m_text};
        return out;
    }

    // Waits until count events 69 have come.
    QList<S_TScriptResult> WaitForResults(int count) const
    {
        // The wait ends at count or more, so a surplus event that has arrived by then is in the
        // returned list and breaks an exact comparison. A timeout is recorded but does not stop
        // the test, so the list can also be shorter than count.
        EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return Results().size() >= count; })) << count;
        return Results();
    }

    // The verb is passed in lower case, so each caller also relies on it being accepted and sent
    // as GET.
    int Get(const QString& path) { return m_http->Request(m_peer.Url(path), "get", {}, {}, QString()); }

    std::unique_ptr<C_TExternalHttp> m_http;
    C_TEventManager* m_events = nullptr;
};

TEST_F(ExternalHttp, GetSendsTheDefaultHeadersAndAnswersWithEvent69)
{
    EXPECT_EQ(Get("/assets/ping.txt"), 1);
    EXPECT_EQ(WaitForResults(1), QList<S_TScriptResult>({{1, 200, "pong"}}));

    const QList<QJsonObject> requests = m_peer.Requests("/assets/ping.txt", "GET");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject headers = requests[0].value("headers").toObject();
    // Pins the frame of the agent string and leaves the middle open: one or more characters other
    // than a space.
    EXPECT_TRUE(QRegularExpression("^GORVANE_[^ ]+_5\\.2$").match(headers.value("User-Agent").toString()).hasMatch())
        << headers.value("User-Agent").toString().toStdString();
    EXPECT_EQ(headers.value("Accept").toString(), "application/json");
    EXPECT_EQ(headers.value("Content-Type").toString(), "application/json");
    // Read after the event has arrived: a request whose result is posted no longer counts as
    // pending.
    EXPECT_EQ(m_http->GetPendingCount(), 0);
}

TEST_F(ExternalHttp, OnlyAcceptedRequestsUseANumber)
{
    const QString ping = m_peer.Url("/assets/ping.txt");
    const QString badParam =
        "ERROR C_TExternalHttp::Request() Bad param - url, verb empty or header not equals keys/value";
    struct Case
    {
        QString url;
        QString verb;
        QStringList names;
        QStringList values;
        int result;
        QString line;  // "" for none
    };
    // The accepted calls return 1, 2 and 3 although four refusals lie between them, because a
    // refusal returns 0 and uses up no number. Verbs are taken in any letter case, while PATCH is
    // refused with a line of its own.
    const Case cases[] = {
        {ping, "GET", {}, {}, 1, ""},
        {ping, "Get", {"X-A"}, {"1"}, 2, ""},
        {ping, "PATCH", {}, {}, 0, "ERROR C_TExternalHttp::Request() Verb should be GET, POST, PUT or DELETE"},
        {ping, "GET", {"A", "B"}, {"1"}, 0, badParam},
        {"", "GET", {}, {}, 0, badParam},
        {ping, "", {}, {}, 0, badParam},
        {ping, "delete", {}, {}, 3, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_http->Request(c.url, c.verb, c.names, c.values, QString()), c.result) << c.verb.toStdString();
        const QStringList lines = TestLogLines::TakeLevelAndText();
        // An accepted request may log other things, so just the Request() lines are ruled out
        // here. A refusal must give its exact line.
        if (c.line.isEmpty())
            EXPECT_FALSE(TestSupport::AnyLineContains(lines, "C_TExternalHttp::Request()"));
        else
            EXPECT_TRUE(lines.contains(c.line)) << lines.join('\n').toStdString();
    }
    const QList<S_TScriptResult> results = WaitForResults(3);
    QList<int> numbers;
    for (const S_TScriptResult& r : results) numbers << r.number;
    // The three accepted requests are in flight together and their replies may come in any order,
    // so the numbers are sorted before the comparison.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, QList<int>({1, 2, 3}));
}

TEST_F(ExternalHttp, ReplyStatusesAndBodiesReachTheScriptAsTheyArrived)
{
    struct Case
    {
        QByteArray path;
        QJsonObject step;
        int status;
        QString text;
        QString line;  // the LOG1 line, "" for none
    };
    const QString base = m_peer.Url("");
    // The status and the body are passed on for errors too: a 404 gives 404 and its text, as well
    // as a log line. A connection dropped without an answer gives status 0 and an empty text.
    const Case cases[] = {
        {"/x", ScriptStep(404, "nope"), 404, "nope", "LOG1 C_TExternalHttp::OnEndRequest() " + base + "/x Error ContentNotFoundError"},
        {"/utf8", ScriptStep(200, "\xC3\xA9"), 200, QString::fromUtf8("\xC3\xA9"), ""},
        // Not UTF-8: replacement characters, nothing lost besides.
        {"/latin", ScriptStep(200, "a\xE9z"), 200, QString::fromUtf8("a\xEF\xBF\xBDz"), ""},
        // Qt follows no redirect by default: the 3xx comes with its body.
        {"/moved", QJsonObject{{"status", 302}, {"text", "moved"}, {"headers", QJsonObject{{"Location", "/y"}}}}, 302,
         "moved", ""},
        // A body cut off mid-transfer: what arrived.
        {"/cut", QJsonObject{{"status", 200}, {"text", "abcdefgh"}, {"cut", 3}}, 200, "abc", ""},
        // No status at all (Qt sends a GET whose connection closed again, a few times).
        {"/drop", QJsonObject{{"drop", true}, {"repeat", 10}}, 0, "", "LOG1 C_TExternalHttp::OnEndRequest() " + base + "/drop Error RemoteHostClosedError"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(m_peer.Script(QString::fromLatin1(c.path), QJsonArray{c.step}));
        ASSERT_EQ(Get(QString::fromLatin1(c.path)), ++number);
        // Waiting for this case's event before the next request goes out keeps a single request in
        // flight, so the last result belongs to this case.
        const QList<S_TScriptResult> results = WaitForResults(number);
        EXPECT_EQ(results.last(), (S_TScriptResult{number, c.status, c.text}));
        const QStringList lines = TestLogLines::TakeLevelAndText();
        if (!c.line.isEmpty()) {
            // "/cut" is left out of both checks: its event is pinned, but whether a line is logged
            // for it is not.
            EXPECT_TRUE(lines.contains(c.line)) << lines.join('\n').toStdString();
        } else if (c.path != "/cut") {
            EXPECT_FALSE(TestSupport::AnyLineContains(lines, "C_TExternalHttp::OnEndRequest()"));
        }
    }
}

TEST_F(ExternalHttp, HeadersVerbsAndBodiesOnTheWire)
{
    // The caller's Content-Type has to replace the default one, and a value of 10000 characters
    // has to arrive whole. The body is an e with acute accent followed by a euro sign, to show how
    // text becomes bytes.
    ASSERT_EQ(m_http->Request(m_peer.Url("/h"), "POST", {"Content-Type", "X-Long"},
                              {"text/plain", QString(10000, QLatin1Char('v'))}, QString::fromUtf8("\xC3\xA9\xE2\x82\xAC")),
              1);
    // Header names and values go through the same Latin-1 conversion as the body: the euro sign
    // becomes "?", so the peer sees a header "X-?" with the value "?".
    ASSERT_EQ(m_http->Request(m_peer.Url("/p"), "put", {QString::fromUtf8("X-\xE2\x82\xAC")}, {QString::fromUtf8("\xE2\x82\xAC")},
                              "body"),
              2);
    ASSERT_EQ(m_http->Request(m_peer.Url("/d"), "Delete", {}, {}, QString()), 3);
    // All three results must be in before the peer's record is read, since Request() returns
    // before the reply.
    WaitForResults(3);

    const QList<QJsonObject> posts = m_peer.Requests("/h", "POST");
    ASSERT_EQ(posts.size(), 1);
    QStringList contentTypes;
    QString longValue;
    // Reads the list of header lines and not the "headers" object, because an object holds one
    // value for each name and would hide a second Content-Type.
    for (const QJsonValue& line : posts[0].value("header_lines").toArray()) {
        const QString name = line.toArray().at(0).toString();
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) contentTypes << line.toArray().at(1).toString();
        if (name == "X-Long") longValue = line.toArray().at(1).toString();
    }
    EXPECT_EQ(contentTypes, QStringList{"text/plain"});
    EXPECT_EQ(longValue.size(), 10000);
    // Latin-1: the euro sign has no place there.
    EXPECT_EQ(QByteArray::fromBase64(posts[0].value("body_base64").toString().toLatin1()), QByteArray("\xE9\x3F"));

    const QList<QJsonObject> puts = m_peer.Requests("/p", "PUT");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].value("body").toString(), "body");
    EXPECT_EQ(puts[0].value("headers").toObject().value("X-?").toString(), "?");
    EXPECT_EQ(m_peer.Requests("/d", "DELETE").size(), 1);
}

TEST_F(ExternalHttp, CertificateErrorsGiveTheTwoEvents)
{
    // From here on the client does not accept the peer's certificate, so the handshake fails.
    m_peer.UseDeploymentCopy(false);
    ASSERT_EQ(Get("/x"), 1);
    const QList<S_TScriptResult> results = WaitForResults(2);
    // One failed request posts two events, in this order: the first with the request's number, the
    // second with number 0. Both have status 0 and no text.
    EXPECT_EQ(results, QList<S_TScriptResult>({{1, 0, ""}, {0, 0, ""}}));
    const QStringList lines = TestLogLines::TakeLevelAndText();
    const QString prefix = "LOG1 C_TExternalHttp::OnSslErrors() " + m_peer.Url("/x") + " SslErrors ";
    // The reason after the prefix is not pinned; the size check just makes sure there is one.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                            [&](const QString& l) { return l.startsWith(prefix) && l.size() > prefix.size(); }))
        << lines.join('\n').toStdString();
    // The handshake fails before any HTTP is sent, so the peer has recorded no request.
    EXPECT_TRUE(m_peer.Requests("/x").isEmpty());
}

TEST_F(ExternalHttp, OtherSchemesAndUnusableUrlsAreRefusedWithoutSending)
{
    const QString badParam =
        "ERROR C_TExternalHttp::Request() Bad param - url, verb empty or header not equals keys/value";
    // Covers other schemes, a URL without a host, a host with a space in it, and line breaks in a
    // header's name or value. They share the log line used for an empty URL.
    const struct
    {
        QString url;
        QStringList names;
        QStringList values;
    } cases[] = {
        {"file:///etc/hostname", {}, {}},
        {"qrc:/x", {}, {}},
        {"data:,x", {}, {}},
        {"ftp://127.0.0.1/", {}, {}},
        {"https:///x", {}, {}},
        {"https://bad host/x", {}, {}},
        // A line break would let a script write headers of its own.
        {m_peer.Url("/x"), {"X-A"}, {"1\r\nX-Injected: 2"}},
        {m_peer.Url("/x"), {"X-A\nB"}, {"1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_http->Request(c.url, "GET", c.names, c.values, QString()), 0) << c.url.toStdString();
        // Compares the whole list, so each refusal must log this one line and nothing more.
        EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{badParam}) << c.url.toStdString();
    }
    // The next accepted request still gets the first number, and only its event comes.
    EXPECT_EQ(Get("/assets/ping.txt"), 1);
    EXPECT_EQ(WaitForResults(1), QList<S_TScriptResult>({{1, 200, "pong"}}));
    EXPECT_TRUE(m_peer.Requests("/x").isEmpty());
    // Counts over all paths, so a request sent by one of the refused calls would show up here
    // whatever its target.
    EXPECT_EQ(m_peer.Record().size(), 1);
}
