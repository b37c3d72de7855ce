// The debugging and profiling globals as a running package's scripts call them: debug mode
// and the watched item, the log lines and dumps, the developer tools' signals (shown or
// hidden), usage figures through the fake back end, the unplugged mode, and leaving a
// running table, also from the script's own session-error entry.
#include "../manager/c_tcontrollertest.h"
#include "../network/c_tbackendclientfixture.h"
#include "c_tcalltracerecorder.h"
#include "tbackendlog.h"
#include "c_tdevtools.h"
#include "c_tdevtoolsprobe.h"
#include "c_titemglobalsworld.h"
#include "c_tluabridge.h"
#include "c_trecordingadmingui.h"
#include "c_troomprobe.h"
#include "c_ttestanswers.h"
#include "i_tpackagemanager.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "tguimessagecodes.h"
#include "tscriptglobals.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <lua.hpp>

#include <cmath>
#include <limits>

namespace DebugGlobalsTest {
// Ann's user id. The item test acquires with this same id, so the room can turn the owner into her
// name.
constexpr quint64 kAnn = 0x77;

// What the developer tools were sent, one "signal(arguments)" text per emission.
class C_TDevToolsSpy
{
public:
    // The lambdas capture this and are connected without a context object, so Qt does not drop
    // them when the spy goes. The spy has to stay alive for as long as the tools may emit.
    explicit C_TDevToolsSpy(C_TDevTools* tools)
    {
        QObject::connect(tools, &C_TDevTools::updateDebug, [this](const QString& group, const QString& key, const QString& value) {
            m_sent << QStringLiteral("updateDebug(%1|%2|%3)").arg(group, key, value);
        });
        QObject::connect(tools, &C_TDevTools::updateProfiler, [this](const QString& name, quint32 calls, quint32 time) {
            m_sent << QStringLiteral("updateProfiler(%1|%2|%3)").arg(name).arg(calls).arg(time);
        });
        QObject::connect(tools, &C_TDevTools::addStack, [this](const QString& name) { m_sent << QStringLiteral("addStack(%1)").arg(name); });
        QObject::connect(tools, &C_TDevTools::closeStack, [this](quint32 time) { m_sent << QStringLiteral("closeStack(%1)").arg(time); });
    }
    // Hands over the texts gathered so far and empties the list, so an expectation sees just what
    // was emitted since the previous Take(). An empty list means that nothing was sent.
    QStringList Take()
    {
        const QStringList sent = m_sent;
        m_sent.clear();
        return sent;
    }

private:
    QStringList m_sent;
};
}  // namespace DebugGlobalsTest

using namespace DebugGlobalsTest;

// The item world with a main window, a recording GUI and a spy on the developer tools. The debug
// mode and the watched item are statics of C_TLUABridge, so a test can set and read them without
// going through a script.
class ScriptDebugGlobals : public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so without this
        // check the lines below would go on with a world that is half built.
        if (HasFatalFailure()) return;
        // The window is set up before the tools are asked for, and the assertion on the next line
        // makes sure that they exist before the spy connects to them.
        m_main->SetupMainWindow(&m_window);
        ASSERT_NE(m_main->GetDevTools(), nullptr);
        m_spy = std::make_unique<C_TDevToolsSpy>(m_main->GetDevTools());
        m_main->AttachGUI(&m_gui, nullptr, false);
        // The trace and the log are emptied last, so what the set-up itself wrote does not count
        // in a test.
        TestSupport::TraceClear();
        Log();
    }
    void TearDown() override
    {
        // m_gui belongs to the fixture while the controller holds a pointer to it, so the pointer
        // is taken back before the base class tears its world down.
        m_main->AttachGUI(nullptr, nullptr, false);
        C_TItemGlobalsWorld::TearDown();
    }

    // Sets the shown state through the probe, without a real window having to open. The assertion
    // leaves this helper alone, not the test that called it.
    static void ShowDevTools(bool shown)
    {
        C_TDevTools* tools = C_TMain::Get() ? C_TMain::Get()->GetDevTools() : nullptr;
        ASSERT_NE(tools, nullptr);
        C_TDevToolsProbe::SetShown(*tools, shown);
    }

    // Ann, a user of the room in slot 1.
    void AnnInTheRoom()
    {
        C_TRoom* room = C_TRoomProbe::Room();
        ASSERT_NE(room, nullptr);
        S_TSessionDescription session;
        session.max_user = kMaxUsers;
        session.nb_user = 2;
        session.m_occupiedSlots = {0, 1};
        C_TRoomProbe::SkipRoomInfo(*room);
        room->OnSessionDescription(&session);
        S_TNewUserDescription ann;
        ann.m_user_ids = kAnn;
        ann.name = QStringLiteral("ann");
        ann.slot = 1;
        room->OnNewUser(&ann);
        ASSERT_NE(room->FindUser(kAnn), nullptr);
    }

    QMainWindow m_window;
    C_TRecordingAdminGUI m_gui;
    std::unique_ptr<C_TDevToolsSpy> m_spy;
};

