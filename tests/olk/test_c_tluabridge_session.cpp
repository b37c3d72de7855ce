// The session, meeting and web globals as a package's scripts call them: the saved meetings
// of the window, the account and the meetings of the fake back end, the public rooms, the
// table chat and the disconnection against the room-server peer, web pages and package
// files through the desktop recorder, and the application facts.
#include "../network/c_tbackendclientfixture.h"
#include "../network/c_troomserverfixture.h"
#include "c_tdataholder.h"
#include "c_tdesktoprecorder.h"
#include "c_tluabridge.h"
#include "c_tluabridgetest.h"
#include "c_tnetworkmanager.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_troom.h"
#include "i_tpackagemanager.h"
#include "tguimessagecodes.h"
#include "tloglevellines.h"
#include "tscriptbundles.h"
#include "tscriptglobals.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <lua.hpp>

namespace {
// Scripts see this id in hexadecimal: TCreateMeeting gives it as the text "2a" and leaves the same
// text in the clipboard.
constexpr qint64 kRoomId = 0x2a;

// Chunks in one Lua state; each call's results as text: numbers "%.17g", texts quoted,
// "" for none, "error: ..." when the chunk raised.
class C_TChunks
{
public:
    // The null default lets a fixture hold the object before a package runs; SessionGlobals
    // assigns the real one at the end of its loading steps.
    explicit C_TChunks(lua_State* L = nullptr) : m_L(L) {}

    // The text is compiled behind "return ", so it must be an expression list, and whatever it
    // yields becomes the chunk's results. Three results such as pk-m1, 3 and 0 read "\"pk-m1\", 3,
    // 0". No result at all gives an empty string, while one empty text gives two quote characters,
    // and the tests rely on that difference.
    QString Call(const QString& call) const
    {
        if (!m_L) return QStringLiteral("no state");
        // The stack may already hold values of the running package. Only what lies above this mark
        // belongs to the call, and the settop at the end drops just that, so repeated calls do not
        // grow the stack.
        const int top = lua_gettop(m_L);
        const QByteArray code = (QStringLiteral("return ") + call).toUtf8();
        QString out;
        // A chunk that does not compile is never run. Either failure leaves its message on top of
        // the stack, so one branch serves both. The "=" in the chunk name makes Lua report it as
        // plain "session", which the callstack in the log shows.
        if (luaL_loadbuffer(m_L, code.constData(), size_t(code.size()), "=session") != LUA_OK ||
            lua_pcall(m_L, 0, LUA_MULTRET, 0) != LUA_OK) {
            out = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(m_L, -1));
        } else {
            QStringList results;
            for (int i = top + 1; i <= lua_gettop(m_L); ++i) results << Render(i);
            out = results.join(QStringLiteral(", "));
        }
        lua_settop(m_L, top);
        return out;
    }

private:
    // The choice goes by the value's real type, so the text '3' comes out quoted and the number 3
    // bare. Lua's own conversions between the two cannot hide a wrong result type.
    QString Render(int index) const
    {
        switch (lua_type(m_L, index)) {
        case LUA_TBOOLEAN: return lua_toboolean(m_L, index) ? QStringLiteral("true") : QStringLiteral("false");
        // Seventeen significant digits tell any two doubles apart, and a whole number such as 201
        // still prints without a decimal point.
        case LUA_TNUMBER: return QString::asprintf("%.17g", lua_tonumber(m_L, index));
        case LUA_TSTRING: return QLatin1Char('"') + QString::fromUtf8(lua_tostring(m_L, index)) + QLatin1Char('"');
        // A nil shows as "nil" and a table as "table", so a returned nil is not mistaken for no
        // result.
        default: return QLatin1String(lua_typename(m_L, lua_type(m_L, index)));
        }
    }

    // Borrowed: the bridge or the C_TBareState that owns the state must outlive this object's
    // calls.
    lua_State* m_L;
};

// A state with the globals and no package behind it.
class C_TBareState
{
public:
    // The state is made here without any bridge, so globals that need a current package can be
    // called while there is none.
    C_TBareState() : m_L(luaL_newstate())
    {
        luaL_openlibs(m_L);
        RegisterScriptGlobals(m_L);
    }
    ~C_TBareState() { lua_close(m_L); }
    // Each object closes its state in the destructor, so a copy would close the same state twice.
    C_TBareState(const C_TBareState&) = delete;
    C_TBareState& operator=(const C_TBareState&) = delete;
    QString Call(const QString& call) const { return C_TChunks(m_L).Call(call); }

private:
    lua_State* m_L;
};

// Gives null as soon as the manager, the current package or its bridge is absent. C_TChunks then
// answers "no state", and a test fails on a comparison instead of crashing.
lua_State* RunningPackageState()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package && package->GetScriptBridge() ? package->GetScriptBridge()->GetLuaState() : nullptr;
}

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Keeps the order of the lines and matches case. Tests compare the whole returned list, so a
// message logged twice fails as surely as one that is absent.
QStringList LinesContaining(const QStringList& lines, const QString& part)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.contains(part)) found << line;
    return found;
}
}  // namespace

