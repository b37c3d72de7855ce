// The back-end client's account and contact requests against the fake back end (world W1:
// ann@example.test / Secret12, token tok-1), each case with a fresh controller and client and
// the file's peer reset; and the readers of the sign-in, account and contact answers fed
// in-process with valid answers mutated at random (seeded, bounded).
#include "c_olkroomlist.h"
#include "c_ttestanswers.h"
#include "tbackendlog.h"
#include "c_tbackendpeer.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_ttestclock.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tloglevellines.h"
#include "tcontrollerreset.h"
#include "c_tsharedbackendpeer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace {
using Tree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Gives back the parsed tree together with its owner, so a failed assertion that leaves the test
// still frees it. The result is null when the text doesn't parse, including empty text. Code that
// takes the tree by get() only borrows it, so the returned object has to outlive that call.
Tree ParseAccount(const QByteArray& text)
{
    return Tree(cJSON_Parse(text.constData()), &cJSON_Delete);
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes. The mutated-answer tests
// rely on this to feed the same texts on each run from the same seed.
QByteArray Text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// "LEVEL text" of each log line.
QStringList AccountLogged()
{
    // Takes the lines rather than just looking at them. Tests also call it with the result
    // dropped, so that a later check sees only what the step in between has logged.
    return TestLogLines::TakeLevelAndText();
}

// One scripted answer of the peer with a JSON body. Script takes an array of such steps, and
// consecutive requests to the endpoint use them up in order.
QJsonObject Step(int status, const QJsonValue& json)
{
    return QJsonObject{{"status", status}, {"json", json}};
}

// The same as Step but with a raw body, for answers that a JSON value can't express, such as
// "<html>", an empty body or a very deep nesting.
QJsonObject TextStep(int status, const QString& text)
{
    return QJsonObject{{"status", status}, {"text", text}};
}

// Every leaf of a JSON body is a string.
bool AccountLeavesAreStrings(const QJsonValue& value)
{
    // Only objects are descended into. An array, number, bool or null ends at the last line and
    // counts as a failure, while an empty object passes because it has no leaf.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!AccountLeavesAreStrings(it.value())) return false;
        return true;
    }
    return value.isString();
}

// A nesting of depth arrays around the value's text.
QByteArray Nested(int depth, const QByteArray& inner = "1")
{
    // Nested(3) gives [[[1]]]. The tests ask for 10000 levels and more, far beyond the 1000 that
    // cJSON accepts by default, so well-formed JSON still ends as a parse failure.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The conversion to UTC makes the text end in Z, so it names one instant whatever the machine's
// time zone. Qt::ISODate drops the milliseconds and Qt::ISODateWithMs keeps them.
QString IsoOf(qint64 wallMs, Qt::DateFormat format = Qt::ISODate)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).toUTC().toString(format);
}
}  // namespace

// Fixture for the tests that send real requests. One peer serves the whole suite, while the
// controller and client are made anew for each test. SetUp has to create and initialise the
// controller before it asks for the client, and resets the peer so that requests recorded by an
// earlier test don't count in this one.
class C_TNoluBEAccountTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    C_TNoluBEAccountTest() { TestSupport::MarkHome(); }
    ~C_TNoluBEAccountTest() override
    {
        // The clean-up sits in the destructor, which also runs when SetUp stopped at a failed
        // assertion. It therefore uses none of the fixture's own pointers, which may still be null
        // at that point.
        C_TBackendPeer::RestoreDeployment();
        TestSupport::EndController();
    }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
        // reset peer or a client.
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        m_be = C_TNoluBE::Get();
        ASSERT_NE(m_be, nullptr);
        // Creating the controller and resetting the peer may leave log lines and traces. Both are
        // dropped here, so that exact counts in a test cover its own calls alone.
        AccountLogged();
        TestSupport::TraceClear();
    }

    // Signs ann in; the token becomes tok-1.
    void SignIn()
    {
        // A failed ASSERT returns from this helper only, and the calling test carries on. Later
        // failures in such a test can be mere consequences of a sign-in that didn't work.
        ASSERT_EQ(m_be->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")), 0);
        ASSERT_EQ(m_be->GetAuthToken(), "tok-1");
    }

    // Without a method the tests find requests of any kind: the GET of users/readaccount as well
    // as the POST of users/login. Give the method where one endpoint serves several, as "users"
    // does with POST and PUT.
    QList<QJsonObject> Api(const QString& endpoint, const QString& method = QString())
    {
        return m_peer.Requests(endpoint, method);
    }

    // A missing key reads as "<absent>" so that it can be told from a key stored with an empty
    // value. The stored password shows the difference: it is emptied after a sign-in without
    // "remember", but absent after a failed first one.
    QString Conf(const QString& key) { return m_main->HasConf(key) ? m_main->GetConfString(key) : "<absent>"; }

    // The client's event-log entries with the key, as "key=value".
    QStringList LogEntries(const QString& key) const
    {
        // Entries keep the order of the log, so last() is the newest. Resetting the peer doesn't
        // empty this log, which is why some tests compare sizes before and after a call.
        QStringList out;
        for (const TestSupport::S_TBackEndLogEntry& entry : TestSupport::BackEndLog())
            if (entry.key == key) out << entry.key + QLatin1Char('=') + entry.value;
        return out;
    }

    C_TContactManager* Contacts() { return m_main->GetContactManager(); }

    // Every JSON body recorded so far is an object whose leaves are all strings.
    void ExpectStringBodies()
    {
        for (const QJsonObject& request : m_peer.Record()) {
            // Requests without a JSON body, such as the account's GET, have nothing to check.
            // Since a reset empties the record, this covers the requests made after the last one.
            if (!request.contains("json")) continue;
            EXPECT_TRUE(request.value("json").isObject()) << request.value("endpoint").toString().toStdString();
            EXPECT_TRUE(AccountLeavesAreStrings(request.value("json"))) << request.value("body").toString().toStdString();
        }
    }

    // The fixture doesn't delete either pointer. The controller is ended through EndController in
    // the destructor.
    C_TMain* m_main = nullptr;
    C_TNoluBE* m_be = nullptr;
    // A reference to the suite's shared peer, not a copy. Worlds and scripts set through it act on
    // the same peer that the client talks to.
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
};

// ---- sign-in ---------------------------------------------------------------------------------

TEST_F(C_TNoluBEAccountTest, LoginSendsTheCredentialsAndStoresTheAccount)
{
    // With option 8 at 1 the password is stored, as the table below expects. The second sign-in
    // runs with the option at 0 and has to leave "Pswd" empty.
    m_main->SetConfOption(8, 1, true);
    // Any value other than 1 would do here. It makes sure that the 1 read after the sign-in was
    // written by the sign-in.
    C_OLKRoomList::SetLastRefresh(5000);
    SignIn();
    EXPECT_EQ(C_OLKRoomList::GetLastRefresh(), 1) << "the scripts read the room list again";

    const QList<QJsonObject> logins = Api("users/login", "POST");
    ASSERT_EQ(logins.size(), 1);
    // The parentheses around the brace list are needed: without them the preprocessor would split
    // the macro's arguments at the commas. Comparing the whole object also makes an unexpected
    // extra field fail.
    EXPECT_EQ(logins[0].value("json").toObject(),
              QJsonObject({{"user", QJsonObject{{"email", "ann@example.test"}, {"password", "Secret12"}}}}));
    EXPECT_TRUE(logins[0].value("auth_ok").toBool());

    EXPECT_EQ(m_be->GetUserId(), "u1");
    EXPECT_EQ(m_be->GetUserKey(), "1a2b");
    // The key's text is read as hexadecimal, so "1a2b" becomes 0x1a2b, which is 6699.
    EXPECT_EQ(m_be->GetUserKeyValue(), 0x1a2bu);
    EXPECT_EQ(m_be->GetNickname(), "ann");
    EXPECT_EQ(m_be->GetContactRoom(), "CR-ann");
    EXPECT_EQ(m_be->GetEmail(), "ann@example.test");
    EXPECT_EQ(m_be->GetPassword(), "Secret12");
    EXPECT_EQ(m_be->GetDaysLeftToConfirm(), -1);

    // The configuration uses names of its own: the nickname is kept under "Pseudo" and the address
    // under "Login".
    const struct
    {
        const char* key;
        const char* value;
    } stored[] = {{"uid", "u1"},          {"Pseudo", "ann"},  {"Login", "ann@example.test"},
                  {"FirstName", "Ann"},   {"LastName", "Lee"}, {"Company", "Acme"},
                  {"Phone", "0102030405"}, {"Pswd", "Secret12"}};
    for (const auto& s : stored) EXPECT_EQ(Conf(s.key), s.value) << s.key;
    // This expects exactly one entry, so it has to come before the second sign-in below.
    EXPECT_EQ(LogEntries("LOGIN"), QStringList{"LOGIN=u1"});
    // The entry also goes to the back end as a request of its own. The test waits for its arrival
    // instead of relying on it having been recorded when Login returned.
    const QList<QJsonObject> logs = m_peer.WaitForRequests("logs", 1);
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_EQ(logs[0].value("json").toObject().value("log").toObject().value("key").toString(), "LOGIN");

    // Without "remember", the stored password is emptied.
    m_main->SetConfOption(8, 0, true);
    SignIn();
    EXPECT_EQ(Conf("Pswd"), "");
    // The password never reaches the log.
    for (const QString& line : AccountLogged()) EXPECT_FALSE(line.contains("Secret12")) << line.toStdString();
}