// Follows the two statics through one sequence of calls, so the order of the blocks matters: the
// later ones rely on the mode still being on and on the item left by the block before.
TEST_F(ScriptDebugGlobals, DebugModeWritesTheCallLinesAndANumberOnlyChoosesTheWatchedItem)
{
    ASSERT_EQ(Call("TSetDebugMode(true)"), QString());
    EXPECT_TRUE(C_TLUABridge::s_scriptDebugMode);
    // Throws away the lines written so far, so the comparison below sees those of TLog() alone.
    Log();
    ASSERT_EQ(Call("TLog('x')"), QString());
    // With the mode on, a call gives two lines: first the call with its arguments, then the effect
    // of the call.
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("SCRIPT CALL to TLog() : ") + Stack(QStringLiteral("x")), QStringLiteral("SCRIPT x")}));

    // A number, or a text that reads as one, chooses the item and leaves the mode alone;
    // anything else changes nothing.
    const struct
    {
        const char* argument;
        // The item expected after the call. Fractions are cut off, so 12.9 gives 12, and -12.9
        // gives -12, which is 4294967284 as an unsigned 32-bit number. For 2^32 + 7 the low 32
        // bits remain, which is 7. NaN, infinity and 2^70 give 0.
        quint32 item;
    } numbers[] = {
        {"12.9", 12}, {"'12'", 12}, {"-12.9", quint32(-12)}, {"0/0", 0}, {"math.huge", 0}, {"2^70", 0}, {"2^32 + 7", 7},
    };
    for (const auto& c : numbers) {
        // 99 is the result of none of the cases, so an expected 0 proves that the call wrote the
        // item and did not just leave it.
        C_TLUABridge::s_debugItemId = 99;
        ASSERT_EQ(Call(QStringLiteral("TSetDebugMode(%1)").arg(QLatin1String(c.argument))), QString()) << c.argument;
        EXPECT_EQ(C_TLUABridge::s_debugItemId, c.item) << c.argument;
        EXPECT_TRUE(C_TLUABridge::s_scriptDebugMode) << c.argument;
    }
    for (const char* other : {"nil", "'x'", "{}", "print"}) {
        ASSERT_EQ(Call(QStringLiteral("TSetDebugMode(%1)").arg(QLatin1String(other))), QString()) << other;
        // The 7 comes from the last case of the loop above, 2^32 + 7. Adding a case after that one
        // changes what is expected here.
        EXPECT_EQ(C_TLUABridge::s_debugItemId, 7u) << other;
        EXPECT_TRUE(C_TLUABridge::s_scriptDebugMode) << other;
    }
    // Both survive the package's state: the next package starts with them.
    ASSERT_EQ(Call("TSetDebugMode(12)"), QString());
    ASSERT_TRUE(I_TPackageManager::Get()->Load(QStringLiteral("Main")));
    // The package just loaded has a Lua state of its own. The fixture's pointer has to be fetched
    // again, or the next Call() would run in the state of the package that was replaced.
    m_L = I_TPackageManager::Get()->GetCurrentPackage()->GetScriptBridge()->GetLuaState();
    EXPECT_TRUE(C_TLUABridge::s_scriptDebugMode);
    EXPECT_EQ(C_TLUABridge::s_debugItemId, 12u);

    // A truth value switches the mode and forgets the item; the call line is the one of the
    // mode before the call.
    Log();
    ASSERT_EQ(Call("TSetDebugMode(false)"), QString());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("SCRIPT CALL to TSetDebugMode() : ") + Stack(QStringLiteral("false"))});
    EXPECT_FALSE(C_TLUABridge::s_scriptDebugMode);
    EXPECT_EQ(C_TLUABridge::s_debugItemId, 0u);
    ASSERT_EQ(Call("TLog('y')"), QString());
    // The call line is gone and the message itself stays: the mode governs the tracing of calls,
    // not TLog().
    EXPECT_EQ(Log(), QStringList{QStringLiteral("SCRIPT y")});
}

