// Room entries and room lists as a package's scripts use them: the values and their bounds,
// the read-only element that "at" hands out, and the way into a room through the fake back
// end (link, admin page, reload, join).
#include "../network/c_tbackendclientfixture.h"
#include "c_olkroomlist.h"
#include "c_tdeploymentsettings.h"
#include "c_tdesktoprecorder.h"
#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "i_tpackagemanager.h"
#include "slb.h"
#include "tconfoptions.h"
#include "tguimessagecodes.h"
#include "tscriptbundles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <ctime>
#include <lua.hpp>

namespace {
// Walks from the package manager to the current package to its script bridge and gives null as
// soon as one link is absent, so SetUp asserts on the result before it runs a chunk. The pointer
// is borrowed: nothing here closes the state.
lua_State* RunningPackageState()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package && package->GetScriptBridge() ? package->GetScriptBridge()->GetLuaState() : nullptr;
}

// Results of "return <code>" as text: numbers "%.17g", texts quoted, "error: <message after
// the position>" when the chunk raised.
QString RunChunk(lua_State* L, const QString& code)
{
    // The height found on entry marks where this chunk's results begin, at top + 1, and is the
    // height put back at the end.
    const int top = lua_gettop(L);
    const QByteArray chunk = code.toUtf8();
    QString out;
    // Loading and calling share one failure branch because both leave their message on top of the
    // stack, and the call is skipped when the load fails. The "=" in the chunk name makes Lua
    // write positions as "rooms:1:", which the stripping below relies on.
    if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "=rooms") != LUA_OK ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        // An error value that is neither text nor number gives a null pointer here, which fromUtf8
        // turns into an empty text, so the result is then just "error: ".
        QString message = QString::fromUtf8(lua_tostring(L, -1));
        // "rooms:1: " before the kit's text.
        const qsizetype at = message.indexOf(QLatin1String(": "));
        // Cuts the position and nothing else: in "rooms:1: Invalid object" the first ": " is at 7,
        // so the text from 9 on stays. A message without that prefix is kept whole, even if it
        // holds a ": " of its own.
        out = QStringLiteral("error: ") + (message.startsWith(QLatin1String("rooms:")) && at >= 0 ? message.mid(at + 2) : message);
    } else {
        QStringList results;
        // A chunk may return several values, so the results run from just above the old height to
        // the present top, in the order they were returned.
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            // The switch goes by the real type and not by what converts, so the text "7" comes out
            // quoted and the number 7 bare. A test can thus tell an id from a count.
            switch (lua_type(L, i)) {
            case LUA_TBOOLEAN: results << (lua_toboolean(L, i) ? QStringLiteral("true") : QStringLiteral("false")); break;
            // Seventeen significant digits tell any two doubles apart, and a whole number still
            // prints without a decimal point, as in "2".
            case LUA_TNUMBER: results << QString::asprintf("%.17g", lua_tonumber(L, i)); break;
            case LUA_TSTRING: results << QLatin1Char('"') + QString::fromUtf8(lua_tostring(L, i)) + QLatin1Char('"'); break;
            // Values with no text form here, such as nil, tables and objects, are shown by their
            // Lua type name, so a nil result reads as nil without quotes.
            default: results << QLatin1String(lua_typename(L, lua_type(L, i)));
            }
        }
        // A chunk that returns nothing gives an empty text. The tests compare with QString() to
        // say that statements ran without raising.
        out = results.join(QStringLiteral(", "));
    }
    // Done after both branches, because the error message or the results are still on the stack.
    // Without it each chunk would raise the stack and the height checks in the tests would fail.
    lua_settop(L, top);
    return out;
}

// Publishes an entry under a global name, so that later chunks can use it too. The asserts leave
// just this helper; a caller goes on after a failure here.
void SetGlobalCopy(lua_State* L, const char* name, const C_OLKRoomItem& item)
{
    OLK::ClassInfo* info = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_OLKRoomItem>());
    ASSERT_NE(info, nullptr);
    // Callers pass temporaries that die at the end of their statement, so the script value has to
    // be a copy of its own.
    ASSERT_TRUE(info->pushCopy(L, &item));
    // Takes the value off the stack again, so the helper leaves the height as it found it.
    lua_setglobal(L, name);
}