TEST(FilterMeetingCode, KeepsCodeCharactersLowersCapitalsAndEmptiesAtAnyOtherCharacter)
{
    // One character outside the accepted set empties the whole code, wherever it stands; it is not
    // merely left out. So "a b" gives "" and not "ab", and an accented letter counts as outside
    // the set.
    const struct
    {
        const char* code;
        const char* filtered;
    } cases[] = {
        {"room-1.a_b", "room-1.a_b"},
        {"a b", ""},
        {"café", ""},
        {"a/b", ""},
        {"", ""},
        {"ABC", "abc"},
        {"m2", "m2"},
        {"abc?", ""},  // the last character decides too
        {"é", ""},
        {"Zz-9", "zz-9"},
    };
    for (const auto& c : cases) {
        const QString filtered = C_TLUABridge::FilterMeetingCode(QString::fromUtf8(c.code));
        EXPECT_EQ(filtered, QString::fromUtf8(c.filtered)) << c.code;
        // A second pass, as the meeting creation makes, changes nothing.
        EXPECT_EQ(C_TLUABridge::FilterMeetingCode(filtered), filtered) << c.code;
    }
    // A NUL inside is another character.
    EXPECT_EQ(C_TLUABridge::FilterMeetingCode(QString::fromUtf8("ab\0cd", 5)), QString());
}

// ---- against the fake back end -----------------------------------------------------------

class SessionGlobals : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        // An ASSERT in the base SetUp leaves only that function. Without this check the steps
        // below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // The bundle has to be installed before Load, which starts the "Main" package; only after
        // that is there a Lua state for m_chunks to take.
        TestSupport::InstallTestScriptBundle();
        ASSERT_TRUE(I_TPackageManager::Get()->Load(QStringLiteral("Main")));
        m_chunks = C_TChunks(RunningPackageState());
        m_main->GetRoom()->SetRoomId(kRoomId);
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        // Guests are stored as text and reach scripts as a number. c1 and c2 share the key "pk"
        // and m1 has its own, so a list asked for "pk" must hold exactly the two.
        ASSERT_TRUE(m_peer.SetWorld({{"meetings", QJsonArray{QJsonObject{{"id", "m1"}, {"code", "m1"}, {"package_key", "pk-m1"}, {"guests", "3"}},
                                                             QJsonObject{{"id", "c1"}, {"code", "c1"}, {"package_key", "pk"}},
                                                             QJsonObject{{"id", "c2"}, {"code", "c2"}, {"package_key", "pk"}}}}}));
        // Window calls and log lines from loading the package are dropped here, so each test sees
        // only what its own calls cause.
        m_gui.m_calls.clear();
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override
    {
        // SetUp can fail before the peer has a control port, and then there is nothing to release.
        // Otherwise answers still held by a stall are let go before the base fixture takes the
        // client down.
        if (m_peer.ControlPort()) m_peer.Release();
        C_TBackEndClientFixture::TearDown();
    }

    QString Call(const QString& call) const { return m_chunks.Call(call); }

    // The path (without the query) of the last request the peer recorded.
    QString LastPath()
    {
        // Cutting at the first "?" leaves the bare path for comparison. An empty record gives an
        // empty string, so a request that was not made fails the comparison.
        const QList<QJsonObject> record = m_peer.Record();
        return record.isEmpty() ? QString() : record.last().value("path").toString().section(QLatin1Char('?'), 0, 0);
    }

    // Taken once in SetUp and not refreshed when the package changes. The test that stops the
    // package therefore calls through a C_TBareState.
    C_TChunks m_chunks;
};