TEST_F(ScriptDebugGlobals, LogBreakAndBreakPointWriteTheirLines)
{
    // A number given to TLog() is not taken as text, so 42 logs an empty message, while a zero
    // byte inside a text is kept. TBreakPoint() writes for 1, 2 and 5 and is silent for 0, 6 and
    // NaN; 5.9 counts as 5 and 2^32 + 1 as 1. TBreak() writes its text and then the arguments, so
    // TBreak(7) has no text of its own but still shows the 7.
    const struct
    {
        const char* call;
        // What Log() has to return after the call; an empty list stands for a call that writes
        // nothing.
        QStringList lines;
    } cases[] = {
        {"TLog(42)", {QStringLiteral("SCRIPT ")}},
        {"TLog('h\\0i')", {QStringLiteral("SCRIPT h") + QChar(0) + QStringLiteral("i")}},
        {"TLog('\\xff\\xfe')", {QStringLiteral("SCRIPT ") + QString::fromUtf8("\xff\xfe")}},
        {"TBreakPoint(2)", {QStringLiteral("LOG1 TBreakPoint 2 ")}},
        {"TBreakPoint(5.9, 'x')", {QStringLiteral("LOG1 TBreakPoint 5 ")}},
        {"TBreakPoint(0)", {}},
        {"TBreakPoint(6)", {}},
        {"TBreakPoint(0/0)", {}},
        {"TBreakPoint(2^32 + 1)", {QStringLiteral("LOG1 TBreakPoint 1 ")}},
        {"TBreak('a', 1)", {QStringLiteral("LOG1 a") + Stack(QStringLiteral("a, 1"))}},
        {"TBreak()", {QStringLiteral("LOG1 ") + Stack(QString())}},
        {"TBreak(7)", {QStringLiteral("LOG1 ") + Stack(QStringLiteral("7"))}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(QLatin1String(c.call)), QString()) << c.call;
        EXPECT_EQ(Log(), c.lines) << c.call;
    }
    // A megabyte is one message.
    ASSERT_EQ(Call("TLog(string.rep('m', 1048576))"), QString());
    const QStringList lines = Log();
    ASSERT_EQ(lines.size(), 1);
    // The 7 extra characters are the prefix "SCRIPT ", which makes 1048583 in all; a message that
    // was cut or split would fail here or at the size check above.
    EXPECT_EQ(lines[0].size(), 1048576 + 7);
}