// Walks a refused sign-in through its three stages: the check before any request, the back end's
// answer, and the connection itself. Whatever the stage, none of the account's configuration keys
// may appear.
TEST_F(C_TNoluBEAccountTest, FailedSignInsWriteNoConfiguration)
{
    const struct
    {
        const char* name;
        QString password;
        QJsonObject step;  // empty: the peer's own answer
        // 103 comes from the length check: "Secr1" has 5 characters and is refused at once,
        // whereas "Secre1" has 6, goes out and is turned down as 100. Unparsable text gives 666, a
        // parsed answer without a token gives 100, and 403 and 503 come through unchanged.
        int result;
        // The value -1 asks for at least one request instead of an exact number, because a dropped
        // connection may be tried again. The script repeats the drop so that such a further try
        // fails too.
        int requests;
        bool failedEntry;
    } cases[] = {
        {"5-character password", "Secr1", {}, 103, 0, false},
        {"wrong 6-character password", "Secre1", {}, 100, 1, true},
        {"200 without a token", "Secret12", Step(200, QJsonObject{{"user", QJsonObject{{"id", "u1"}}}}), 100, 1, true},
        {"200 not JSON", "Secret12", TextStep(200, "<html>"), 666, 1, true},
        {"200 with an array", "Secret12", Step(200, QJsonArray{1, 2}), 100, 1, true},
        {"200 nested 10000 deep", "Secret12", TextStep(200, QString::fromLatin1(Nested(10000))), 666, 1, true},
        {"403", "Secret12", Step(403, QJsonObject{}), 403, 1, true},
        {"503", "Secret12", Step(503, QJsonObject{}), 503, 1, true},
        {"drop", "Secret12", QJsonObject{{"drop", true}, {"repeat", 5}}, 100, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset empties the record, which makes the expected request counts valid for one case
        // at a time.
        ASSERT_TRUE(m_peer.Reset());
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        if (!c.step.isEmpty()) {
            ASSERT_TRUE(m_peer.Script("users/login", QJsonArray{c.step}));
        }
        // The event log runs on through all the cases, so each case is judged by the growth of the
        // log. The password refused for its length must add nothing.
        const int before = LogEntries("LOGIN_FAILED").size();
        EXPECT_EQ(m_be->Login(QStringLiteral("ann@example.test"), c.password), c.result);
        if (c.requests >= 0)
            EXPECT_EQ(Api("users/login").size(), c.requests);
        else
            EXPECT_GE(Api("users/login").size(), 1);
        EXPECT_EQ(LogEntries("LOGIN_FAILED").size(), before + (c.failedEntry ? 1 : 0));
        // Nothing clears these keys between cases. They are still absent after the last one only
        // if none of the sign-ins wrote them.
        for (const char* key : {"uid", "Login", "Pswd", "Pseudo"}) EXPECT_EQ(Conf(key), "<absent>") << key;
        EXPECT_TRUE(LogEntries("LOGIN").isEmpty());
    }
    EXPECT_EQ(LogEntries("LOGIN_FAILED").last(), "LOGIN_FAILED=ann@example.test");
}

// Changes both the token and the nickname on the back end, then checks that a renewal takes over
// the token alone. The configuration and the event log must stay untouched too.
TEST_F(C_TNoluBEAccountTest, ReLoginRenewsOnlyTheToken)
{
    SignIn();
    QJsonObject world = m_peer.Control("GET", "/world");
    QJsonArray accounts = world.value("accounts").toArray();
    QJsonObject ann = accounts[0].toObject();
    ann["token"] = "tok-renewed";
    ann["nickname"] = "changed";
    // Qt's JSON values are copies, so the changed account has to be put back into the array, and
    // the array into the world, before the peer can see it.
    accounts[0] = ann;
    ASSERT_TRUE(m_peer.SetWorld({{"accounts", accounts}}));
    // The reset comes after the world is set: it keeps that world, as the renewed token below
    // shows, and forgets the first sign-in. The one users/login counted later is therefore the
    // renewal.
    ASSERT_TRUE(m_peer.Reset());
    // With the key removed, a renewal that stored the account again would bring "uid" back and be
    // noticed.
    m_main->RemoveConf("uid");
    const int entries = TestSupport::BackEndLog().size();

    EXPECT_EQ(m_be->ReLogin(), 0);
    EXPECT_EQ(m_be->GetAuthToken(), "tok-renewed");
    EXPECT_EQ(m_be->GetNickname(), "ann");
    const QList<QJsonObject> logins = Api("users/login");
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].value("json").toObject(),
              QJsonObject({{"user", QJsonObject{{"email", "ann@example.test"}, {"password", "Secret12"}}}}));
    EXPECT_EQ(Conf("uid"), "<absent>");
    EXPECT_EQ(TestSupport::BackEndLog().size(), entries);

    // A renewal without a token keeps nothing of the old one and fails as a sign-in does.
    ASSERT_TRUE(m_peer.Script("users/login", QJsonArray{Step(200, QJsonObject{})}));
    EXPECT_EQ(m_be->ReLogin(), 100);
    EXPECT_EQ(m_be->GetAuthToken(), "");
}

// ---- the account -----------------------------------------------------------------------------

TEST_F(C_TNoluBEAccountTest, CreateAccountChecksItsInputBeforeAnyRequest)
{
    // One character over the limit. left(16) of the same text gives the longest nickname that is
    // still accepted.
    const QString seventeen(17, QLatin1Char('n'));
    const QString nineSmileys = QString::fromUtf8("😀😀😀😀😀😀😀😀😀");  // 9 characters, 18 UTF-16 units
    // Each refused row breaks one rule, so the result tells which check answered: 102 the
    // nickname, 103 the password, 104 the confirmation, 107 the phone. The nine smileys are 18
    // units long, over the limit of 16, and are still accepted, so the length counts whole
    // characters.
    const struct
    {
        const char* name;
        QString nickname;
        QString password;
        QString confirmation;
        // An empty phone is accepted. In "+33 (1) 23 45 67 89" the signs, blanks and brackets
        // don't matter and 11 digits remain, whereas 8 digits alone, a letter among the digits or
        // a text of 31 digits is refused.
        QString phone;
        int result;
    } cases[] = {
        {"nickname of 1", "a", "abcd1234", "abcd1234", "", 102},
        {"nickname of 2", "ab", "abcd1234", "abcd1234", "", 0},
        {"nickname of 17", seventeen, "abcd1234", "abcd1234", "", 102},
        {"nickname of 16", seventeen.left(16), "abcd1234", "abcd1234", "", 0},
        {"nickname of 9 characters beyond 16 bits", nineSmileys, "abcd1234", "abcd1234", "", 0},
        {"letters only", "ab", "abcdefgh", "abcdefgh", "", 103},
        {"digits only", "ab", "12345678", "12345678", "", 103},
        {"7 characters", "ab", "abc1234", "abc1234", "", 103},
        {"confirmation differs", "ab", "abcd1234", "abcd1235", "", 104},
        {"phone with signs", "ab", "abcd1234", "abcd1234", "+33 (1) 23 45 67 89", 0},
        {"phone of 8 digits", "ab", "abcd1234", "abcd1234", "12345678", 107},
        {"phone with a letter", "ab", "abcd1234", "abcd1234", "1234a56789", 107},
        {"phone of 31", "ab", "abcd1234", "abcd1234", QString(31, QLatin1Char('1')), 107},
    };
    m_main->SetConfString("Language", "fr");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own address (new1, new2 and so on). The peer remembers the accounts
        // it has created, and an address it knows would be answered with 105 instead of the result
        // under test.
        const QString email = QStringLiteral("new%1@example.test").arg(++n);
        // The peer isn't reset between the cases, so the number of earlier posts is the base for
        // "none sent" and "one more sent".
        const int before = Api("users", "POST").size();
        EXPECT_EQ(m_be->CreateAccount(email, c.nickname, "F", "L", "S", c.phone, c.password, c.confirmation), c.result);
        const QList<QJsonObject> posts = Api("users", "POST");
        if (c.result != 0) {
            EXPECT_EQ(posts.size(), before);
            continue;
        }
        ASSERT_EQ(posts.size(), before + 1);
        const QJsonObject body = posts.last().value("json").toObject();
        EXPECT_TRUE(AccountLeavesAreStrings(body));
        EXPECT_EQ(body, QJsonObject({{"email", email},
                                     {"nickname", c.nickname},
                                     {"firstname", "F"},
                                     {"lastname", "L"},
                                     {"society", "S"},
                                     {"phone", c.phone},
                                     {"password", c.password},
                                     {"password_confirmation", c.confirmation},
                                     {"preferred_language", "fr"},
                                     {"dealer", "Gorvane"}}));
        // The peer chooses the new account's token, so only its prefix can be foreseen.
        EXPECT_TRUE(m_be->GetAuthToken().startsWith("tok-"));
        EXPECT_EQ(m_be->GetEmail(), email);
        EXPECT_EQ(m_be->GetNickname(), c.nickname);
        EXPECT_EQ(LogEntries("CREATE_ACCOUNT").last(), "CREATE_ACCOUNT=" + email);
    }
    // An address the back end knows is refused there.
    EXPECT_EQ(m_be->CreateAccount("ann@example.test", "ann", "", "", "", "", "abcd1234", "abcd1234"), 105);
    EXPECT_EQ(LogEntries("CREATE_ACCOUNT_FAILED"), QStringList{"CREATE_ACCOUNT_FAILED=ann@example.test"});
    // Unlike a sign-in, creating an account fills the client's fields but stores none of these
    // keys, even in the cases that succeed.
    for (const char* key : {"uid", "Login", "Pswd", "Pseudo"}) EXPECT_EQ(Conf(key), "<absent>") << key;
}