TEST_F(SessionGlobals, SavedMeetingsSendTheirMessageToTheWindowAndNothingWithoutOne)
{
    // Each row gives a call and the one message it must cause. A name that is no text is sent as
    // an empty text, and 0/0 as 0. Numbers keep their low 32 bits: 2^40 is a multiple of 2^32, so
    // 2^40 + 7 arrives as 7. TLoadCustomMeeting ignores whatever it is given.
    const struct
    {
        const char* call;
        qint32 code;
        qint64 value;
        const char* text;
    } cases[] = {
        {"TLoadMeeting(4)", TGuiMessage::CORE_LOAD_MEETING, 4, ""},
        {"TRenameMeeting(4, 'x')", TGuiMessage::CORE_RENAME_MEETING, 4, "x"},
        {"TDeleteMeeting(4)", TGuiMessage::CORE_DELETE_MEETING, 4, ""},
        {"TLoadCustomMeeting()", TGuiMessage::CORE_LOAD_CUSTOM_MEETING, 0, ""},
        {"TLoadCustomMeeting(9, 'y')", TGuiMessage::CORE_LOAD_CUSTOM_MEETING, 0, ""},
        {"TRenameMeeting(-1, 5)", TGuiMessage::CORE_RENAME_MEETING, -1, ""},  // a number is no text
        {"TLoadMeeting(0/0)", TGuiMessage::CORE_LOAD_MEETING, 0, ""},
        {"TDeleteMeeting(2^40 + 7)", TGuiMessage::CORE_DELETE_MEETING, 7, ""},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the size of 1 below proves that this very call sent one message
        // and no more.
        m_gui.m_calls.clear();
        EXPECT_EQ(Call(QLatin1String(c.call)), QString()) << c.call;
        ASSERT_EQ(m_gui.m_calls.size(), 1) << c.call;
        EXPECT_EQ(m_gui.m_calls[0].operation, "MessageFromCore") << c.call;
        EXPECT_EQ(m_gui.m_calls[0].code, c.code) << c.call;
        EXPECT_EQ(m_gui.m_calls[0].value, c.value) << c.call;
        EXPECT_EQ(m_gui.m_calls[0].text, QLatin1String(c.text)) << c.call;
    }
    // None of the rows logs a script error, neither the number given as a name nor the surplus
    // arguments of TLoadCustomMeeting.
    EXPECT_TRUE(LinesContaining(TestLogLines::TakeLevelAndText(), "<SCRIPT>").isEmpty());

    // The count error names the function without parentheses.
    EXPECT_EQ(Call("TLoadMeeting(1, 2)"), QString());
    // A wrong argument count does not raise in Lua: the call above gives an empty result, not
    // "error: ...". The fault shows only in the log, with the chunk name, the line and the
    // arguments that were passed.
    EXPECT_EQ(LinesContaining(TestLogLines::TakeLevelAndText(), "<SCRIPT>"),
              QStringList{"ERROR <SCRIPT> SYSTEM > TLoadMeeting > bad argument list size"
                          "\r\n callstack:\r\n file=session line=1 : 1, 2"});

    // With no window attached the same calls must neither raise nor give a result, and the
    // recorder must stay empty.
    m_main->DetachGUI(&m_gui);
    m_gui.m_calls.clear();
    for (const auto& c : cases) EXPECT_EQ(Call(QLatin1String(c.call)), QString()) << c.call;
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
}