// Compares what the script call logs with what the managers' own Dump() gives for the same ids, so
// the test is about how arguments are read and passed on, not about the layout of a dump.
TEST_F(ScriptDebugGlobals, DumpWritesTheManagersDumpAsOneMessageAndReturnsTrue)
{
    Make(5, C_TItem::TypeLayer, 0, QStringLiteral("Dumped"));
    // Two properties with different values, so the dump of property 3, the dump of property 4 and
    // the dump of the whole item are three different texts.
    Longs(Item(5), 3, {4, 5});
    Longs(Item(5), 4, {6});
    // Builds the expected message from the item manager. An id of 0 stands for all items and a
    // property of 0 for all properties.
    const auto itemDump = [this](quint32 id, quint16 property) {
        QString text;
        m_manager->Dump(id, property, text);
        return QStringLiteral("SCRIPT ") + text;
    };
    const auto resourceDump = [this](quint32 id) {
        QString text;
        m_resources->Dump(id, text);
        return QStringLiteral("SCRIPT ") + text;
    };
    C_TLUABridge::s_scriptDebugMode = true;  // no dump writes a call line
    Log();
    const struct
    {
        const char* call;
        // The full expected text, made while this table is built. Nothing in the loop below may
        // change an item or a resource, or the texts would no longer match.
        QString message;
        // Spelled out by hand because message comes from the same Dump() as the result; this part
        // pins down which dump was chosen. TItem ignores its third argument, so (5, 3) still dumps
        // the whole of item 5. A property keeps its low 16 bits, so 65536 + 4 is property 4, and
        // NaN as an id reads as 0, which means all items.
        const char* start;
    } cases[] = {
        {"TDump('TItem')", itemDump(0, 0), "SCRIPT DUMP All items, all properties"},
        {"TDump('TItem', 5, 3)", itemDump(5, 0), "SCRIPT DUMP item ID=5, all properties"},
        {"TDump('TProperty', 5, 3)", itemDump(5, 3), "SCRIPT DUMP item ID=5, property=3"},
        {"TDump('TProperty', 5, 65536 + 4)", itemDump(5, 4), "SCRIPT DUMP item ID=5, property=4"},
        {"TDump('TResources')", resourceDump(0), "SCRIPT DUMP TResources All"},
        {"TDump('TItem', 999)", itemDump(999, 0), "SCRIPT DUMP item ID=999, all properties"},
        {"TDump('TItem', 0/0)", itemDump(0, 0), "SCRIPT DUMP All items, all properties"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(QLatin1String(c.call)), QStringLiteral("true")) << c.call;
        const QStringList lines = Log();
        // The size is asserted before lines[0] is read, because indexing an empty list would abort
        // the program and not just fail the test.
        ASSERT_EQ(lines.size(), 1) << c.call;
        EXPECT_EQ(lines[0], c.message) << c.call;
        EXPECT_TRUE(lines[0].startsWith(QLatin1String(c.start))) << c.call;
    }
    // A missing item is no script error: the call still returns true, and it is the text of the
    // dump that tells of the missing item.
    ASSERT_EQ(Call("TDump('TItem', 999)"), QStringLiteral("true"));
    const QStringList missing = Log();
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains(QStringLiteral("Item doesn't exists, item_id=999") + QString(91, QLatin1Char('*'))))
        << missing[0].right(120).toStdString();

    // One to three arguments are accepted, so none and four are refused. The type must be a text,
    // which makes the number 5 count as empty, and its case matters: "titem" is unknown. In these
    // cases the call gives no value back, and the error line carries the arguments.
    const struct
    {
        const char* call;
        const char* error;
        const char* values;
    } errors[] = {
        {"TDump('')", "TDump() > dump type empty", ""},
        {"TDump(5)", "TDump() > dump type empty", "5"},
        {"TDump('X')", "TDump() > dump type unknow", "X"},
        {"TDump('titem', 5)", "TDump() > dump type unknow", "titem, 5"},
        {"TDump()", "TDump() > bad argument list size", ""},
        {"TDump('TItem', 1, 2, 3)", "TDump() > bad argument list size", "TItem, 1, 2, 3"},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(Call(QLatin1String(e.call)), QString()) << e.call;
        EXPECT_EQ(Log(), QStringList{ScriptError(QLatin1String(e.error), QLatin1String(e.values))}) << e.call;
    }
}