// Fills the id and the name and leaves the rest of the record at its defaults. The option is
// handed over apart from the record, because it is not one of the back end's fields.
C_OLKRoomItem Entry(const QString& id, const QString& name, const QString& option = QString())
{
    s_TRoomInfo info;
    info.m_roomId = id;
    info.m_name = name;
    return C_OLKRoomItem(info, option);
}
}  // namespace

// Gives each test a running "Main" package, its Lua state and the global "seven", a copy of the
// back end's room 7. Traces of the preparation are dropped last, so a test counts its own
// requests, window calls and log lines.
class RoomEntries : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        // The link's local times are Paris times.
        qputenv("TZ", "Europe/Paris");
        // Makes the C library read the changed variable; without it a zone read earlier could stay
        // in force and the UTC times expected from CreateLink would be off.
        tzset();
        C_TBackEndClientFixture::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        TestSupport::InstallTestScriptBundle();
        // The loaded package becomes the current one, and the next line takes its Lua state from
        // there, so the load has to come first.
        ASSERT_TRUE(I_TPackageManager::Get()->Load(QStringLiteral("Main")));
        L = RunningPackageState();
        ASSERT_NE(L, nullptr);
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        s_TRoomInfo seven;
        // The record comes from the back end itself, so the tests compare with what it serves:
        // name "Room 7", one user, one catalog.
        ASSERT_EQ(m_be->RoomInfo(QStringLiteral("7"), seven), 0);
        SetGlobalCopy(L, "seven", C_OLKRoomItem(seven, QString()));
        // Has to come after the record was fetched: tests such as the one for Refresh expect an
        // exact number of requests.
        ASSERT_TRUE(m_peer.Reset());
        m_gui.m_calls.clear();
        // The returned lines are dropped on purpose; taking them empties the log for the test.
        TestSupport::TakeLogLines();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, so the peer is released only if it has a
        // control port, and before the base class takes the rest down.
        if (m_peer.ControlPort()) m_peer.Release();
        C_TBackEndClientFixture::TearDown();
    }

    // Call takes expressions, since it puts "return " in front, and Do takes statements. Where a
    // Call needs statements first, the tests wrap them in a function that is called at once.
    QString Call(const QString& code) const { return RunChunk(L, QStringLiteral("return ") + code); }
    QString Do(const QString& code) const { return RunChunk(L, code); }

    // Read once in SetUp and not refreshed. After a join has replaced the script state it must not
    // be used again.
    lua_State* L = nullptr;
    C_TDesktopRecorder m_desktop;
};

TEST_F(RoomEntries, ANewEntryIsEmptyAndOnlyTheOptionChanges)
{
    // "e" is a global so that the following chunks still find it; a local would end with this
    // chunk.
    ASSERT_EQ(Do("e = OLK.RoomItem()"), QString());
    const char* texts[] = {"GetID", "GetName", "GetDescription", "GetDescription2", "GetDescription3", "GetPosx", "GetPosy",
                           "GetPosz", "GetCity", "GetCountry", "GetLanguage", "GetSessionID", "GetSessionPackage",
                           "GetResFile", "GetOption"};
    // The three position getters are among the texts, so an empty entry answers "" for them and
    // not 0.
    for (const char* getter : texts) EXPECT_EQ(Call(QStringLiteral("e:%1()").arg(QLatin1String(getter))), "\"\"") << getter;
    const char* flags[] = {"GetOpener", "GetActive", "GetEnterer", "GetOwner", "GetAdmin", "GetAnimator", "GetLinkCreator", "NeedPassword"};
    for (const char* getter : flags) EXPECT_EQ(Call(QStringLiteral("e:%1()").arg(QLatin1String(getter))), "false") << getter;
    EXPECT_EQ(Call("e:GetKind(), e:GetSessionUsersCount()"), "0, 0");
    for (const char* getter : {"GetSessionUsers", "GetSessionUsersName", "GetSessionUsersAvatar", "GetCatalogs"})
        EXPECT_EQ(Call(QStringLiteral("OLK.type(e:%1()), e:%1():length()").arg(QLatin1String(getter))), "\"StringList\", 0") << getter;

    // The record is the back end's: its setters take their value and change nothing.
    EXPECT_EQ(Do("seven:SetName('x'); seven:SetID('1'); seven:SetOpener(true); seven:SetSessionUsersCount(9);"
                 "seven:SetCatalogs(OLK.StringList()); seven:SetOwner()"),
              QString());
    // The values are those of the fetched record, although the setters above ran without raising.
    // Lists count from 1 in brackets, so [1] is the first catalog.
    EXPECT_EQ(Call("seven:GetName(), seven:GetID(), seven:GetSessionUsersCount(), seven:GetCatalogs()[1]"),
              "\"Room 7\", \"7\", 1, \"NoluFree\"");
    // The object itself is not counted as an argument: SetEnterer expects none after it, so a
    // single 1 gives "given 1 -> expected 0".
    EXPECT_EQ(Call("seven:SetEnterer(1)"), "error: Error number of arguments (given 1 -> expected 0)");
    // A plain Lua table is not turned into a string list, not even an empty one; the setter wants
    // the list object.
    EXPECT_EQ(Call("seven:SetCatalogs({})"), "error: Can not get a reference of class OLK::TypeID<class C_OLKStringList>::Name");
    // The option is the package's own field: writing the property changes what the getter and the
    // property both give.
    EXPECT_EQ(Do("e.Option = 'o'"), QString());
    EXPECT_EQ(Call("e:GetOption(), e.Option"), "\"o\", \"o\"");
    // The listed users, in the back end's order.
    EXPECT_EQ(Call("seven:GetSessionUsers()[1], seven:GetSessionUsersName()[1]"), "\"1a2b\", \"ann\"");
}