TEST_F(SessionGlobals, TheAccountGlobalsFollowTheTokenAndReachTheBackEnd)
{
    EXPECT_EQ(Call("TIsLogged()"), "true");
    // An empty token is what logged out means to the script; the token set again below is the one
    // the mail request must carry.
    m_be->SetAuthToken(QString());
    EXPECT_EQ(Call("TIsLogged()"), "false");
    m_be->SetAuthToken(QStringLiteral("tok-1"));
    EXPECT_EQ(Call("TIsLogged(1, 2)"), "true");

    // The reset does not wait for the answer: 0 while the peer holds it.
    ASSERT_TRUE(m_peer.Script("users/password", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    EXPECT_EQ(Call("TResetPassword('a@b.test')"), "0");
    // The call returns without waiting, so the request may reach the peer later; the test has to
    // wait for it before reading the record.
    const QList<QJsonObject> resets = m_peer.WaitForRequests("users/password", 1);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets[0].value("method").toString(), "POST");
    const QJsonObject reset = resets[0].value("json").toObject();
    EXPECT_EQ(reset.value("user").toObject(), (QJsonObject{{"email", "a@b.test"}}));
    EXPECT_TRUE(reset.contains("locale")) << QJsonDocument(reset).toJson().toStdString();
    ASSERT_TRUE(m_peer.Release());

    EXPECT_EQ(Call("TSendEmail('d@b.test', 'invite', 'm')"), "0");
    // No waiting here, unlike for the reset: TSendEmail returns only once it has the answer, so
    // its request is already recorded.
    const QList<QJsonObject> mails = m_peer.Requests("sendemail/", "POST");
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails[0].value("json").toObject();
    EXPECT_EQ(mail.value("auth_token").toString(), "tok-1");
    EXPECT_EQ(mail.value("dest").toString(), "d@b.test");
    EXPECT_EQ(mail.value("emailType").toString(), "invite");
    EXPECT_EQ(mail.value("message").toString(), "m");

    // The back end's refusal is the result, never an error in the script.
    ASSERT_TRUE(m_peer.Script("sendemail/", C_TBackendPeer::Steps({QJsonObject{{"status", 500}, {"text", "x"}}})));
    // The script gets the client's own code 666, not the HTTP status 500.
    EXPECT_EQ(Call("TSendEmail('d@b.test', 'invite', 'm')"), "666");
}

TEST_F(SessionGlobals, MeetingInfoFiltersTheCodeAndAFailureGivesAnEmptyKeyAndNoGuests)
{
    // The three results are the package key, the number of guests and the error code, where 0
    // means success.
    EXPECT_EQ(Call("TGetMeetingInfo('m1')"), "\"pk-m1\", 3, 0");
    EXPECT_EQ(LastPath(), "/api/meetings/m1/prepare");
    EXPECT_EQ(Call("TGetMeetingInfo('M1')"), "\"pk-m1\", 3, 0");
    // The filter empties the code; the request goes all the same, and the 404 is 202.
    EXPECT_EQ(Call("TGetMeetingInfo('a b')"), "\"\", 0, 202");
    // The double slash is the place of the emptied code, which shows that the request was sent
    // without one.
    EXPECT_EQ(LastPath(), "/api/meetings//prepare");
    // Nothing of the meeting before stays after a failure.
    EXPECT_EQ(Call("TGetMeetingInfo('m1')"), "\"pk-m1\", 3, 0");
    EXPECT_EQ(Call("TGetMeetingInfo(12)"), "\"\", 0, 202");
}

TEST_F(SessionGlobals, CreatingAMeetingFiltersItsCodeAndLeavesTheRoomIdInTheClipboard)
{
    // A marker text: if it is still there after the refused calls, they did not touch the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // An empty code and one that the filter empties end alike: the room id is still the first
    // result, 201 the second, and no request is sent.
    EXPECT_EQ(Call("TCreateMeeting('pk', '', 0, 60, 't')"), "\"2a\", 201");
    EXPECT_EQ(Call("TCreateMeeting('pk', 'a b', 0, 60, 't')"), "\"2a\", 201");
    EXPECT_TRUE(m_peer.Requests("meetings", "POST").isEmpty());
    EXPECT_EQ(ClipboardText(), "before");

    // The capital is lowered before sending, as the code "m2" in the request shows, and the
    // surplus texts do no harm.
    EXPECT_EQ(Call("TCreateMeeting('pk', 'M2', 0, 60, 't', 'more', 'texts')"), "\"2a\", 0");
    const QList<QJsonObject> created = m_peer.Requests("meetings", "POST");
    ASSERT_EQ(created.size(), 1);
    const QJsonObject body = created[0].value("json").toObject();
    const QJsonObject meeting = body.value("meeting").toObject();
    EXPECT_EQ(body.value("auth_token").toString(), "tok-1");
    EXPECT_EQ(meeting.value("code").toString(), "m2");
    EXPECT_EQ(meeting.value("package_key").toString(), "pk");
    // Duration and privacy travel as JSON texts, "60" and "true". Reading them as a number or a
    // boolean here would not match.
    EXPECT_EQ(meeting.value("duration").toString(), "60");
    EXPECT_EQ(meeting.value("is_private").toString(), "true");
    // Start 0 is now, on the client's clock.
    EXPECT_EQ(meeting.value("start_on").toString(),
              QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toString("yyyy.MM.dd hh:mm:ss"));
    // The clipboard receives the room id, not the meeting code "m2".
    EXPECT_EQ(ClipboardText(), "2a");
    ASSERT_FALSE(m_be->GetCreatedMeetings().isEmpty());

    // A start in seconds since 1970.
    EXPECT_EQ(Call("TCreateMeeting('pk', 'm3', 1800000000, 30, 't')"), "\"2a\", 0");
    // The POST for m2 is still in the record, so the last entry is the one for m3.
    EXPECT_EQ(m_peer.Requests("meetings", "POST").last().value("json").toObject().value("meeting").toObject().value("start_on").toString(),
              QDateTime::fromSecsSinceEpoch(1800000000).toString("yyyy.MM.dd hh:mm:ss"));

    // A refusal gives its code, and the clipboard keeps what it held.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // The script is bound to POST, so only the creation of a meeting is refused.
    ASSERT_TRUE(m_peer.Script("meetings", C_TBackendPeer::Steps({QJsonObject{{"status", 500}, {"text", "no"}}}), "POST"));
    const QString refused = Call("TCreateMeeting('pk', 'm4', 0, 60, 't')");
    // The room id comes first even on a refusal. The test leaves the exact code open and asks only
    // that it is not 0.
    EXPECT_TRUE(refused.startsWith("\"2a\", ")) << refused.toStdString();
    EXPECT_NE(refused, "\"2a\", 0");
    EXPECT_EQ(ClipboardText(), "kept");
}

TEST_F(SessionGlobals, CreatingAMeetingWithoutACurrentPackageLogsAndGivesNothing)
{
    // Stopping the package takes away the current package that TCreateMeeting asks for; the log is
    // emptied afterwards so that lines from the stop do not count.
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    ASSERT_EQ(I_TPackageManager::Get()->GetCurrentPackage(), nullptr);
    TestLogLines::TakeLevelAndText();
    C_TBareState bare;
    EXPECT_EQ(bare.Call("TCreateMeeting('pk', 'm2', 0, 60, 't')"), QString());
    EXPECT_EQ(LinesContaining(TestLogLines::TakeLevelAndText(), "TCreateMeeting"),
              QStringList{"ERROR TCreateMeeting() > no current package"});
    EXPECT_TRUE(m_peer.Requests("meetings", "POST").isEmpty());
    // Without a package the application info is one empty text, whereas TCreateMeeting above gives
    // no result at all.
    EXPECT_EQ(bare.Call("TGetAppInfo()"), "\"\"");
}

TEST_F(SessionGlobals, ActiveMeetingsPublicRoomsAndThePrivateRoom)
{
    EXPECT_EQ(Call("TGetActiveMeetings('pk')"), "\"c1\", \"c2\"");
    // An unknown package key gives no results, which is neither a nil nor an empty text.
    EXPECT_EQ(Call("TGetActiveMeetings('none')"), QString());

    // Unplugged before any answer: no request, and no text yet.
    m_main->SetUnpluggedMode(true);
    EXPECT_EQ(Call("TGetPublicRooms()"), "\"\"");
    EXPECT_TRUE(m_peer.Requests("rooms/publics").isEmpty());
    m_main->SetUnpluggedMode(false);

    const QJsonArray publics{QJsonObject{{"name", "Public A"}, {"id", "7"}}, QJsonObject{{"name", "Public B"}, {"id", "8"}}};
    ASSERT_TRUE(m_peer.SetWorld({{"publics", publics}}));
    const QString text = Call("TGetPublicRooms()");
    ASSERT_TRUE(text.startsWith('"') && text.endsWith('"')) << text.toStdString();
    // Takes off the two quote characters that Render put around the text, which leaves the JSON
    // itself.
    const QString json = text.mid(1).chopped(1);
    EXPECT_EQ(json, m_be->GetDomainText());
    EXPECT_TRUE(json.contains('\n'));  // the library's formatted print
    // Comparing the parsed arrays checks the content whatever the line breaks and indentation of
    // the printed text.
    EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).array(), publics);
    EXPECT_EQ(m_peer.Requests("rooms/publics").size(), 1);

    // Unplugged again, but now with an earlier answer: the same text comes back from what the
    // client holds, and the request count stays at 1.
    m_main->SetUnpluggedMode(true);
    EXPECT_EQ(Call("TGetPublicRooms()"), text);
    EXPECT_EQ(m_peer.Requests("rooms/publics").size(), 1);
    m_main->SetUnpluggedMode(false);

    const QString code = Call("TCreateMyPrivateRoom('P1')");
    ASSERT_EQ(m_be->GetCreatedMeetings().size(), 1);
    EXPECT_FALSE(m_be->GetCreatedMeetings()[0].m_meetingCode.isEmpty());
    EXPECT_EQ(code, '"' + m_be->GetCreatedMeetings()[0].m_meetingCode + '"');
    // The name differs only in case, so it finds the room already made: the same code returns and
    // no second meeting is posted.
    EXPECT_EQ(Call("TCreateMyPrivateRoom('p1')"), code);
    EXPECT_EQ(m_peer.Requests("meetings", "POST").size(), 1);
}