// The item is described by its id, its owner and its zone. The first part walks one shared item
// through three owner states, the second tries ids at the edges of the ranges, and the last looks
// at arguments that are refused.
TEST_F(ScriptDebugGlobals, DebugItemDescribesTheItemToTheWatcherWhileTheToolsAreShown)
{
    AnnInTheRoom();
    ShowDevTools(true);
    // The scripts below write this id as 3355443, so the two have to stay equal.
    C_TItem* item = Make(kFirstShared, C_TItem::TypeLayer);
    ASSERT_TRUE(item->SetZone(2));
    Log();
    EXPECT_EQ(Call("TSetDebugItem(3355443, 'g', 'k')"), QString());
    EXPECT_EQ(m_spy->Take(), QStringList{"updateDebug(g|k|Item G-3355443 No owner zone 2)"});

    ASSERT_TRUE(item->TryAcquire(kAnn));
    EXPECT_EQ(Call("TSetDebugItem(3355443, 'g', 'k')"), QString());
    EXPECT_EQ(m_spy->Take(), QStringList{"updateDebug(g|k|Item G-3355443 Own by ann zone 2)"});

    // The item is given back first, so that another user can acquire it.
    item->Release();
    ASSERT_TRUE(item->TryAcquire(0x99));  // nobody of the room
    EXPECT_EQ(Call("TSetDebugItem(3355443, 5, {})"), QString());
    // The owner's id is unknown to the room, so the place of the owner stays empty and two spaces
    // follow each other. The 5 and the table are not texts and arrive as an empty group and an
    // empty key.
    EXPECT_EQ(m_spy->Take(), QStringList{"updateDebug(||Item G-3355443  zone 2)"});

    // The shared range and the referencer are "G-", the rest "L-".
    const struct
    {
        // The ids lie on both sides of the edges: 1023 is "L-" and 1024 "G-", 3355442 is "L-" and
        // 3355443, used above, "G-", and 406008602 is still "G-" while 406008603 is "L-" again.
        quint32 id;
        const char* kind;
    } ranges[] = {{1024, "G-"}, {406008602, "G-"}, {3355442, "L-"}, {406008603, "L-"}, {1023, "L-"}};
    for (const auto& r : ranges) {
        // The zone is read from the new item and not assumed, since it is part of the expected
        // text.
        const int zone = Make(r.id, C_TItem::TypeLayer)->GetZone();
        Log();
        EXPECT_EQ(Call(QStringLiteral("TSetDebugItem(%1, 'g', 'k')").arg(r.id)), QString());
        EXPECT_EQ(m_spy->Take(), QStringList{QStringLiteral("updateDebug(g|k|Item %1%2 No owner zone %3)").arg(QLatin1String(r.kind)).arg(r.id).arg(zone)});
        EXPECT_TRUE(Log().isEmpty()) << r.id;
    }

    // -1 is silent; 0 and missing items give the item lookup's lines.
    C_TLUABridge::s_scriptDebugMode = true;
    EXPECT_EQ(Call("TSetDebugItem(-1, 'g', 'k')"), QString());
    // The mode is switched on for this call so that there is something to see: the call line
    // proves that the global was reached, and no error line follows it.
    EXPECT_EQ(Log(), QStringList{QStringLiteral("SCRIPT CALL to TSetDebugItem() : ") + Stack(QStringLiteral("-1, g, k"))});
    C_TLUABridge::s_scriptDebugMode = false;
    EXPECT_EQ(Call("TSetDebugItem(0, 'g', 'k')"), QString());
    EXPECT_EQ(Log(), QStringList{ScriptError(QStringLiteral("TSetDebugItem() > item ID  = 0 "), QStringLiteral("0, g, k"))});
    EXPECT_EQ(Call("TSetDebugItem(77777, 'g', 'k')"), QString());
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TSetDebugItem() > item NULL "), QStringLiteral("77777, g, k"))});
    EXPECT_EQ(Call("TSetDebugItem(3355443, 'g')"), QString());
    EXPECT_EQ(Log(), QStringList{ScriptError(QStringLiteral("TSetDebugItem() > bad argument list size"), StackNumber(3355443) + QStringLiteral(", g"))});
    EXPECT_EQ(Call("TSetDebug('a', 'b', 'c')"), QString());
    EXPECT_EQ(Call("TSetDebug('a', 'b')"), QString());
    // Two calls were made but one signal came: TSetDebug() wants exactly three arguments, and the
    // call with two ends in the error line checked next.
    EXPECT_EQ(m_spy->Take(), QStringList{"updateDebug(a|b|c)"});
    EXPECT_EQ(Log(), QStringList{ScriptError(QStringLiteral("TSetDebug() > bad argument list size"), QStringLiteral("a, b"))});
}