// Puts outdated values into the configuration and the client first, so that the values found
// afterwards can only come from the answer.
TEST_F(C_TNoluBEAccountTest, ReadAccountIsAGetWithTheTokenQuery)
{
    SignIn();
    ASSERT_TRUE(m_peer.Reset());
    m_main->SetConfString("Login", "old@example.test");
    m_be->SetNickname("stale");

    EXPECT_EQ(m_be->ReadAccount(), 0);
    const QList<QJsonObject> reads = Api("users/readaccount");
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].value("method").toString(), "GET");
    EXPECT_EQ(reads[0].value("path").toString(), "/api/users/readaccount");
    EXPECT_EQ(reads[0].value("query").toString(), "auth_token=tok-1");
    EXPECT_EQ(reads[0].value("body").toString(), "");
    EXPECT_EQ(m_be->GetNickname(), "ann");
    EXPECT_EQ(m_be->GetEmail(), "ann@example.test");
    EXPECT_EQ(Conf("Login"), "ann@example.test");

    // A token with reserved characters goes out percent-encoded and still names the account.
    QJsonArray accounts = m_peer.Control("GET", "/world").value("accounts").toArray();
    QJsonObject ann = accounts[0].toObject();
    ann["token"] = "t&k=1#/?";
    accounts[0] = ann;
    ASSERT_TRUE(m_peer.SetWorld({{"accounts", accounts}}));
    // The client and the peer's world need the same new token, because the peer finds the account
    // by the token in the query.
    m_be->SetAuthToken("t&k=1#/?");
    ASSERT_TRUE(m_peer.Reset());
    EXPECT_EQ(m_be->ReadAccount(), 0);
    ASSERT_EQ(Api("users/readaccount").size(), 1);
    // The reserved characters become %26, %3D, %23, %2F and %3F, while t, k and 1 stay as they
    // are. Left bare, the & would start a second parameter and the # would cut off the rest of the
    // query.
    EXPECT_EQ(Api("users/readaccount")[0].value("query").toString(), "auth_token=t%26k%3D1%23%2F%3F");
}