// The getter takes one off the stored count for kind 1 and gives it unchanged for the other kinds
// tried here.
TEST_F(RoomEntries, AKindOneRoomLeavesItsOwnSeatOutOfTheCount)
{
    // Rows hold kind, stored count and expected text. Kind 1 turns 5 into 4 and 0 into -1, so
    // nothing stops at zero. The smallest 32-bit number stays as it is, since one less would not
    // fit.
    const struct
    {
        qint32 kind;
        qint32 count;
        const char* expected;
    } cases[] = {{1, 5, "4"}, {1, 0, "-1"}, {2, 5, "5"}, {0, 0, "0"}, {1, std::numeric_limits<qint32>::min(), "-2147483648"}};
    for (const auto& c : cases) {
        s_TRoomInfo info;
        info.m_kind = c.kind;
        info.m_roomUserCount = c.count;
        SetGlobalCopy(L, "k", C_OLKRoomItem(info, QString()));
        EXPECT_EQ(Call("k:GetSessionUsersCount()"), c.expected) << c.kind << " " << c.count;
    }
}

// Brackets count from 1 and give copies, "at" counts from 0 and gives an element that can be
// passed on but not read. The steps build on each other, so the contents at one point decide the
// later expectations.
TEST_F(RoomEntries, AListKeepsItsBoundsAndAtHandsOutACopyToPassOn)
{
    SetGlobalCopy(L, "a", Entry("1", "one"));
    SetGlobalCopy(L, "b", Entry("2", "two", "opt"));
    ASSERT_EQ(Do("l = OLK.RoomList(); l:append(a); l:append(b); l2 = OLK.RoomList()"), QString());
    EXPECT_EQ(Call("l:length(), l[1]:GetID(), l[2]:GetOption()"), "2, \"1\", \"opt\"");
    // Positions outside the list and a key that is no number give an empty entry instead of nil,
    // so calling a getter on the result does not raise.
    EXPECT_EQ(Call("l[0]:GetID(), l[3]:GetID(), l.x:GetID()"), "\"\", \"\", \"\"");
    // Writing one past the end does not append, and writing to 0 is dropped as well; the length of
    // 2 below shows both.
    EXPECT_EQ(Do("l[3] = a; l[0] = a"), QString());
    EXPECT_EQ(Call("l:length()"), "2");
    // An element read is a copy: changing it leaves the list alone.
    EXPECT_EQ(Do("local c = l[1]; c:SetOption('changed')"), QString());
    // The changed copy had its option set, yet reading the first place again gives the stored
    // entry with its empty option.
    EXPECT_EQ(Call("l[1]:GetOption()"), "\"\"");
    // Replaces the first entry by a copy of "b". From here on both places of "l" hold id 2, which
    // the later steps count on.
    EXPECT_EQ(Do("l[1] = b"), QString());
    EXPECT_EQ(Call("l[1]:GetID(), l[1]:GetOption()"), "\"2\", \"opt\"");

    // "at": only to pass on.
    EXPECT_EQ(Call("l:at(0):GetID()"), "error: Invalid object for this method");
    // Counting from 0, at(1) is the second entry, so the id that arrives in "l2" is 2.
    EXPECT_EQ(Do("l2:append(l:at(1))"), QString());
    EXPECT_EQ(Call("l2:length(), l2[1]:GetID()"), "1, \"2\"");
    EXPECT_EQ(Call("l:at(5):GetID()"), "error: Invalid object for this method");
    // An element from past the end can still be passed on; it arrives as an empty entry, so "l2"
    // grows from 1 to 2.
    EXPECT_EQ(Do("l2:append(l:at(5))"), QString());
    EXPECT_EQ(Call("l2[2]:GetID(), l2:length()"), "\"\", 2");

    // Kept past the list's clearing and collection, it still reads the old entry.
    EXPECT_EQ(Do("local e = l:at(0); l:clear(); collectgarbage(); l3 = OLK.RoomList(); l3:append(e);"
                 "local f = l2:at(0); l2 = nil; collectgarbage(); collectgarbage(); l3:append(f)"),
              QString());
    // The first "2" is the element taken from "l" after its first place was replaced by "b", the
    // second is the first entry of "l2". Both were appended after their list had been cleared or
    // dropped.
    EXPECT_EQ(Call("l3:length(), l3[1]:GetID(), l3[2]:GetID()"), "2, \"2\", \"2\"");

    // Taking from an empty list gives an empty entry.
    EXPECT_EQ(Call("l:takefirst():GetID(), l:takelast():GetName(), l:length(), l:empty()"), "\"\", \"\", 0, true");
    // Taking removes the entry as well as returning it, so the length falls from 2 to 1.
    EXPECT_EQ(Call("l3:takelast():GetID(), l3:length()"), "\"2\", 1");

    // Neither nil, a number nor another list object is converted into an entry, and the refusal
    // has the same text in each case.
    for (const char* wrong : {"l:append(nil)", "l:append(5)", "l:append(OLK.StringList())", "l:append(OLK.RoomList())"})
        EXPECT_EQ(Call(QLatin1String(wrong)), "error: Can not get a reference of class OLK::TypeID<class C_OLKRoomItem>::Name")
            << wrong;
    // RunChunk restores the height and SetGlobalCopy takes off what it pushed, so the stack is
    // empty between chunks, after raised errors too.
    EXPECT_EQ(lua_gettop(L), 0);
}