// The calls include a missing item id and wrong argument counts, which are errors while the tools
// are shown. Here they leave no line at all, not even the call line of the debug mode, so
// visibility is tested before the arguments are looked at.
TEST_F(ScriptDebugGlobals, TheWatcherGlobalsDoNothingAtAllWhileTheToolsAreHidden)
{
    Make(kFirstShared, C_TItem::TypeLayer);
    C_TLUABridge::s_scriptDebugMode = true;
    Log();
    // The first round takes the tools as SetUp() left them, the second hides them explicitly; both
    // must behave alike.
    for (bool armed : {false, true}) {
        if (armed) ShowDevTools(false);
        TestSupport::TraceClear();
        for (const char* call : {"TSetDebugItem(3355443, 'g', 'k')", "TSetDebugItem(0, 'g', 'k')", "TSetDebugItem(3355443)",
                                 "TSetDebugItem()", "TSetDebug('a', 'b', 'c')", "TSetDebug('a')"}) {
            EXPECT_EQ(Call(QLatin1String(call)), QString()) << call;
            EXPECT_TRUE(Log().isEmpty()) << call;
        }
        EXPECT_TRUE(m_spy->Take().isEmpty());
        // Six calls in the list and six questions about visibility, so a call asks exactly once.
        // The trace is cleared at the start of a round, which keeps the rounds from adding up.
        EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TDevTools::isVisible")), 6);
    }
}