TEST_F(SessionGlobals, InMainTheFactsAndTheFilesAreMains)
{
    // Must exist before the call: it records the address that TOpenFile hands to the desktop,
    // where the test can read it.
    C_TDesktopRecorder desktop;
    EXPECT_EQ(Call("TGetAppInfo()"), "\"Main Protocole 5.2\"");
    EXPECT_EQ(Call("TGetOS()"), "\"WIN\"");
    EXPECT_EQ(Call("THasUpgradeFailed()"), "false");
    EXPECT_EQ(Call("TOpenFile('doc/a.pdf')"), QString());
    ASSERT_EQ(desktop.m_urls.size(), 1);
    // Folder and relative path are joined without a separator, so the resource path has to end in
    // one.
    EXPECT_EQ(desktop.m_urls[0], QUrl::fromLocalFile(C_TPathManager::GetInstance()->GetPackageResourcePath(QStringLiteral("Main")) +
                                                     QStringLiteral("doc/a.pdf")));
    EXPECT_EQ(C_TPathManager::GetInstance()->GetPackageResourcePath(QStringLiteral("Main")),
              C_TPathManager::GetInstance()->GetMainPackageFolder());
}

// What the back end answers wrongly reaches the script as the client's code and empty results.
TEST_F(SessionGlobals, BadBackEndAnswersGiveEmptyResultsAndTheLastGoodTexts)
{
    ASSERT_FALSE(Call("TGetPublicRooms()").isEmpty());
    // Quoted as Render would quote it, so it can be compared directly with the result of a later
    // call.
    const QString goodRooms = '"' + m_be->GetDomainText() + '"';
    ASSERT_NE(goodRooms, "\"\"");
    ASSERT_EQ(Call("TGetActiveMeetings('pk')"), "\"c1\", \"c2\"");

    // A 200 with an unusable body gives code 0, yet both key and guests are emptied even if one of
    // them was good: guests "2" without a key reads 0, and the key "pk" with guests "x" reads "".
    // A dropped connection gives 666. Meeting lists become empty, while the public rooms keep
    // their last good text.
    const struct
    {
        const char* name;
        const char* endpoint;
        QJsonObject step;
        const char* call;
        QString expected;
    } cases[] = {
        {"prepare without a package key", "meetings/*/prepare",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"meeting", QJsonObject{{"guests", "2"}}}}}},
         "TGetMeetingInfo('m1')", "\"\", 0, 0"},
        {"guests that are no number", "meetings/*/prepare",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"meeting", QJsonObject{{"package_key", "pk"}, {"guests", "x"}}}}}},
         "TGetMeetingInfo('m1')", "\"\", 0, 0"},
        {"prepare dropped", "meetings/*/prepare", QJsonObject{{"drop", true}, {"repeat", 5}}, "TGetMeetingInfo('m1')",
         "\"\", 0, 666"},
        {"a list that is no array", "meetings/list",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"meetings", QJsonObject{{"code", "c1"}}}}}},
         "TGetActiveMeetings('pk')", ""},
        {"a list dropped", "meetings/list", QJsonObject{{"drop", true}, {"repeat", 5}}, "TGetActiveMeetings('pk')", ""},
        {"public rooms that are no array", "rooms/publics",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"name", "x"}}}}, "TGetPublicRooms()", goodRooms},
        {"public rooms dropped", "rooms/publics", QJsonObject{{"drop", true}, {"repeat", 5}}, "TGetPublicRooms()", goodRooms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good answer first, so that an empty result is the bad answer's.
        ASSERT_EQ(Call("TGetMeetingInfo('m1')"), "\"pk-m1\", 3, 0");
        ASSERT_TRUE(m_peer.Script(c.endpoint, C_TBackendPeer::Steps({c.step})));
        EXPECT_EQ(Call(QLatin1String(c.call)), c.expected);
        ASSERT_TRUE(m_peer.Reset());
        // A dropped connection has the network checked again; the next case starts on a good one.
        if (C_TNetworkManager* network = m_main->GetNetworkManager()) network->ResetOK();
        // The peer was just reset, and the check at the top of the next round needs m1 again, so
        // the meetings are set anew for each case.
        ASSERT_TRUE(m_peer.SetWorld({{"meetings", QJsonArray{QJsonObject{{"id", "m1"}, {"code", "m1"}, {"package_key", "pk-m1"}, {"guests", "3"}},
                                                             QJsonObject{{"id", "c1"}, {"code", "c1"}, {"package_key", "pk"}},
                                                             QJsonObject{{"id", "c2"}, {"code", "c2"}, {"package_key", "pk"}}}}}));
    }

    // A client that no longer sends keeps its last list: the script sees none of it.
    ASSERT_EQ(Call("TGetActiveMeetings('pk')"), "\"c1\", \"c2\"");
    // Once stopped, the client reports 666 for calls that return a code, and the meeting list
    // gives no results although one was read just before.
    m_be->Stop();
    EXPECT_EQ(Call("TGetActiveMeetings('pk')"), QString());
    EXPECT_EQ(Call("TGetMeetingInfo('m1')"), "\"\", 0, 666");
    EXPECT_EQ(Call("TSendEmail('d@b.test', 'invite', 'm')"), "666");
}