// CreateLink takes a local begin, a duration in seconds and a comment, asks the back end for a
// link and wraps the answer in an address on the web manager's host.
TEST_F(RoomEntries, CreateLinkSendsUtcTimesAndBuildsTheWebAddress)
{
    const QString link = Call("seven:CreateLink('2024.05.01 14:30', 3600, 'c')");
    const QList<QJsonObject> sent = m_peer.Requests("rooms/linkcreate", "POST");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent[0].value("json").toObject();
    EXPECT_EQ(body.value("room_id").toString(), "7");
    EXPECT_EQ(body.value("comment").toString(), "c");
    // 14:30 in Paris on 1 May is summer time, two hours ahead of UTC, hence 12:30. The end is the
    // begin plus 3600 seconds, hence 13:30.
    EXPECT_EQ(body.value("begin").toString(), "2024-05-01 12:30:00");
    EXPECT_EQ(body.value("end").toString(), "2024-05-01 13:30:00");
    // Begins with a quote because RunChunk quotes texts. The host is read from the settings, so
    // the test follows a changed deployment.
    const QString prefix = QStringLiteral("\"https://") + C_TDeploymentSettings::GetWebManagerHost() + QStringLiteral("/weblink?link=");
    EXPECT_TRUE(link.startsWith(prefix)) << link.toStdString();
    EXPECT_TRUE(link.contains(QLatin1String("https://127.0.0.1/link/"))) << link.toStdString();
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED).isEmpty());

    // Refusals and unusable answers: the empty text and the window's failure box.
    const struct
    {
        // The reply the peer is to give once, and below it the value the failure message must
        // carry: the status itself for a refusal, 666 when the status is 200 but the link is
        // absent or empty.
        QJsonObject step;
        qint64 code;
    } failures[] = {
        {QJsonObject{{"status", 403}, {"json", QJsonObject{}}}, 403},
        {QJsonObject{{"status", 200}, {"json", QJsonObject{}}}, 666},
        {QJsonObject{{"status", 200}, {"json", QJsonObject{{"link", ""}}}}, 666},
    };
    for (const auto& f : failures) {
        // Drops the message of the row before, so that the count of one below belongs to this
        // call.
        m_gui.m_calls.clear();
        ASSERT_TRUE(m_peer.Script("rooms/linkcreate", C_TBackendPeer::Steps({f.step})));
        EXPECT_EQ(Call("seven:CreateLink('2024.05.01 14:30', 3600, 'c')"), "\"\"") << f.code;
        const auto boxes = m_gui.Messages(TGuiMessage::CORE_LINK_FAILED);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(boxes.size(), 1) << f.code;
        EXPECT_EQ(boxes[0].value, f.code);
    }

    // A begin that does not parse asks nothing.
    ASSERT_TRUE(m_peer.Reset());
    // The last failure row left a message behind, which would spoil the check that no box appears.
    m_gui.m_calls.clear();
    // Neither nil nor a table raises an argument error here; both end as a begin that does not
    // parse. The duration 0/0 goes along each time and does not matter, since the begin already
    // stops the call.
    for (const char* begin : {"''", "'2024.13.40 25:61'", "string.rep('x', 2^20)", "nil", "{}"})
        EXPECT_EQ(Call(QStringLiteral("seven:CreateLink(%1, 0/0, 'c')").arg(QLatin1String(begin))), "\"\"") << begin;
    // A bad begin differs from a refused request: the result is the same empty text, but nothing
    // was sent and no failure box is shown.
    EXPECT_TRUE(m_peer.Requests("rooms/linkcreate").isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED).isEmpty());
    // Durations the kit truncates: still one request each, no crash.
    for (const char* seconds : {"0/0", "-1", "2^40"})
        EXPECT_EQ(Call(QStringLiteral("type(seven:CreateLink('2024.05.01 14:30', %1, 'c'))").arg(QLatin1String(seconds))), "\"string\"");
}