TEST_F(ScriptDebugGlobals, ProfilerGlobalsEmitTheirSignalsWithTheirNumbersRead)
{
    const struct
    {
        const char* call;
        const char* sent;  // null: nothing
    } cases[] = {
        {"TAddProfilerInfo('f', 3, 40)", "updateProfiler(f|3|40)"},
        {"TAddProfilerInfo(7, '3', 40.9)", "updateProfiler(|3|40)"},
        {"TAddProfilerInfo('f', -1, 0/0)", "updateProfiler(f|4294967295|0)"},
        {"TAddProfilerInfo('f', 2^53, math.huge)", "updateProfiler(f|0|0)"},
        {"TAddProfilerInfo('f', 3)", nullptr},
        {"TAddProfilerStack(5)", "addStack()"},
        {"TAddProfilerStack('s')", "addStack(s)"},
        {"TAddProfilerStack()", "addStack()"},
        {"TCloseProfilerStack('12')", "closeStack(12)"},
        {"TCloseProfilerStack()", "closeStack(0)"},
        {"TCloseProfilerStack({}, 5)", "closeStack(0)"},
        {"TCloseProfilerStack(-0.5)", "closeStack(0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(QLatin1String(c.call)), QString()) << c.call;
        EXPECT_EQ(m_spy->Take(), c.sent ? QStringList{QLatin1String(c.sent)} : QStringList{}) << c.call;
    }
    // Of all the cases, the information call with two arguments is the single one to log an error.
    // The two stack globals accept a missing argument and use an empty name or 0.
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TAddProfilerInfo() > bad argument list size"), QStringLiteral("f, 3"))});
    // The profiler is fed whether the window is shown or not.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TDevTools::isVisible")), 0);
}

TEST_F(ScriptDebugGlobals, UnpluggedFollowsTheController)
{
    EXPECT_EQ(Call("TIsUnplugged()"), QStringLiteral("false"));
    m_main->SetUnpluggedMode(true);
    // Surplus arguments are ignored: the answer comes from the controller's mode alone.
    EXPECT_EQ(Call("TIsUnplugged(1, 2)"), QStringLiteral("true"));
    m_main->SetUnpluggedMode(false);
    EXPECT_EQ(Call("TIsUnplugged()"), QStringLiteral("false"));
}

// ---- leaving the table

class ScriptExitGlobal : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        Start();
        // Back-end requests answer at once and nothing is sent.
        m_main->SetUnpluggedMode(true);
        m_main->LoadMainPackage();
        // The table counts as running after the package is loaded and both the room and the
        // session are ready; the assertion below guards that, because without a running table
        // there would be nothing for TExit() to end.
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        ASSERT_TRUE(m_main->IsTableRunning());
        m_package = I_TPackageManager::Get()->GetCurrentPackage();
        ASSERT_NE(m_package, nullptr);
        m_L = m_package->GetScriptBridge()->GetLuaState();
        ASSERT_NE(m_L, nullptr);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }

    // Runs a chunk and returns the Lua error, or an empty string on success. The message is copied
    // before the stack is reset, since the pointer from lua_tostring() is good only while the
    // value stays on the stack.
    QString Run(const char* code)
    {
        const int top = lua_gettop(m_L);
        QString error;
        if (luaL_loadstring(m_L, code) != LUA_OK || lua_pcall(m_L, 0, 0, 0) != LUA_OK) error = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_settop(m_L, top);
        return error;
    }
    // Returns the value of an expression as Lua's tostring() writes it, or the word "error" if it
    // does not compile or fails.
    QString Eval(const char* expression)
    {
        const int top = lua_gettop(m_L);
        const QByteArray code = QByteArray("return tostring(") + expression + ")";
        QString out = QStringLiteral("error");
        if (luaL_loadstring(m_L, code.constData()) == LUA_OK && lua_pcall(m_L, 0, 1, 0) == LUA_OK) out = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_settop(m_L, top);
        return out;
    }
    // The table-end messages the window received, "code(value,text)".
    QStringList EndMessages() const
    {
        QStringList out;
        for (const auto& call : m_gui.m_calls)
            if (call.operation == QLatin1String("MessageFromCore") &&
                (call.code == TGuiMessage::CORE_TABLE_ENDED || call.code == TGuiMessage::CORE_QUIT_TABLE))
                out << QStringLiteral("%1(%2,%3)").arg(call.code).arg(call.value).arg(call.text);
        return out;
    }

    C_TPackage* m_package = nullptr;
    lua_State* m_L = nullptr;
};

TEST_F(ScriptExitGlobal, ExitEndsTheRunningTableAsTheUserLeavingItAndLeavesThePackageRunning)
{
    // TSessionError() notes its codes in a global table of the script, which can be read after the
    // exit because the package's state lives on. The two arguments of TExit() have no effect.
    ASSERT_EQ(Run("errors = {}; function TSessionError(code) errors[#errors + 1] = code end; TExit('ignored', 5)"), QString());
    EXPECT_EQ(Eval("table.concat(errors, ',')"), QStringLiteral("101"));
    EXPECT_TRUE(TakeLog().contains(QStringLiteral("LOG1 C_TMain::EndTable() > endTable : SelfQuit ask true")));
    // Two messages in this order: code 21 with value 1, then code 20 with value 0, both without
    // text.
    EXPECT_EQ(EndMessages(), (QStringList{"21(1,)", "20(0,)"}));
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_EQ(I_TPackageManager::Get()->GetCurrentPackage(), m_package);
    EXPECT_EQ(Count("C_TProcotolServerManager::DestroySession"), 0);
    EXPECT_EQ(Count("C_TMain::EndTable(true)"), 1);
}