// A request that never answers ends with the client's own code once the client cancels it.
TEST_F(SessionGlobals, AStalledRequestEndsWithTheClientsCodeAndEmptyResults)
{
    ASSERT_EQ(Call("TGetMeetingInfo('m1')"), "\"pk-m1\", 3, 0");
    ASSERT_TRUE(m_peer.Script("meetings/*/prepare", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    QTimer poll;
    // The call below blocks this test, so the cancelling must come from a timer that fires while
    // the call waits. It acts only when the peer really holds one request, since cancelling
    // earlier would test something else. Stopping the timer first keeps RetireHttp from running
    // again at the next tick.
    QObject::connect(&poll, &QTimer::timeout, [this, &poll] {
        if (m_peer.Stalled() != 1) return;
        poll.stop();
        m_be->RetireHttp();
    });
    poll.start(20);
    const QString result = Call("TGetMeetingInfo('m1')");
    // Only the shape is fixed: an empty key, no guests and some code other than 0.
    EXPECT_TRUE(result.startsWith("\"\", 0, ")) << result.toStdString();
    EXPECT_NE(result, "\"\", 0, 0");
}

// ---- web pages, package files and application facts --------------------------------------

class SessionWebGlobals : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        // Lines logged while the base fixture was set up are thrown away, so the tests can compare
        // whole lists of lines.
        TakeBridgeLog();
    }
    void TearDown() override
    {
        // Only a holder that the test itself created is destroyed; one that already existed
        // belongs to someone else.
        if (m_ownDataHolder) C_TDataHolder::Destroy();
        C_TLuaBridgeTest::TearDown();
    }
    // A bridge whose state has the globals; no package is current.
    void InitBare() { ASSERT_TRUE(InitWith("function TInitLocal() end")); }
    // The state is asked for at each call because the bridge gets its script only in InitBare,
    // inside the test body.
    QString Call(const QString& call) const { return C_TChunks(m_bridge->GetLuaState()).Call(call); }

    // A member, so it is in place for the whole test and catches every address the calls hand
    // over.
    C_TDesktopRecorder m_desktop;
    bool m_ownDataHolder = false;
};