// Separates answers that can't be used, which must change nothing, from parsed answers with
// missing or odd fields, which are read as far as they go and return 0.
TEST_F(C_TNoluBEAccountTest, ReadAccountReadsBadAnswersSafely)
{
    SignIn();
    // "zz" isn't hexadecimal and "abc" isn't a number, so both must read as 0, while the user
    // rights of "7" must still arrive.
    const QJsonObject user{{"id", "u1"},       {"key", "zz"},       {"email", "ann@example.test"},
                           {"nickname", "ann"}, {"dev_mode", "abc"}, {"user_rights", "7"}};
    const struct
    {
        const char* name;
        QJsonObject step;
        // Here a 500 and a 404 both end as 666, whereas the sign-in hands on a 403 or 503 as it
        // is. The array counts as a readable answer that has no fields.
        int result;
        const char* login;  // "Login" afterwards
        const char* nickname;
    } cases[] = {
        {"not JSON", TextStep(200, "<html>"), 666, "kept@example.test", "before"},
        {"nested 10000 deep", TextStep(200, QString::fromLatin1(Nested(10000))), 666, "kept@example.test", "before"},
        {"500", Step(500, QJsonObject{}), 666, "kept@example.test", "before"},
        {"404", Step(404, QJsonObject{}), 666, "kept@example.test", "before"},
        // An answer without an address empties the fields but leaves the stored sign-in name.
        {"an array", Step(200, QJsonArray{1}), 0, "kept@example.test", ""},
        {"unreadable numbers", Step(200, QJsonObject{{"user", user}}), 0, "ann@example.test", "ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main->SetConfString("Login", "kept@example.test");
        m_be->SetNickname("before");
        // A value other than 0 beforehand shows that an unreadable or missing mode really
        // overwrites the old one.
        m_be->SetDevMode(5);
        ASSERT_TRUE(m_peer.Script("users/readaccount", QJsonArray{c.step}));
        EXPECT_EQ(m_be->ReadAccount(), c.result);
        EXPECT_EQ(Conf("Login"), c.login);
        EXPECT_EQ(m_be->GetNickname(), c.nickname);
        if (c.result == 0) {
            EXPECT_EQ(m_be->GetDevMode(), 0);
        }
    }
    // These two checks read what the last row of the table left behind, so the row with the
    // unreadable numbers has to stay last.
    EXPECT_EQ(m_be->GetUserKeyValue(), 0u);
    EXPECT_EQ(m_be->GetUserRights(), 7);
}

TEST_F(C_TNoluBEAccountTest, DaysToConfirmCountFromTheConfirmationMail)
{
    // Noon local time, so that a day before and after stay on their calendar days.
    const qint64 now = QDateTime(QDate(2026, 12, 16), QTime(12, 0)).toMSecsSinceEpoch();
    // From here until the test ends the client takes its time from this clock. The expected days
    // therefore don't depend on the day the test runs.
    C_TScopedTestClock clock(now);
    // A day in milliseconds: 24 * 3600 * 1000.
    constexpr qint64 kDay = 86400000;
    SignIn();
    const struct
    {
        const char* name;
        QJsonValue confirmedAt;
        QJsonValue sentAt;
        // For an unconfirmed address this is 3 minus the days since the mail: sent now gives 3,
        // one day ago 2, five days ago 3 - 5 = -2. A confirmed address gives -1 whatever the
        // sending date, and an unreadable sending date gives 0.
        int days;
    } cases[] = {
        {"\"null\", sent one day ago", "null", IsoOf(now - kDay), 2},
        {"empty, sent one day ago", "", IsoOf(now - kDay), 2},
        {"\"null\", sent one day ago, with milliseconds", "null", IsoOf(now - kDay, Qt::ISODateWithMs), 2},
        {"\"null\", sent one day ago, with an offset", "null",
         QDateTime::fromMSecsSinceEpoch(now - kDay).toOffsetFromUtc(-5 * 3600).toString(Qt::ISODate), 2},
        {"JSON null, sent now", QJsonValue(), IsoOf(now), 3},
        {"\"null\", sent five days ago", "null", IsoOf(now - 5 * kDay), -2},
        {"confirmed", "2024-01-02T10:00:00Z", IsoOf(now - kDay), -1},
        {"\"null\", unreadable sending date", "null", "yesterday", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject user{{"email", "ann@example.test"}, {"confirmed_at", c.confirmedAt},
                               {"confirmation_sent_at", c.sentAt}};
        ASSERT_TRUE(m_peer.Script("users/readaccount", QJsonArray{Step(200, QJsonObject{{"user", user}})}));
        // 99 is no result in the table, so a reader that left the field alone would be noticed.
        m_be->SetDaysLeftToConfirm(99);
        EXPECT_EQ(m_be->ReadAccount(), 0);
        EXPECT_EQ(m_be->GetDaysLeftToConfirm(), c.days);
    }
    // The sign-in reads the same rule.
    QJsonObject user{{"auth_token", "tok-1"}, {"confirmed_at", "null"}, {"confirmation_sent_at", IsoOf(now - kDay)}};
    // The scripted sign-in answer carries a token because an answer without one is a failed
    // sign-in, and Login would not return 0.
    ASSERT_TRUE(m_peer.Script("users/login", QJsonArray{Step(200, QJsonObject{{"user", user}})}));
    EXPECT_EQ(m_be->Login("ann@example.test", "Secret12"), 0);
    EXPECT_EQ(m_be->GetDaysLeftToConfirm(), 2);
    // The sign-in time is taken from the test clock as well, so it can be compared to the
    // millisecond.
    EXPECT_EQ(m_be->GetLoginTime().toMSecsSinceEpoch(), now);
}

// Empty arguments mean "leave as it is": they are missing from the request, and the stored values
// behind them stay. Local copies change only after the back end has accepted the update.
TEST_F(C_TNoluBEAccountTest, UpdateAccountSendsOnlyTheGivenFields)
{
    SignIn();
    ASSERT_TRUE(m_peer.Reset());
    // The phone has 8 digits and is refused before anything is sent. The update that succeeds
    // below has 9, in "+33 1 23 45 67".
    EXPECT_EQ(m_be->UpdateAccount("", "", "nick", "", "", "", "12345678"), 107);
    EXPECT_TRUE(Api("users", "PUT").isEmpty());

    C_TContactServer::CreateMyContactServer("CR-ann", 0x7f000001, {9200});
    TestSupport::TraceClear();
    EXPECT_EQ(m_be->UpdateAccount("ann2@example.test", "de", "nick", "", "Lee2", "", "+33 1 23 45 67"), 0);
    const QList<QJsonObject> puts = Api("users", "PUT");
    ASSERT_EQ(puts.size(), 1);
    // Two of the arguments above were empty, and the exact comparison shows that no key is sent
    // for them, not even with an empty value.
    EXPECT_EQ(puts[0].value("json").toObject(), QJsonObject({{"auth_token", "tok-1"},
                                                             {"email", "ann2@example.test"},
                                                             {"nickname", "nick"},
                                                             {"lastname", "Lee2"},
                                                             {"phone", "+33 1 23 45 67"},
                                                             {"preferred_language", "de"}}));
    EXPECT_EQ(m_be->GetNickname(), "nick");
    EXPECT_EQ(Conf("Pseudo"), "nick");
    EXPECT_EQ(Conf("Login"), "ann2@example.test");
    EXPECT_EQ(C_TContactServer::GetInstance()->GetNickname(), "nick");
    C_TContactServer::Release(true);

    // A language alone keeps the nickname and the stored address.
    EXPECT_EQ(m_be->UpdateAccount("", "it", "", "", "", "", ""), 0);
    EXPECT_EQ(Api("users", "PUT").last().value("json").toObject(),
              QJsonObject({{"auth_token", "tok-1"}, {"preferred_language", "it"}}));
    EXPECT_EQ(Conf("Pseudo"), "nick");
    EXPECT_EQ(Conf("Login"), "ann2@example.test");

    // Nothing changes when the back end refuses.
    ASSERT_TRUE(m_peer.Script("users", QJsonArray{Step(500, QJsonObject{})}, "PUT"));
    EXPECT_EQ(m_be->UpdateAccount("x@example.test", "", "other", "", "", "", ""), 666);
    EXPECT_EQ(m_be->GetNickname(), "nick");
    EXPECT_EQ(Conf("Login"), "ann2@example.test");
}

// The peer takes the request and holds back its answer. A call that waited for that answer could
// not return here while the peer is stalling.
TEST_F(C_TNoluBEAccountTest, ResetPasswordReturnsWhileThePeerStalls)
{
    m_main->SetConfString("Language", "en");
    ASSERT_TRUE(m_peer.Script("users/password", QJsonArray{QJsonObject{{"stall", true}, {"status", 200}}}));
    // The 0 says that the request was handed over, not that the back end accepted it. That is why
    // the test next waits for the request to reach the peer.
    EXPECT_EQ(m_be->ResetPassword("ann@example.test"), 0);
    const QList<QJsonObject> posts = m_peer.WaitForRequests("users/password", 1);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value("json").toObject(),
              QJsonObject({{"user", QJsonObject{{"email", "ann@example.test"}}}, {"locale", "en"}}));
    // The answer is still being held at this point, so the call above did return without it.
    // Release then lets the peer finish before the test ends.
    EXPECT_EQ(m_peer.Stalled(), 1);
    EXPECT_TRUE(m_peer.Release());
}

// Goes through the small requests on one sign-in without resetting the peer, so the checks take
// either the first or the last request of an endpoint. The order matters: the token is emptied
// halfway and stays empty.
TEST_F(C_TNoluBEAccountTest, TokenConfirmationAndExistenceRequests)
{
    SignIn();
    QString token;
    EXPECT_EQ(m_be->GetTempToken(token), 0);
    EXPECT_EQ(token, "temp-u1");
    EXPECT_EQ(Api("gettemptoken")[0].value("json").toObject(), QJsonObject({{"auth_token", "tok-1"}}));

    EXPECT_EQ(m_be->ResendConfirmation(), 0);
    EXPECT_EQ(Api("reconfirm/")[0].value("json").toObject(), QJsonObject({{"auth_token", "tok-1"}}));
    ASSERT_TRUE(m_peer.Script("reconfirm/", QJsonArray{Step(500, QJsonObject{})}));
    // A refused confirmation mail ends as 100, while a 500 on reading or updating the account ends
    // as 666.
    EXPECT_EQ(m_be->ResendConfirmation(), 100);

    QString nickname;
    QString id;
    EXPECT_EQ(m_be->UserExists("bob@example.test", nickname, id), 0);
    EXPECT_EQ(nickname, "bob");
    EXPECT_EQ(id, "u2");
    EXPECT_EQ(Api("users/exists").last().value("json").toObject(),
              QJsonObject({{"email", "bob@example.test"}, {"auth_token", "tok-1"}}));
    // Without a token the address goes alone; an unknown one is the HTTP layer's 404.
    m_be->SetAuthToken(QString());
    EXPECT_EQ(m_be->UserExists("nobody@example.test", nickname, id), 404);
    EXPECT_EQ(Api("users/exists").last().value("json").toObject(), QJsonObject({{"email", "nobody@example.test"}}));

    // The callers' tests script the back end's answer: a refused token reads as 106, after
    // one request, traced once.
    const int before = m_peer.Record().size();
    ASSERT_TRUE(m_peer.Script("users/readaccount", QJsonArray{Step(401, QJsonObject{})}));
    EXPECT_EQ(m_be->ReadAccount(), 106);
    // The whole record is compared, not just this endpoint. It would also show a second try or a
    // sign-in sent to renew the refused token.
    EXPECT_EQ(m_peer.Record().size(), before + 1);
    EXPECT_EQ(TestSupport::TraceCount("C_TNoluBE::ReadAccount"), 1);
    ExpectStringBodies();
}

// ---- pictures --------------------------------------------------------------------------------

TEST_F(C_TNoluBEAccountTest, UserPicturesAreAskedByTheirSixteenDigitId)
{
    SignIn();
    // The peer's world lists the pictures under the short key "1a2b", but the client asks with the
    // id padded to sixteen lower-case digits, 0000000000001a2b.
    ASSERT_TRUE(m_peer.SetWorld({{"webcams", QJsonObject{{"1a2b", QJsonObject{{"text", "webcam-bytes"}}}}},
                                 {"avatars", QJsonObject{{"1a2b", QJsonObject{{"text", "avatar-bytes"}}}}}}));
    ASSERT_TRUE(m_peer.Reset());
    QByteArray bytes;

    EXPECT_EQ(m_be->GetUserAvatar(0x1A2B, "7", bytes), 0);
    EXPECT_EQ(bytes, "avatar-bytes");
    const QList<QJsonObject> inRoom = Api("rooms/getuseravatar", "POST");
    ASSERT_EQ(inRoom.size(), 1);
    EXPECT_EQ(inRoom[0].value("json").toObject(),
              QJsonObject({{"auth_token", "tok-1"}, {"user_code", "0000000000001a2b"}, {"room_id", "7"}}));

    // The table state picks another endpoint: the id moves from the body into the path and the
    // room number is no longer sent. The state is set back below, because the later avatar
    // requests expect the room's endpoint again.
    m_main->SetInTable(true);
    EXPECT_EQ(m_be->GetUserAvatar(0x1A2B, "7", bytes), 0);
    EXPECT_EQ(bytes, "avatar-bytes");
    const QList<QJsonObject> inTable = Api("users/avatar/0000000000001a2b", "POST");
    ASSERT_EQ(inTable.size(), 1);
    EXPECT_EQ(inTable[0].value("json").toObject(), QJsonObject({{"auth_token", "tok-1"}}));

    EXPECT_EQ(m_be->GetUserWebcamPicture(0x1A2B, bytes), 0);
    EXPECT_EQ(bytes, "webcam-bytes");
    ASSERT_EQ(Api("users/webcam/0000000000001a2b", "POST").size(), 1);
    m_main->SetInTable(false);

    // An empty body is no picture; other codes come unmapped; without a token the device's
    // credential goes instead.
    ASSERT_TRUE(m_peer.Script("rooms/getuseravatar", QJsonArray{TextStep(200, ""), Step(500, QJsonObject{})}));
    // Old content in the buffer shows that a call without a picture empties it instead of leaving
    // the previous picture there.
    bytes = "old";
    EXPECT_EQ(m_be->GetUserAvatar(0x1A2B, "7", bytes), 404);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(m_be->GetUserAvatar(0x1A2B, "7", bytes), 500);
    m_be->SetAuthToken(QString());
    m_be->SetDeviceToken("dev-1");
    // The largest 64-bit id fills all sixteen digits, so nothing is padded and no sign may appear.
    // The peer has no picture for it, hence the 404.
    EXPECT_EQ(m_be->GetUserWebcamPicture(0xFFFFFFFFFFFFFFFFull, bytes), 404);
    const QList<QJsonObject> webcam = Api("users/webcam/ffffffffffffffff", "POST");
    ASSERT_EQ(webcam.size(), 1);
    EXPECT_EQ(webcam[0].value("json").toObject(), QJsonObject({{"device_token", "dev-1"}}));
    ExpectStringBodies();
}

// ---- the contact server and the contacts -----------------------------------------------------

TEST_F(C_TNoluBEAccountTest, JoinContactKeepsItsServerAndAddsTheContacts)
{
    SignIn();
    TestSupport::TraceClear();
    // The lines are dropped here because the test later searches what was logged for the contact
    // token and key, which only the join brings in.
    AccountLogged();
    EXPECT_EQ(m_be->JoinContact(), 0);
    const QList<QJsonObject> joins = Api("users/joincontact");
    ASSERT_EQ(joins.size(), 1);
    // The numbers travel as text as well, "5.2" and "1", in line with the rule that every leaf is
    // a string.
    EXPECT_EQ(joins[0].value("json").toObject(),
              QJsonObject({{"auth_token", "tok-1"}, {"protocol", "5.2"}, {"crypt", "1"}}));
    EXPECT_EQ(m_be->GetContactToken(), "ctok-ann-5f1e");
    EXPECT_EQ(m_be->GetContactCryptKey(), "ckey-ann-77b2");
    EXPECT_EQ(m_be->GetContactServerHost(), "127.0.0.1");
    EXPECT_EQ(m_be->GetContactServerPorts(), QList<quint16>{9200});
    EXPECT_EQ(m_be->GetContactUserKey(), "1a2b");
    EXPECT_EQ(m_be->GetContactNickname(), "ann");
    // The session's contact channel is a room join's, not this one's.
    EXPECT_TRUE(m_be->GetSessionInfo().m_contactHost.isEmpty());

    ASSERT_TRUE(Contacts()->IsContact("CR-bob"));
    const C_TContactManager::S_TContact bob = Contacts()->GetContactRecord("CR-bob");
    EXPECT_EQ(bob.m_id, 0x2c3du);
    EXPECT_EQ(bob.m_nick, "bob");
    // A contact taken from the list starts with status 2. The test with mutated lists expects the
    // same of each contact it adds.
    EXPECT_EQ(bob.m_status, 2);
    EXPECT_FALSE(bob.m_pending);
    EXPECT_EQ(TestSupport::TraceCount("C_TContactManager::RemoveInvite(CR-bob)"), 1);
    EXPECT_EQ(TestSupport::TraceCount("C_TContactManager::ContactsLoaded"), 1);
    const QStringList lines = AccountLogged();
    EXPECT_TRUE(lines.contains("LOG1 ContactsLoaded - GO"));
    EXPECT_TRUE(lines.contains("LOG1 ContactsLoaded - END"));
    EXPECT_EQ(LogEntries("JOIN_CONTACT"), QStringList{"JOIN_CONTACT=OK 127.0.0.1"});
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("ctok-ann-5f1e")) << line.toStdString();
        EXPECT_FALSE(line.contains("ckey-ann-77b2")) << line.toStdString();
    }
    ExpectStringBodies();
}