// The handler calls TExit() while the outer exit is still running it. One code, one pair of
// messages and one EndTable() show that the inner call did nothing beyond its warning; without the
// guard the two would keep calling each other.
TEST_F(ScriptExitGlobal, AnExitFromTheSessionErrorOfAnExitIsIgnored)
{
    ASSERT_EQ(Run("errors = {}; function TSessionError(code) errors[#errors + 1] = code; TExit() end; TExit()"), QString());
    EXPECT_EQ(Eval("table.concat(errors, ',')"), QStringLiteral("101"));
    EXPECT_EQ(EndMessages(), (QStringList{"21(1,)", "20(0,)"}));
    EXPECT_EQ(Count("C_TMain::EndTable(true)"), 1);
    const QStringList log = TakeLog();
    EXPECT_EQ(log.filter(QStringLiteral("TExit()")), QStringList{QStringLiteral("WARNING TExit() > ignored while the table is ending")});

    // The guard lasts only as long as the exit: the next one ends the table again.
    m_gui.m_calls.clear();
    // The handler of the first Run() is still defined, so this exit nests another one too. One
    // more 101 is added and not two, which shows that the guard works again after having been
    // released.
    ASSERT_EQ(Run("TExit()"), QString());
    EXPECT_EQ(Eval("table.concat(errors, ',')"), QStringLiteral("101,101"));
    EXPECT_EQ(EndMessages(), (QStringList{"21(1,)", "20(0,)"}));
}

// ---- usage figures

class ScriptUsageGlobal : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        m_L = luaL_newstate();
        RegisterScriptGlobals(m_L);
    }
    void TearDown() override
    {
        // The state is closed while the back-end fixture still stands.
        lua_close(m_L);
        C_TBackEndClientFixture::TearDown();
    }
    QString Run(const char* code)
    {
        QString error;
        if (luaL_loadstring(m_L, code) != LUA_OK || lua_pcall(m_L, 0, 0, 0) != LUA_OK) error = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_settop(m_L, 0);
        return error;
    }
    lua_State* m_L = nullptr;
};

TEST_F(ScriptUsageGlobal, UsageSendsOneScriptEntryWhenTheUsersSettingsAllowLogs)
{
    // Not allowed: nothing leaves.
    m_be->ApplyBEConf(QStringLiteral(R"({"log_info":0})"), false);
    ASSERT_EQ(Run("TUsage('Hand', 'down')"), QString());
    // Allowed again: one entry, "SCRIPT_" and the name, with the value.
    m_be->ApplyBEConf(QStringLiteral(R"({"log_info":1})"), false);
    // Three calls but one entry: a name without a value and a call with three arguments send
    // nothing.
    ASSERT_EQ(Run("TUsage('Hand', 'up'); TUsage('Hand'); TUsage(1, 2, 3)"), QString());
    const QList<QJsonObject> posts = m_peer.WaitForRequests("logs", 1);
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject log = posts[0].value("json").toObject().value("log").toObject();
    EXPECT_EQ(log.value("key").toString(), QStringLiteral("SCRIPT_Hand"));
    EXPECT_EQ(log.value("value").toString(), QStringLiteral("up"));
    // The refused "down" is in the recorded texts although it was not posted: the setting holds
    // back the sending, not the recording.
    EXPECT_EQ(TestSupport::BackEndLogTexts(), (QStringList{"SCRIPT_Hand=down", "SCRIPT_Hand=up"}));
    // Counted again at the end, so a second post that came in after the wait would be noticed.
    EXPECT_EQ(m_peer.Requests("logs").size(), 1);
}