// OpenAdmin fetches a temporary token, builds the address from host, token and room id, and hands
// it to the desktop, where a recorder keeps it.
TEST_F(RoomEntries, OpenAdminOpensTheEditPageWithATokenItNeverLogs)
{
    EXPECT_EQ(Call("seven:OpenAdmin()"), "true");
    ASSERT_EQ(m_desktop.m_urls.size(), 1);
    const QString url = m_desktop.m_urls[0].toString();
    const QString start = QStringLiteral("https://") + C_TDeploymentSettings::GetWebManagerHost() + QStringLiteral("/authtokeneditroom/");
    ASSERT_TRUE(url.startsWith(start)) << url.toStdString();
    // Takes what lies between the fixed start and the next slash: "temp-x/7" after the start gives
    // "temp-x".
    const QString token = url.mid(start.size()).section(QLatin1Char('/'), 0, 0);
    EXPECT_TRUE(token.startsWith(QLatin1String("temp-"))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QLatin1String("/7"))) << url.toStdString();
    // The log was emptied in SetUp, so these lines cover the whole call, and the filter keeps
    // those that contain the token.
    EXPECT_TRUE(TestSupport::TakeLogLines().filter(token).isEmpty());

    // A refusal, and a success whose user object carries no token: both must give false and open
    // no page.
    for (const QJsonObject& step : {QJsonObject{{"status", 403}, {"json", QJsonObject{}}},
                                    QJsonObject{{"status", 200}, {"json", QJsonObject{{"user", QJsonObject{}}}}}}) {
        // The address opened by the successful call would otherwise still be in the recorder.
        m_desktop.m_urls.clear();
        ASSERT_TRUE(m_peer.Script("gettemptoken", C_TBackendPeer::Steps({step})));
        EXPECT_EQ(Call("seven:OpenAdmin()"), "false");
        EXPECT_TRUE(m_desktop.m_urls.isEmpty());
    }
    // Unlike CreateLink, a failure here sends nothing to the window; the false result is what the
    // script has to go by.
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
}