// An answer without the contact token fails the join, but its other parts are still taken over:
// the key, the server and the contacts. The test then goes through other failures and the
// unplugged mode.
TEST_F(C_TNoluBEAccountTest, JoinContactWithoutTokenStillReadsTheAnswer)
{
    SignIn();
    // This record differs from the list's entry for the same room in id, nickname and flags, so
    // any overwriting of a contact already in the book would show.
    Contacts()->AddContactRecord("CR-known", C_TContactManager::S_TContact{0x99, "Known", 1, false, false, false});
    const auto contact = [](const QJsonValue& room, const QString& id, const QString& nickname, const QString& pending,
                            const QString& blacklist) {
        return QJsonObject{{"user", QJsonObject{{"contact_room", room}, {"contact_id", id}, {"nickname", nickname}}},
                           {"pending", pending},
                           {"blacklist", blacklist}};
    };
    // The key "Contacts" is found despite its capital, and "80@9300" holds two ports. Of the six
    // entries only the third adds a contact: the first and fourth have no room, the second is
    // already known, the fifth isn't an object, and the last repeats a room that was just added.
    const QJsonObject answer{
        {"contact_cryptkey", "ck2"},
        {"contact_server", QJsonObject{{"ip_address", "127.0.0.9"}, {"port", "80@9300"}}},
        {"Contacts", QJsonArray{contact("", "11", "nobody", "0", "0"), contact("CR-known", "22", "Other", "1", "1"),
                                contact("CR-new", "ABC", "newbie", "1", "1"), contact(QJsonValue(), "33", "x", "0", "0"),
                                QJsonValue(5), contact("CR-new", "44", "again", "0", "0")}}};
    ASSERT_TRUE(m_peer.Script("users/joincontact", QJsonArray{Step(200, answer)}));
    TestSupport::TraceClear();
    EXPECT_EQ(m_be->JoinContact(), 208);
    // The list is taken in, and announced, even without the token.
    EXPECT_EQ(TestSupport::TraceCount("C_TContactManager::ContactsLoaded"), 1);
    // The entry keeps the raw code 422, whereas the caller gets the mapped result 208. The table
    // of failures below shows the same split, for instance 506 logged and 205 returned.
    EXPECT_EQ(LogEntries("JOIN_CONTACT_FAILED"), QStringList{"JOIN_CONTACT_FAILED=Err 422"});
    EXPECT_EQ(m_be->GetContactToken(), "");
    EXPECT_EQ(m_be->GetContactCryptKey(), "ck2");
    EXPECT_EQ(m_be->GetContactServerHost(), "127.0.0.9");
    EXPECT_EQ(m_be->GetContactServerPorts(), (QList<quint16>{80, 9300}));

    const QHash<QString, C_TContactManager::S_TContact> contacts = Contacts()->GetContacts();
    QStringList keys = contacts.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"CR-known", "CR-new"}));
    EXPECT_EQ(contacts.value("CR-known").m_nick, "Known");
    EXPECT_EQ(contacts.value("CR-known").m_id, 0x99u);
    EXPECT_EQ(contacts.value("CR-known").m_status, 1);
    const C_TContactManager::S_TContact added = contacts.value("CR-new");
    // The id's text is hexadecimal, so "ABC" becomes 0xABC, which is 2748. The duplicate entry
    // with id 44 and nickname "again" must not replace it.
    EXPECT_EQ(added.m_id, 0xABCu);
    EXPECT_EQ(added.m_nick, "newbie");
    EXPECT_TRUE(added.m_pending);
    EXPECT_TRUE(added.m_blocked);
    EXPECT_FALSE(added.m_announced);

    // Results of the join table, and a transport failure.
    const struct
    {
        QJsonObject step;
        int result;
        const char* entry;
    } failures[] = {
        {Step(506, QJsonObject{}), 205, "JOIN_CONTACT_FAILED=Err 506"},
        {Step(411, QJsonObject{}), 208, "JOIN_CONTACT_FAILED=Err 411"},
        {Step(504, QJsonObject{}), 203, "JOIN_CONTACT_FAILED=Err 504"},
        {TextStep(200, "<html>"), 666, "JOIN_CONTACT_FAILED=Err 666"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.entry);
        ASSERT_TRUE(m_peer.Script("users/joincontact", QJsonArray{f.step}));
        EXPECT_EQ(m_be->JoinContact(), f.result);
        EXPECT_EQ(LogEntries("JOIN_CONTACT_FAILED").last(), f.entry);
        // The first failure finds the ports 80 and 9300 from the join before it, so an empty list
        // means that a failed join clears them.
        EXPECT_TRUE(m_be->GetContactServerPorts().isEmpty());
    }

    // Unplugged: nothing is sent, the port list is emptied.
    ASSERT_TRUE(m_peer.Script("users/joincontact", QJsonArray{Step(200, answer)}));
    // This join fails again for want of a token, but it fills the port list. Only then does the
    // empty list after the unplugged join prove anything.
    EXPECT_EQ(m_be->JoinContact(), 208);
    ASSERT_FALSE(m_be->GetContactServerPorts().isEmpty());
    ASSERT_TRUE(m_peer.Reset());
    m_main->SetUnpluggedMode(true);
    EXPECT_EQ(m_be->JoinContact(), 0);
    EXPECT_TRUE(m_be->GetContactServerPorts().isEmpty());
    EXPECT_TRUE(Api("users/joincontact").isEmpty());
}