TEST_F(SessionWebGlobals, OnlyHttpMailtoAndWwwTextsAreOpened)
{
    InitBare();
    const struct
    {
        const char* url;
        const char* opened;  // null: nothing opened
    } cases[] = {
        {"https://x.test/a", "https://x.test/a"},
        {"http://x.test", "http://x.test"},
        {"mailto:a@b.test", "mailto:a@b.test"},
        {"www.x.test", "www.x.test"},
        {"HTTP://x.test", nullptr},
        {"ftp://x.test", nullptr},
        {"", nullptr},
        {"file:///etc/passwd", nullptr},
        {" http://x.test", nullptr},
    };
    for (const auto& c : cases) {
        m_desktop.m_urls.clear();
        EXPECT_EQ(Call(QStringLiteral("TOpenUrl('%1')").arg(QLatin1String(c.url))), QString()) << c.url;
        if (!c.opened) {
            EXPECT_TRUE(m_desktop.m_urls.isEmpty()) << c.url;
            continue;
        }
        ASSERT_EQ(m_desktop.m_urls.size(), 1) << c.url;
        // Parsed in tolerant mode, so that both sides are compared as addresses and not as raw
        // text.
        EXPECT_EQ(m_desktop.m_urls[0], QUrl(QLatin1String(c.opened), QUrl::TolerantMode)) << c.url;
    }
    m_desktop.m_urls.clear();
    EXPECT_EQ(Call("TOpenUrl(5)"), QString());
    EXPECT_TRUE(m_desktop.m_urls.isEmpty());

    EXPECT_EQ(Call("TCheckUrl('')"), "false");
    EXPECT_EQ(Call("TCheckUrl('http://x.test')"), "true");
    EXPECT_EQ(Call("TCheckUrl(7)"), "false");
    EXPECT_EQ(Call("TCheckUrl('http://[x')"), "false");
    // The web view has nothing to drive.
    EXPECT_EQ(Call("TSetWebViewUrl('http://x.test')"), QString());
    EXPECT_EQ(Call("TShowWebView(true)"), QString());
    EXPECT_TRUE(m_desktop.m_urls.isEmpty());
}

TEST_F(SessionWebGlobals, AFileOpensUnderThePackagesResourcesAndNeverOutsideThem)
{
    InitBare();
    // Two dots in a row anywhere refuse the path, even in "a..b", which does not climb out of any
    // folder. The log line quotes the path as the script gave it.
    const struct
    {
        const char* path;
        bool refused;
    } refusals[] = {{"../x", true}, {"doc/../../x", true}, {"a..b", true}, {"..", true}};
    for (const auto& c : refusals) {
        EXPECT_EQ(Call(QStringLiteral("TOpenFile('%1')").arg(QLatin1String(c.path))), QString());
        EXPECT_EQ(LinesContaining(TakeBridgeLog(), "TOpenFile"),
                  QStringList{QStringLiteral("ERROR TOpenFile forbiden outside package path :") + QLatin1String(c.path)});
    }
    // No text, a number or a NUL name no file.
    for (const char* call : {"TOpenFile('')", "TOpenFile(3)", "TOpenFile('doc\\0a.pdf')"}) {
        EXPECT_EQ(Call(QLatin1String(call)), QString()) << call;
        EXPECT_EQ(LinesContaining(TakeBridgeLog(), "TOpenFile"), QStringList{"WARNING TOpenFile() > invalid path"}) << call;
    }
    EXPECT_TRUE(m_desktop.m_urls.isEmpty());

    // Without a package the root is the "Main" folder.
    EXPECT_EQ(Call("TOpenFile('doc/a.pdf')"), QString());
    ASSERT_EQ(m_desktop.m_urls.size(), 1);
    EXPECT_EQ(m_desktop.m_urls[0],
              QUrl::fromLocalFile(C_TPathManager::GetInstance()->GetMainPackageFolder() + QStringLiteral("doc/a.pdf")));
    // An absolute path stays under the root too.
    EXPECT_EQ(Call("TOpenFile('/etc/passwd')"), QString());
    ASSERT_EQ(m_desktop.m_urls.size(), 2);
    // The folder ends in a slash and the path starts with one. cleanPath folds the two together on
    // both sides, so the comparison does not hang on the doubled slash.
    EXPECT_EQ(QDir::cleanPath(m_desktop.m_urls[1].toLocalFile()),
              QDir::cleanPath(C_TPathManager::GetInstance()->GetMainPackageFolder() + QStringLiteral("/etc/passwd")));
}