// Refresh asks the back end for the entry's id and replaces the record when the answer is usable.
// The option is not part of that record and has to survive.
TEST_F(RoomEntries, RefreshTakesTheBackEndsRecordAndKeepsTheOption)
{
    ASSERT_EQ(Do("seven.Option = 'keep'; seven:Refresh(); seven:Refresh()"), QString());
    const QList<QJsonObject> asked = m_peer.Requests("rooms/get", "POST");
    // Two refreshes in one chunk give two requests, so no answer is reused from the first.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].value("json").toObject().value("id").toString(), "7");
    // The catalog count is still 1 after two refreshes: the list is replaced and not added to.
    EXPECT_EQ(Call("seven:GetName(), seven:GetOption(), seven:GetCatalogs():length()"), "\"Room 7\", \"keep\", 1");

    // Changes the room at the back end. The global "seven" is a copy and shows the new name only
    // after the next Refresh.
    ASSERT_TRUE(m_peer.SetRoomFields(QStringLiteral("7"), {{"name", "Room seven"}}));
    ASSERT_EQ(Do("seven:Refresh()"), QString());
    EXPECT_EQ(Call("seven:GetName(), seven:GetOption(), seven:GetID()"), "\"Room seven\", \"keep\", \"7\"");

    // Failed or unusable answers leave the entry as it was.
    for (const QJsonObject& step : {QJsonObject{{"status", 500}, {"text", "x"}}, QJsonObject{{"status", 200}, {"text", "{not json"}},
                                    QJsonObject{{"status", 404}, {"json", QJsonObject{}}}}) {
        // One prepared answer per round: a server error, a body that is not JSON, and a room not
        // found.
        ASSERT_TRUE(m_peer.Script("rooms/get", C_TBackendPeer::Steps({step})));
        // A failed refresh raises nothing and returns nothing, so a script sees it only by the
        // unchanged values.
        ASSERT_EQ(Do("seven:Refresh()"), QString());
        EXPECT_EQ(Call("seven:GetName(), seven:GetCatalogs()[1]"), "\"Room seven\", \"NoluFree\"");
    }
    // An empty entry asks for the empty id and stays empty.
    EXPECT_EQ(Call("(function() local e = OLK.RoomItem(); e:Refresh(); return e:GetName() end)()"), "\"\"");
}

// Join only leaves room, package, password and start text with the controller and returns true.
// Requests go out later, when ProcessPendingJoins runs, so true does not say that the room was
// entered.
TEST_F(RoomEntries, JoinHandsTheRoomToTheControllerAndTheOptionToTheNextPackage)
{
    EXPECT_EQ(Call("(function() seven.Option = 'arg7'; return seven:Join('P1', 'pw') end)()"), "true");
    EXPECT_EQ(m_main->GetRoomToJoin().m_roomId, "7");
    EXPECT_EQ(m_main->GetRoomToJoinPackage(), "P1");
    EXPECT_EQ(m_main->GetJoinPassword(), "pw");
    // The entry's option becomes the start text for the next package.
    EXPECT_EQ(m_main->GetPackageStartText(), "arg7");

    // Only the last join stays.
    SetGlobalCopy(L, "eight", Entry("8", "Room 8", "arg8"));
    EXPECT_EQ(Call("eight:Join('P2', '')"), "true");
    EXPECT_EQ(m_main->GetRoomToJoin().m_roomId, "8");
    EXPECT_EQ(m_main->GetRoomToJoinPackage(), "P2");
    // The empty password replaces the earlier "pw", so nothing of the join before is carried over.
    EXPECT_EQ(m_main->GetJoinPassword(), "");
    EXPECT_EQ(m_main->GetPackageStartText(), "arg8");

    // A kind-0 room in developer mode with the custom package joins with that package.
    m_main->SetConfOption(TConfOption::DEV_MODE, 1, false);
    m_main->SetConfOption(TConfOption::PACKAGE_CUSTOM, 1, false);
    // The key has to be spelled just like this, capitals included: the join below looks the
    // package name up under it.
    m_main->SetConfString(QStringLiteral("CurrentPackagECustom"), QStringLiteral("MyPkg"), false);
    // No package is given in the call, so the name found afterwards comes from the setting.
    EXPECT_EQ(Call("seven:Join('', '')"), "true");
    EXPECT_EQ(m_main->GetRoomToJoinPackage(), "MyPkg");

    // An empty entry: remembered, but no join starts.
    EXPECT_EQ(Call("OLK.RoomItem():Join('P1', 'pw')"), "true");
    // Join answers true without an id as well, and the empty room replaces the one remembered
    // before.
    EXPECT_TRUE(m_main->GetRoomToJoin().m_roomId.isEmpty());
    TestSupport::TraceClear();
    // The pass finds an empty id, so it makes no connector and sends no join request.
    m_main->ProcessPendingJoins();
    EXPECT_EQ(m_main->GetRoomConnector(), nullptr);
    EXPECT_TRUE(m_peer.Requests("rooms/join").isEmpty());

    // The controller's next pass joins the last entry given: the room's record, then the
    // join with the password. (The join replaces the script state: nothing runs after it.)
    m_main->SetConfOption(TConfOption::DEV_MODE, 0, false);
    EXPECT_EQ(Call("(function() seven.Option = 'arg7'; return seven:Join('P1', 'pw') end)()"), "true");
    // From here on the Lua state may be a new one, so the checks below use the controller and the
    // peer and run no chunk.
    m_main->ProcessPendingJoins();
    QStringList roomRequests;
    for (const QJsonObject& r : m_peer.Record()) {
        const QString endpoint = r.value("endpoint").toString();
        // Keeps the room requests in the order they were made and leaves out others sent in the
        // same pass.
        if (endpoint.startsWith(QLatin1String("rooms/"))) roomRequests << endpoint;
    }
    // Compares the first two only, so room requests that follow the join do not matter.
    EXPECT_EQ(roomRequests.mid(0, 2), (QStringList{"rooms/get", "rooms/join"}));
    const QList<QJsonObject> joins = m_peer.Requests("rooms/join");
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins[0].value("json").toObject().value("password").toString(), "pw");
    EXPECT_EQ(joins[0].value("json").toObject().value("room_id").toString(), "7");
    EXPECT_EQ(m_main->GetPackageStartText(), "arg7") << "the argument stays for the package the join starts";
}