// Calls the list reader directly with hand-written answers. A missing key is passed over quietly,
// a key that holds something other than an array logs an error, and an array, even an empty one,
// announces that the contacts are loaded.
TEST_F(C_TNoluBEAccountTest, ContactListsOfAnotherShapeAddNothing)
{
    const struct
    {
        const char* name;
        // The key matches in any case, as "CONTACTS" shows, but only directly under the root. In
        // the last answer it sits inside an array, so it counts as missing and no error is logged.
        QByteArray answer;
        bool errorLine;
        bool loaded;
    } cases[] = {
        {"no tree", "", false, false},
        {"no contacts", R"({"contact_token":"t"})", false, false},
        {"an object", R"({"contacts":{"user":{"contact_room":"CR-x"}}})", true, false},
        {"a text", R"({"contacts":"CR-x"})", true, false},
        {"JSON null", R"({"contacts":null})", true, false},
        {"an empty array", R"({"CONTACTS":[]})", false, true},
        {"a root array", R"([{"contacts":[]}])", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TraceClear();
        AccountLogged();
        const Tree tree = ParseAccount(c.answer);
        // The reader borrows the tree, which stays owned by this test. For the first case the
        // pointer is null, and the reader has to take that as an answer without contacts.
        m_be->GetContactsList(tree.get());
        EXPECT_TRUE(Contacts()->GetContacts().isEmpty());
        EXPECT_EQ(TestSupport::TraceCount("C_TContactManager::ContactsLoaded"), c.loaded ? 1 : 0);
        const QStringList lines = AccountLogged();
        EXPECT_EQ(lines.contains("ERROR C_TNoluBE::GetContactsList : invalid json array"), c.errorLine)
            << lines.join('\n').toStdString();
    }
}

// ---- friendships -----------------------------------------------------------------------------

TEST_F(C_TNoluBEAccountTest, FriendshipsAskForTheUserFirst)
{
    SignIn();
    ASSERT_TRUE(m_peer.Reset());
    QString nickname;
    QString id;

    // The address is looked up with users/exists first. When that gives 404 the call ends there
    // with the same code, and the friendship request itself is never sent.
    EXPECT_EQ(m_be->ConfirmFriendship("nobody@example.test", nickname, id), 404);
    EXPECT_EQ(Api("users/exists").size(), 1);
    EXPECT_TRUE(Api("friendships/confirm").isEmpty());
    EXPECT_EQ(m_be->AddFriendshipConfirmed("nobody@example.test", true, nickname, id), 404);
    EXPECT_TRUE(Api("friendships/add").isEmpty());

    EXPECT_EQ(m_be->ConfirmFriendship("bob@example.test", nickname, id), 0);
    EXPECT_EQ(nickname, "bob");
    EXPECT_EQ(id, "u2");
    ASSERT_EQ(Api("friendships/confirm").size(), 1);
    EXPECT_EQ(Api("friendships/confirm")[0].value("json").toObject(),
              QJsonObject({{"auth_token", "tok-1"}, {"email", "bob@example.test"}}));

    const struct
    {
        const char* name;
        // The call is stored and run later, because the peer must be reset between building the
        // table and sending the request. The functions hold references to the test's own
        // variables, so they can't be used beyond the test.
        std::function<int()> call;
        const char* endpoint;
        // The confirmation flag is sent as the text "true" or "false". AddFriendship carries a
        // message and always asks with "false", whereas AddFriendshipConfirmed sends no message
        // and takes the flag from its argument.
        QJsonObject body;
    } cases[] = {
        {"add", [&] { return m_be->AddFriendship("bob@example.test", "hi"); }, "friendships/add",
         QJsonObject{{"auth_token", "tok-1"}, {"email", "bob@example.test"}, {"message", "hi"}, {"autoconfirm", "false"}}},
        {"add confirmed", [&] { return m_be->AddFriendshipConfirmed("bob@example.test", true, nickname, id); },
         "friendships/add", QJsonObject{{"auth_token", "tok-1"}, {"email", "bob@example.test"}, {"autoconfirm", "true"}}},
        {"add unconfirmed", [&] { return m_be->AddFriendshipConfirmed("bob@example.test", false, nickname, id); },
         "friendships/add", QJsonObject{{"auth_token", "tok-1"}, {"email", "bob@example.test"}, {"autoconfirm", "false"}}},
        {"delete", [&] { return m_be->DeleteFriendship("bob@example.test"); }, "friendships/delete",
         QJsonObject{{"auth_token", "tok-1"}, {"email", "bob@example.test"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_peer.Reset());
        EXPECT_EQ(c.call(), 0);
        const QList<QJsonObject> posts = Api(c.endpoint, "POST");
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts[0].value("json").toObject(), c.body);
    }
    // The friendship kind: 404 is "not found", anything else "no connection".
    EXPECT_EQ(m_be->DeleteFriendship("nobody@example.test"), 202);
    ASSERT_TRUE(m_peer.Script("friendships/add", QJsonArray{Step(500, QJsonObject{})}));
    EXPECT_EQ(m_be->AddFriendship("bob@example.test", ""), 666);
}

// ---- unplugged and stopped -------------------------------------------------------------------

TEST_F(C_TNoluBEAccountTest, UnpluggedAnswers0AndAStoppedClientSendsNothing)
{
    SignIn();
    ASSERT_TRUE(m_peer.Reset());
    QString text;
    QString id;
    QByteArray bytes;
    // The same calls run twice, first unplugged and then on the stopped client. Their arguments
    // have to pass the input checks, or results such as 102 or 107 would hide the mode being
    // tested.
    const struct
    {
        const char* name;
        std::function<int()> call;
        int unplugged;
        int stopped;
    } cases[] = {
        {"Login", [&] { return m_be->Login("ann@example.test", "Secret12"); }, 0, 666},
        {"ReLogin", [&] { return m_be->ReLogin(); }, 0, 666},
        {"CreateAccount", [&] { return m_be->CreateAccount("z@example.test", "zed", "", "", "", "", "abcd1234", "abcd1234"); },
         0, 666},
        {"ReadAccount", [&] { return m_be->ReadAccount(); }, 0, 666},
        {"UpdateAccount", [&] { return m_be->UpdateAccount("", "", "zed", "", "", "", ""); }, 0, 666},
        {"ResetPassword", [&] { return m_be->ResetPassword("ann@example.test"); }, 0, 666},
        {"ResendConfirmation", [&] { return m_be->ResendConfirmation(); }, 0, 666},
        {"GetTempToken", [&] { return m_be->GetTempToken(text); }, 0, 666},
        {"UserExists", [&] { return m_be->UserExists("bob@example.test", text, id); }, 0, 666},
        // Nothing arrives, so there is no picture.
        {"GetUserAvatar", [&] { return m_be->GetUserAvatar(0x1a2b, "7", bytes); }, 404, 666},
        {"JoinContact", [&] { return m_be->JoinContact(); }, 0, 666},
        {"AddFriendship", [&] { return m_be->AddFriendship("bob@example.test", ""); }, 0, 666},
        {"ConfirmFriendship", [&] { return m_be->ConfirmFriendship("bob@example.test", text, id); }, 0, 666},
        {"DeleteFriendship", [&] { return m_be->DeleteFriendship("bob@example.test"); }, 0, 666},
    };
    m_main->SetUnpluggedMode(true);
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.unplugged) << "unplugged " << c.name;
    // Plugged in again before the stop, so that the 666 results come from the stopped client and
    // not from the unplugged mode, which would answer 0.
    m_main->SetUnpluggedMode(false);
    // Unplugged, no answer is read: the token and the account's ids stay as they were.
    EXPECT_EQ(m_be->GetAuthToken(), "tok-1");
    EXPECT_EQ(m_be->GetUserId(), "u1");
    EXPECT_EQ(m_be->GetContactToken(), "");

    // Stopping comes last because nothing in this test starts the client again.
    m_be->Stop();
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.stopped) << "stopped " << c.name;
    // The input checks still answer first.
    EXPECT_EQ(m_be->Login("ann@example.test", "short"), 103);
    EXPECT_EQ(m_be->UpdateAccount("", "", "", "", "", "", "1"), 107);
    // The record was emptied after the sign-in, so this covers both rounds: neither the unplugged
    // nor the stopped client has sent a single request.
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

// ---- the readers, fed with mutated answers ---------------------------------------------------

namespace {
// The text the flat hash gives a JSON value, read with Qt's own parser.
QString FlatText(const QJsonValue& value)
{
    // Arrays and objects give a fixed text instead of their content, and null or a missing key
    // gives an empty string. Where a number is expected such a text reads as 0: "[]" isn't a valid
    // number in any base.
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(qint64(value.toDouble()));
    case QJsonValue::Bool: return value.toBool() ? "1" : "0";
    case QJsonValue::Array: return "[]";
    case QJsonValue::Object: return "{}";
    default: return QString();
    }
}

// One random replacement of a value: another type, a nesting, or nothing (removed).
QJsonValue RandomAccountValue(std::mt19937& random)
{
    // The C++ standard fixes the raw output of mt19937, so taking a remainder gives the same
    // choices with every library. The standard distributions don't promise that.
    switch (random() % 8) {
    case 0: return QJsonValue(int(random() % 100000));
    case 1: return QJsonValue(bool(random() % 2));
    case 2: return QJsonValue(QJsonValue::Null);
    case 3: return QJsonArray{1, "a"};
    case 4: return QJsonObject{{"k", "v"}};
    case 5: {
        QJsonValue nested = QJsonValue(1);
        // At most 59 levels, well within what cJSON accepts, so the text still counts as one that
        // parses. With 0 the value is the plain number 1.
        const int depth = int(random() % 60);
        for (int i = 0; i < depth; ++i) nested = QJsonArray{nested};
        return nested;
    }
    // Hexadecimal text, so it is valid as a key or contact id, but mostly not as a decimal number.
    // In a decimal field "1a2" has to read as 0.
    case 6: return QString::number(random() % 0xFFFFF, 16);
    default: return QJsonValue(QJsonValue::Undefined);  // removed
    }
}

void Put(QJsonObject& object, const QString& key, const QJsonValue& value)
{
    // Removing a key and setting it to null are different cases for the readers, so Undefined is
    // used for the first and Null stays in the object. Removing a key that isn't there does
    // nothing.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
}

struct S_Mutated
{
    QByteArray text;   // what the reader gets
    bool tree = true;  // the text parses
};

// Truncation or a nesting past the parser's limit: no tree at all.
bool BreakText(std::mt19937& random, QByteArray& text)
{
    // The text must not be empty, because its size is the divisor. The cut keeps between 0 and
    // size - 1 bytes, so at least the closing brace is lost. Ten of the twelve draws leave the
    // text whole.
    switch (random() % 12) {
    case 0: text.truncate(int(random() % text.size())); return true;
    case 1: text = Nested(10000 + int(random() % 100)); return true;
    default: return false;
    }
}
}  // namespace