TEST_F(SessionWebGlobals, ApplicationFacts)
{
    InitBare();
    EXPECT_EQ(Call("TGetAppInfo()"), "\"\"");
    EXPECT_EQ(Call("TGetOS()"), "\"WIN\"");
    EXPECT_EQ(Call("THasUpgradeFailed(1)"), "false");
    EXPECT_EQ(Call("TGetLastMessages()"), QString());

    // Frames counted under the test clock: 29 in 900 ms read 32.2 per second.
    if (!C_TDataHolder::GetInstance()) {
        C_TDataHolder::Create();
        m_ownDataHolder = true;
    }
    C_TDataHolder* data = C_TDataHolder::GetInstance();
    // A long enough gap makes the next frame open a new span, so that frames counted earlier
    // cannot enter the rate.
    m_clock->Advance(2000);
    data->AddFrame();  // a new span starts here
    m_clock->Advance(900);
    // The frame that opened the span is not counted: 29 / 0.9 s = 32.22, where 30 frames would
    // give 33.33.
    for (int i = 0; i < 29; ++i) data->AddFrame();
    ASSERT_NEAR(data->GetFrameRate(), 32.22, 0.01);
    // The rate is rounded up, not to the nearest: 32.22 shows as 33, while the exact 30.0 further
    // down stays 30.
    EXPECT_EQ(Call("TGetRendererInfo()"), "\"FPS=33\"");
    // This brings the span to 1100 ms, so the next frame opens another one. The 30 frames at 1000
    // ms after it then give exactly 30 / 1.0 s.
    m_clock->Advance(200);
    data->AddFrame();
    m_clock->Advance(1000);
    for (int i = 0; i < 30; ++i) data->AddFrame();
    ASSERT_DOUBLE_EQ(data->GetFrameRate(), 30.0);
    EXPECT_EQ(Call("TGetRendererInfo()"), "\"FPS=30\"");
}

// ---- against the room-server peer ---------------------------------------------------------

class SessionRoomGlobals : public C_TRoomServerFixture
{
protected:
    // The order is fixed: the peer must run before the client connects, and the channels must be
    // connected before they authenticate. It ends only when all are in the table and the first
    // description is over. The result is a bool, so that the caller can stop its test with
    // ASSERT_TRUE.
    bool Join()
    {
        if (!StartPeer()) return false;
        if (!m_servers->ConnectAll(false)) return false;
        if (!m_servers->Authenticate(QStringLiteral("token-of-a"))) return false;
        return Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); });
    }
    // Looks the running package up anew at each call, so it works both before and after joining.
    QString Call(const QString& call) const { return C_TChunks(RunningPackageState()).Call(call); }
};

TEST_F(SessionRoomGlobals, TableChatGoesToTheCurrentZoneOnlyWhileTheLogicalChannelExists)
{
    // Before any connection: nothing to send on, and nothing raised.
    EXPECT_EQ(Call("TTSendMessage('early', 0)"), QString());
    ASSERT_TRUE(Join());
    EXPECT_EQ(Call("TTSendMessage('h\u00e9llo', 0)"), QString());
    EXPECT_EQ(Call("TTSendMessage(12, 0)"), QString());  // a number is no text: an empty line
    // Sending does not wait for the peer, so the test ticks until both frames have arrived. The
    // exact count afterwards also shows that "early" was not kept and sent later.
    ASSERT_TRUE(Tick([&] { return m_peer.Frames(100, 0).size() >= 2; }));
    const QList<QJsonObject> frames = m_peer.Frames(100, 0);
    ASSERT_EQ(frames.size(), 2);
    const QJsonObject fields = frames[0].value("fields").toObject();
    EXPECT_EQ(fields.value("m_messageID").toInt(), 1);
    EXPECT_EQ(fields.value("zone").toInt(), int(C_TRoom::GetCurrentZone()));
    EXPECT_EQ(C_TRoom::GetCurrentZone(), 1);
    // The peer records the payload as hexadecimal digits. Decoded, it is the UTF-8 form of the
    // text, in which the accented letter takes the two bytes c3 a9.
    EXPECT_EQ(QByteArray::fromHex(fields.value("data").toString().toLatin1()), QByteArray("h\xc3\xa9llo"));
    EXPECT_EQ(QByteArray::fromHex(frames[1].value("fields").toObject().value("data").toString().toLatin1()), QByteArray());
    EXPECT_EQ(m_peer.Frames(100).size(), 2);
    EXPECT_EQ(Call("TGetLastMessages()"), QString());
}

TEST_F(SessionRoomGlobals, DisconnectClosesEveryChannel)
{
    ASSERT_TRUE(Join());
    EXPECT_EQ(Call("TDisconnect()"), QString());
    // The closing is seen by the peer with a delay, so each channel's event is waited for; the
    // channel number is printed if one does not come.
    for (int c : kChannels) EXPECT_TRUE(m_peer.WaitForEvent("close", c)) << c;
    // Again, with nothing left to close.
    EXPECT_EQ(Call("TDisconnect(1)"), QString());
}