// Every bound member with each odd value in every argument place: the kit's conversion or
// error, or the empty result; the state goes on and its stack holds nothing more.
TEST_F(RoomEntries, OddArgumentsGiveTheKitsAnswerAndNothingBreaks)
{
    // "stale" is an element kept from a list that was cleared afterwards. The count n is written
    // out because the first value is nil, which makes the length operator unreliable; it must be
    // raised along with the values.
    ASSERT_EQ(Do("l = OLK.RoomList(); l:append(seven); stale = l:at(0); l:clear(); collectgarbage();"
                 "ODD = {n = 17, nil, true, 0/0, math.huge, -math.huge, -1, 2^31, 2^53 + 1, 2^63, '\\255\\254',"
                 " 'a\\0b', string.rep('x', 2^20), {}, print, OLK.Color(1, 2, 3, 4), OLK.RoomItem, stale}"),
              QString());
    // Each name may carry its number of arguments after a colon, not counting the object. The
    // number sets how many places the loop below fills.
    const QStringList members = {
        "GetID", "GetName", "GetDescription", "GetDescription2", "GetDescription3", "GetPosx", "GetPosy", "GetPosz",
        "GetCity", "GetCountry", "GetLanguage", "GetOpener", "GetActive", "GetEnterer", "GetOwner", "GetAdmin",
        "GetAnimator", "GetLinkCreator", "GetSessionID", "GetSessionPackage", "GetSessionUsers", "GetSessionUsersName",
        "GetSessionUsersAvatar", "GetSessionUsersCount", "GetCatalogs", "GetResFile", "GetKind", "GetOption", "NeedPassword",
        "SetID:1", "SetName:1", "SetResFile:1", "SetOpener:1", "SetEnterer:0", "SetSessionUsers:1", "SetSessionUsersCount:1",
        "SetCatalogs:1", "SetOption:1", "Join:2", "CreateLink:3", "OpenAdmin", "Refresh"};
    // Puts a password into the settings, so that the log check at the end has something to look
    // for.
    m_main->SetConfString(QStringLiteral("Pswd"), QStringLiteral("Secret12"), false);
    TestSupport::TakeLogLines();
    // Each round uses a new entry, so a setter's effect does not reach the next value. The second
    // pcall puts the odd value where the object belongs, so the methods also meet a wrong self.
    for (const QString& member : members) {
        const QString name = member.section(QLatin1Char(':'), 0, 0);
        // "Join:2" gives 2. A name without a colon has no second part, and the empty text converts
        // to 0.
        const int arity = member.section(QLatin1Char(':'), 1, 1).toInt();
        // Each value in each place, the others a plain text; and on the stale copy.
        const QString chunk = QStringLiteral(
                                  "local hits = 0\n"
                                  "for i = 1, ODD.n do\n"
                                  "  for place = 1, math.max(%2, 1) do\n"
                                  "    local args = {}\n"
                                  "    for k = 1, %2 do args[k] = (k == place) and ODD[i] or '2024.05.01 14:30' end\n"
                                  "    local e = OLK.RoomItem()\n"
                                  "    pcall(e.%1, e, table.unpack(args, 1, %2))\n"
                                  "    pcall(seven.%1, ODD[i], table.unpack(args, 1, %2))\n"
                                  "    hits = hits + 1\n"
                                  "  end\n"
                                  "end\n"
                                  "local ok, message = pcall(stale.%1, stale)\n"
                                  "return hits, tostring(ok)")
                                  .arg(name)
                                  .arg(arity);
        // The count tells that the loops ran to their end, not that the calls succeeded, since
        // pcall keeps errors in. Without arguments there is still one place per value, so 17;
        // CreateLink has three places, so 51. The "false" is the refused call on the stale
        // element.
        EXPECT_EQ(Do(chunk), QStringLiteral("%1, \"false\"").arg(17 * qMax(arity, 1))) << member.toStdString();
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // The list members with the same values.
    for (const char* member : {"at", "append", "takefirst", "takelast", "clear", "length"})
        EXPECT_EQ(Do(QStringLiteral("for i = 1, ODD.n do local l2 = OLK.RoomList(); pcall(l2.%1, l2, ODD[i]); pcall(OLK.RoomList.%1, ODD[i], ODD[i]);"
                                    " l2[ODD[i] or 1] = seven; local _ = l2[ODD[i] or 1] end return 'ok'")
                         .arg(QLatin1String(member))),
                  "\"ok\"")
            << member;
    // The log was last emptied before the first loop, so this covers the entry's members and the
    // list's.
    EXPECT_TRUE(TestSupport::TakeLogLines().filter(QStringLiteral("Secret12")).isEmpty());
}

// The kit's seeded fuzz over History, RoomItem and RoomList, against the fake back end: only
// the kit's error texts, the stack as high as found, and no stored password in the log.
TEST_F(RoomEntries, TheSeededFuzzRaisesOnlyTheKitsTexts)
{
    // The scripts are read from the source tree the environment variable names. If it is unset,
    // the path begins at "/tests" and the open checks below stop the test.
    QFile errors(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/kit_errors.lua"));
    QFile fuzz(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/classes_fuzz.lua"));
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fuzz.open(QIODevice::ReadOnly));
    // Both scripts run as chunks of their own in the package's state, so what they define must be
    // global: the fuzz is then called by name from another chunk.
    ASSERT_EQ(Do(QString::fromUtf8(errors.readAll())), QString());
    ASSERT_EQ(Do(QString::fromUtf8(fuzz.readAll())), QString());
    m_main->SetConfString(QStringLiteral("Pswd"), QStringLiteral("Secret12"), false);
    TestSupport::TakeLogLines();
    // Each class has a function that makes its objects. The entry is read out of a list, so it is
    // a copy and the fuzz does not change "seven" itself. The two results become globals for the
    // checks below.
    ASSERT_EQ(Do("unexpected, calls = classesFuzz({"
                 " History = function() return OLK.History() end,"
                 " RoomItem = function() local l = OLK.RoomList(); l:append(seven); return l[1] end,"
                 " RoomList = function() local l = OLK.RoomList(); l:append(seven); l:append(OLK.RoomItem()); return l end,"
                 "}, nil, 20261228, 12)"),
              QString());
    EXPECT_EQ(Call("unexpected"), "\"\"");
    // Guards against a run that did next to nothing. A text that is no whole number converts to 0,
    // so an error fails here too.
    EXPECT_GT(Call("calls").toInt(), 500);
    EXPECT_TRUE(TestSupport::TakeLogLines().filter(QStringLiteral("Secret12")).isEmpty());
    EXPECT_EQ(lua_gettop(L), 0);
}