// Fixture for tests that hand parsed answers straight to the client's readers. No peer is started,
// and the client is the same for all runs within a test, so each run has to put back the state it
// checks.
class C_TNoluBEReaderTest : public ::testing::Test
{
protected:
    C_TNoluBEReaderTest() { TestSupport::MarkHome(); }
    ~C_TNoluBEReaderTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_be = C_TNoluBE::Get();
        ASSERT_NE(m_be, nullptr);
        AccountLogged();
        TestSupport::TraceClear();
    }

    C_TMain* m_main = nullptr;
    C_TNoluBE* m_be = nullptr;
};

// Each run spoils one field of a valid answer, now and then also the whole "user" or the text, and
// gives it to one of the two readers. What to expect is worked out from Qt's own view of the same
// JSON, so the readers' cJSON results are compared with a second parser.
TEST_F(C_TNoluBEReaderTest, AccountReadersTakeEveryMutatedAnswer)
{
    // Text fields of the "user" object and their accessors.
    const struct
    {
        const char* key;
        std::function<QString(C_TNoluBE*)> read;
    } texts[] = {
        {"id", [](C_TNoluBE* b) { return b->GetUserId(); }},
        {"key", [](C_TNoluBE* b) { return b->GetUserKey(); }},
        {"nickname", [](C_TNoluBE* b) { return b->GetNickname(); }},
        {"firstname", [](C_TNoluBE* b) { return b->GetFirstName(); }},
        {"lastname", [](C_TNoluBE* b) { return b->GetLastName(); }},
        {"society", [](C_TNoluBE* b) { return b->GetSociety(); }},
        {"phone", [](C_TNoluBE* b) { return b->GetPhone(); }},
        {"contact_room", [](C_TNoluBE* b) { return b->GetContactRoom(); }},
        {"public_key", [](C_TNoluBE* b) { return QString::fromUtf8(b->GetPublicKey()); }},
    };
    const QJsonObject valid{{"id", "u1"},           {"key", "1a2b"},       {"auth_token", "tok-1"},
                            {"nickname", "ann"},    {"firstname", "Ann"},  {"lastname", "Lee"},
                            {"society", "Acme"},    {"phone", "01"},       {"contact_room", "CR-ann"},
                            {"sendlog", "1"},       {"dev_mode", "3"},     {"user_rights", "5"},
                            {"public_key", "pk"},   {"email", "ann@example.test"},
                            {"confirmed_at", "x"},  {"u_conf", "{\"webcam_fps\":20}"},
                            {"updater", QJsonArray{QJsonObject{{"key", "up1"}}, QJsonObject{{"key", "up2"}}}}};
    QStringList keys = valid.keys();
    // A key that the readers don't know. These runs leave the known fields valid and, unless the
    // draw removes the key, add an unknown one that must be ignored.
    keys << "no_such_key";

    // The seed is fixed, so a failing run number shows the same answer again. Adding or dropping a
    // draw anywhere in the loop changes all the runs after it.
    std::mt19937 random(20261216);
    for (int run = 0; run < 400; ++run) {
        SCOPED_TRACE(run);
        const bool account = run % 2;  // the account reader, else the sign-in reader
        QJsonObject user = valid;
        const QString target = keys[int(random() % keys.size())];
        if (target == "updater" && random() % 2) {
            QJsonArray many;
            // Between 1 and 3000 entries, to see that a long list arrives complete and in order.
            const int count = 1 + int(random() % 3000);
            for (int i = 0; i < count; ++i) many << QJsonObject{{"key", QString::number(i)}};
            user["updater"] = many;
        } else {
            Put(user, target, RandomAccountValue(random));
        }
        QJsonObject root{{"user", user}, {"u_rights", QJsonObject{{"bot", "1"}}}};
        if (random() % 10 == 0) Put(root, "user", RandomAccountValue(random));
        const QJsonObject readUser = root.value("user").toObject();  // empty when no longer an object
        QByteArray text = Text(root);
        const bool broken = BreakText(random, text);

        // These values must be set again in each run. "before" tells an updater list that was left
        // alone from one that was replaced by an empty one.
        m_be->SetUpdaterNames({"before"});
        m_main->SetConfString("Login", "kept@example.test");
        AccountLogged();
        const Tree tree = ParseAccount(text);
        // Everything below relies on both sides agreeing whether the text parses. If cJSON refused
        // a text that should be whole, the expected fields would mean nothing, so the test stops
        // here.
        ASSERT_EQ(tree == nullptr, broken);
        int result = 0;
        if (account)
            m_be->ReadAccountAnswer(tree.get());
        else
            result = m_be->ReadLoginAnswer(tree.get());
        if (broken) {
            // The requests never hand a reader a missing tree; read alone it is an empty answer.
            EXPECT_TRUE(m_be->GetUserId().isEmpty());
            continue;
        }

        for (const auto& field : texts)
            EXPECT_EQ(field.read(m_be), FlatText(readUser.value(field.key))) << field.key;
        EXPECT_EQ(m_be->GetUserKeyValue(), FlatText(readUser.value("key")).toULongLong(nullptr, 16));
        EXPECT_EQ(m_be->GetDevMode(), FlatText(readUser.value("dev_mode")).toInt());
        EXPECT_EQ(m_be->GetUserRights(), FlatText(readUser.value("user_rights")).toInt());
        EXPECT_EQ(m_be->GetSendLog(), FlatText(readUser.value("sendlog")).toInt() != 0);
        // The bot right lies beside "user" in the answer and is never mutated, so it has to be
        // read even when "user" is missing or of another type.
        EXPECT_TRUE(m_be->HasBotRights());
        const QString confirmedAt = FlatText(readUser.value("confirmed_at"));
        // The valid answer holds no sending date, so this test checks only the confirmed case. An
        // empty text or "null" counts as unconfirmed.
        if (!confirmedAt.isEmpty() && confirmedAt != "null") {
            EXPECT_EQ(m_be->GetDaysLeftToConfirm(), -1);
        }

        QStringList updaters{"before"};
        if (readUser.value("updater").isArray()) {
            updaters.clear();
            for (const QJsonValue& element : readUser.value("updater").toArray()) {
                // The reader stops at the first element that isn't an object. For the random array
                // [1, "a"] the old names are therefore gone and no new ones come in, while a value
                // that isn't an array leaves "before" in place.
                if (!element.isObject()) break;
                updaters << FlatText(element.toObject().value("key"));
            }
        }
        EXPECT_EQ(m_be->GetUpdaterNames(), updaters);

        const QStringList lines = AccountLogged();
        if (account) {
            const QString email = FlatText(readUser.value("email"));
            EXPECT_EQ(m_be->GetEmail(), email);
            // An empty address clears the client's field, but the stored sign-in name stays.
            EXPECT_EQ(m_main->GetConfString("Login"), email.isEmpty() ? "kept@example.test" : email);
        } else {
            // A missing token gives the reader's own 422. Login turns that into the 100 seen in
            // the sign-in tests.
            EXPECT_EQ(result, FlatText(readUser.value("auth_token")).isEmpty() ? 422 : 0);
            EXPECT_EQ(m_be->GetAuthToken(), FlatText(readUser.value("auth_token")));
            // contains() alone isn't enough, since a key set to null is still contained, and a
            // null configuration must not be applied. Any other value, even a number, reaches
            // ApplyBEConf.
            const bool conf = readUser.contains("u_conf") && !readUser.value("u_conf").isNull();
            EXPECT_EQ(TestSupport::AnyLineContains(lines, "C_TNoluBE::ApplyBEConf() > Conf user > "), conf);
            EXPECT_EQ(m_main->GetConfString("Login"), "kept@example.test");
        }
    }
}

// Builds a random contact list, works out the expected book with the rules written out once more
// in Qt's types, and compares it with what the reader leaves in the manager.
TEST_F(C_TNoluBEReaderTest, ContactListReaderTakesEveryMutatedAnswer)
{
    std::mt19937 random(1216);
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        C_TContactManager* manager = m_main->GetContactManager();
        manager->Clear();
        manager->SetEnabled(true);
        // The manager is shared by the runs, so each starts again with this one contact. Its
        // status 1 and its announced flag differ from those of an added contact, so a list entry
        // for CR-1 that overwrote it would be noticed.
        manager->AddContactRecord("CR-1", C_TContactManager::S_TContact{0x77, "Old", 1, false, false, true});

        QJsonArray contacts;
        // About one list in twenty has 2000 entries, the others have 0 to 11. The empty list
        // matters too, because it still has to be announced as loaded.
        const int count = random() % 20 == 0 ? 2000 : int(random() % 12);
        for (int i = 0; i < count; ++i) {
            // Only eight room names exist, CR-0 to CR-7, so repeated rooms and clashes with the
            // contact already in the book come up often.
            QJsonObject user{{"contact_room", QStringLiteral("CR-%1").arg(random() % 8)},
                             {"contact_id", QString::number(random() % 0xFFFF, 16)},
                             {"nickname", QStringLiteral("n%1").arg(i)}};
            QJsonObject element{{"user", user}, {"pending", random() % 2 ? "1" : "0"}, {"blacklist", "1"}};
            switch (random() % 6) {
            case 0: {
                const char* const fields[] = {"contact_room", "contact_id", "nickname"};
                Put(user, fields[random() % 3], RandomAccountValue(random));
                // The element holds a copy of the user object, so the changed user has to be
                // stored in it again.
                element["user"] = user;
                break;
            }
            case 1: Put(element, random() % 2 ? "pending" : "user", RandomAccountValue(random)); break;
            // The continue belongs to the loop, not to the switch: the random value takes the
            // place of the element, which then isn't appended.
            case 2: contacts << RandomAccountValue(random); continue;
            default: break;
            }
            contacts << element;
        }
        // The first three spellings must all be found, while "contact" is another key and the
        // reader must treat that answer as having no list.
        const char* const names[] = {"contacts", "Contacts", "CONTACTS", "contact"};
        const QString name = QLatin1String(names[random() % 4]);
        QJsonObject root{{"contact_token", "t"}, {name, contacts}};
        if (random() % 8 == 0) Put(root, name, RandomAccountValue(random));
        QByteArray text = Text(root);
        const bool broken = BreakText(random, text);

        // A sorted map, so that its keys can be compared directly with the sorted keys of the
        // manager's hash. It starts with the contacts already in the book, which the list must
        // neither change nor remove.
        QMap<QString, C_TContactManager::S_TContact> expected;
        for (auto it = manager->GetContacts().constBegin(), end = manager->GetContacts().constEnd(); it != end; ++it)
            expected.insert(it.key(), it.value());
        const QJsonValue list = root.value(name);
        // A list set to null still counts as found and must log the error. Only a removed list,
        // another key or a text that doesn't parse is passed over quietly.
        const bool found = !broken && name != "contact" && !list.isUndefined();
        if (found && list.isArray()) {
            for (const QJsonValue& value : list.toArray()) {
                const QJsonObject element = value.toObject();
                const QJsonObject user = element.value("user").toObject();
                const QString room = FlatText(user.value("contact_room"));
                // The first entry for a room wins. Since the map grows along with the list, this
                // one test covers both contacts known before and repeats within the list.
                if (room.isEmpty() || expected.contains(room)) continue;
                C_TContactManager::S_TContact contact;
                contact.m_id = FlatText(user.value("contact_id")).toULongLong(nullptr, 16);
                contact.m_nick = FlatText(user.value("nickname"));
                contact.m_status = 2;
                // The flag is compared as text, so a JSON 1 or true counts as set just like "1".
                // Anything else, a missing key included, counts as not set.
                contact.m_pending = FlatText(element.value("pending")) == "1";
                contact.m_blocked = FlatText(element.value("blacklist")) == "1";
                expected.insert(room, contact);
            }
        }

        TestSupport::TraceClear();
        AccountLogged();
        const Tree tree = ParseAccount(text);
        ASSERT_EQ(tree == nullptr, broken);
        m_be->GetContactsList(tree.get());

        const QHash<QString, C_TContactManager::S_TContact> book = manager->GetContacts();
        QStringList keys = book.keys();
        keys.sort();
        // The test has to stop when the keys differ, because value() would give a default contact
        // for a missing room and hide the real cause behind further failures.
        ASSERT_EQ(keys, expected.keys());
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            const C_TContactManager::S_TContact got = book.value(it.key());
            EXPECT_EQ(got.m_id, it->m_id) << it.key().toStdString();
            EXPECT_EQ(got.m_nick, it->m_nick) << it.key().toStdString();
            EXPECT_EQ(got.m_status, it->m_status);
            EXPECT_EQ(got.m_pending, it->m_pending);
            EXPECT_EQ(got.m_blocked, it->m_blocked);
            EXPECT_EQ(got.m_announced, it->m_announced);
        }
        // The loading is announced once for any array, even if it added nothing. The error line
        // belongs to the opposite case, a list that was found but isn't an array, so no run may
        // show both.
        EXPECT_EQ(TestSupport::TraceCount("C_TContactManager::ContactsLoaded"), found && list.isArray() ? 1 : 0);
        EXPECT_EQ(AccountLogged().contains("ERROR C_TNoluBE::GetContactsList : invalid json array"),
                  found && !list.isArray());
    }
}
