// A script host against faults and hostile input: entry points without a state, guarded
// globals and modules whose lookups raise, long argument lists in function names, scripts
// that misbehave, and a fixed-seed fuzz of function names.
#include "c_tluabridgetest.h"

#include <QRandomGenerator>

namespace {
// Every entry point once, with the failure value it must answer on a bridge without state.
void ExpectFailureValues(C_TLUABridge& bridge)
{
    EXPECT_FALSE(bridge.InitGlobal(true));
    EXPECT_FALSE(bridge.InitGlobalRes(true));
    bridge.Start();
    // Export, TryToQuit and IsTableOpen answer true without a state. The other entries that return
    // a bool answer false, and the three that create or deploy documents answer 0.
    EXPECT_TRUE(bridge.Export());
    EXPECT_TRUE(bridge.TryToQuit(1));
    bridge.CancelQuit();
    EXPECT_FALSE(bridge.FrameUpdate());
    bridge.SessionError(105);
    EXPECT_FALSE(bridge.CallFunction(QStringLiteral("M.f"), nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(bridge.CallPropertyEvent(QStringLiteral("M.f"), 5));
    EXPECT_FALSE(bridge.CallPropertyEvent(QStringLiteral("M.f"), 0));
    EXPECT_EQ(bridge.CreateATxtDoc(QStringLiteral("a"), QStringLiteral("b")), 0);
    EXPECT_EQ(bridge.DeployADocument(QStringLiteral("d"), 1, 2, 3, 4, 5, 6, 7, 8, true), 0);
    EXPECT_EQ(bridge.CreateADocument(QStringLiteral("d"), 1, 2, 3, 4, true, 1, false), 0);
    EXPECT_FALSE(bridge.CheckExcelFile(QStringLiteral("/x.xlsx")));
    EXPECT_FALSE(bridge.AddPageToDocument(1, 2));
    bridge.EndDocument(1);
    EXPECT_FALSE(bridge.PlateformCallBack(QStringLiteral("INACTIVITY"), {2}));
    EXPECT_FALSE(bridge.PlateformCallBack(QStringLiteral("INACTIVITY"), {2}));  // the guard was released
    bridge.ProjectorUpdate(1, 2, true);
    EXPECT_FALSE(bridge.LoadItem(1, 2, QStringLiteral("/f/")));
    bridge.SetSelectedRoom(3);
    EXPECT_TRUE(bridge.IsTableOpen(4));
    // No entry point may open a state as a side effect.
    EXPECT_EQ(bridge.GetLuaState(), nullptr);
}

// The guard on _G is set inside TInitLocal, so Init itself succeeds and only later lookups raise.
// Strict does the same for fields and already exists by then, because the main chunk runs to its
// end before TInitLocal is called. Error level 0 keeps positions out of the messages, so the tests
// can compare whole lines.
const QByteArray kStrictGlobals =
    "function TInitLocal()\n"
    "  setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 0) end})\n"
    "end\n"
    "Strict = setmetatable({}, {__index = function(_, k) error('no field ' .. k, 0) end})\n";
}  // namespace

class BridgeBadInput : public C_TLuaBridgeTest
{
};

TEST_F(BridgeBadInput, WithoutAStateEveryEntryPointAnswersItsFailureValueSilently)
{
    // The repeated calls come before the log is emptied; the silence checked below is that of the
    // single pass over the entry points.
    for (int round = 0; round < 100; ++round) EXPECT_FALSE(m_bridge->FrameUpdate());
    TakeBridgeLog();
    ExpectFailureValues(*m_bridge);
    EXPECT_EQ(TakeBridgeLog(), QStringList());
    // Shut is kept out of the helper because it does log without a state. The unload line ends
    // after its blank, as no script path was ever set.
    EXPECT_FALSE(m_bridge->Shut());  // its banner and unload line still
    EXPECT_EQ(TakeBridgeLog(), (QStringList{QStringLiteral("SIGNIFICANT ***°°°+++--- Lua Shut ---+++°°°***"),
                                            QStringLiteral("SCRIPT SYSTEM > Unload script ")}));
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
}

TEST_F(BridgeBadInput, AfterASuccessfulShutEveryEntryPointAnswersItsFailureValueSilently)
{
    ASSERT_TRUE(InitEntries());
    ASSERT_TRUE(m_bridge->Shut());
    // Drops what the start and Shut logged, so that only the calls after the end are judged.
    TakeBridgeLog();
    ExpectFailureValues(*m_bridge);
    EXPECT_EQ(TakeBridgeLog(), QStringList());
}

TEST_F(BridgeBadInput, LookupsThatRaiseTakeTheFailurePathInsteadOfEndingTheProcess)
{
    ASSERT_TRUE(InitWith(kStrictGlobals));
    TakeBridgeLog();
    // The script never defined TFrameUpdate, so the lookup of the name runs the guard and raises.
    // Outside a protected call such an error would reach Lua's panic handler and end the process.
    // Inside one it gives the same two lines as a function that fails while running.
    EXPECT_FALSE(m_bridge->FrameUpdate());
    EXPECT_EQ(TakeBridgeLog(),
              (QStringList{QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during TFrameUpdate() execution : \r\n callstack:undeclared TFrameUpdate"),
                           QStringLiteral("ERROR <SCRIPT> SYSTEM > TFrameUpdate() LUA function internal error: LUA_ERRRUN")}));
    EXPECT_EQ(Top(), 0);

    // The module exists and its field lookup raises; in the next call the lookup of the module
    // itself does. The log quotes the name as it was passed, argument list included.
    EXPECT_FALSE(m_bridge->CallPropertyEvent(QStringLiteral("Strict.missing(1,2)"), 5));
    EXPECT_EQ(TakeBridgeLog(),
              (QStringList{QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during Strict.missing(1,2)()+ execution : \r\n callstack:no field missing"),
                           QStringLiteral("ERROR <SCRIPT> SYSTEM > Strict.missing(1,2)() LUA function internal error: LUA_ERRRUN")}));
    EXPECT_FALSE(m_bridge->CallPropertyEvent(QStringLiteral("Undeclared.f"), 5));
    EXPECT_TRUE(TakeBridgeLog().contains(
        QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during Undeclared.f()+ execution : \r\n callstack:undeclared Undeclared")));
    EXPECT_EQ(Top(), 0);

    // The checked entries report the lookup as their call's failure.
    EXPECT_FALSE(m_bridge->InitGlobal(true));
    m_bridge->Start();
    // TryToQuit and IsTableOpen keep answering true when the lookup raises, as they do without a
    // state.
    EXPECT_TRUE(m_bridge->TryToQuit(1));
    EXPECT_TRUE(m_bridge->IsTableOpen(1));
    const QStringList log = TakeBridgeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during TInitGlobal() execution : \r\n callstack:undeclared TInitGlobal")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR <SCRIPT> SYSTEM > TStartSession() LUA function internal error: LUA_ERRRUN")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during TIsTableOpen execution: \r\n callstack:undeclared TIsTableOpen")));
    // A lookup that raises must not be mistaken for a function that is absent, which has a message
    // of its own.
    EXPECT_EQ(CountContaining(log, QStringLiteral("doesn't exists")), 0);
    EXPECT_EQ(Top(), 0);

    // TCallFunction of a guarded name returns nothing and the script goes on.
    lua_register(m_bridge->GetLuaState(), "TCallFunction", &C_TLUABridge::TCallFunction);
    // select('#') counts the results, so 0 means that not even a nil came back.
    EXPECT_EQ(Eval("select('#', TCallFunction('Strict.f'))"), QStringLiteral("0"));
    EXPECT_TRUE(TakeBridgeLog().contains(QStringLiteral("ERROR TCallFunction() > LUA error during Strict.f() execution : no field f")));
}

TEST_F(BridgeBadInput, GuardedGlobalsBeforeTInitLocalFailInitLikeARaisingTInitLocal)
{
    // Here the main chunk sets the guard, so it is already active when Init looks up TInitLocal.
    EXPECT_FALSE(InitWith("setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 0) end})"));
    const QStringList log = TakeBridgeLog();
    // The lookup is reported as an error during the execution of TInitLocal, not as a missing
    // function.
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR C_TLUABridge::Init() > LUA error during TInitLocal() execution : \r\n callstack:undeclared TInitLocal")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR <SCRIPT> SYSTEM > TInit() LUA function internal error: LUA_ERRRUN")));
    EXPECT_EQ(FilesUnreadableMessages(), 1);
}

TEST_F(BridgeBadInput, GuardedGlobalsInTheLibrariesDoNotStopStartUp)
{
    // __newindex runs only for keys that _G does not hold yet. Globals registered earlier are
    // untouched, while the first new one, such as LIBRARIES_DIR_UTF8, raises 'read-only'.
    // convertFromUtf8 escapes this because it is defined before the guard is set.
    WriteFile(m_libraries + QStringLiteral("utf8_filenames.lua"),
              "function convertFromUtf8(p) return p end\n"
              "setmetatable(_G, {__newindex = function(_, k) error('read-only ' .. k, 0) end,"
              " __index = function(_, k) error('undeclared ' .. k, 0) end})");
    // Start-up gets as far as the package script, whose definition of TInitLocal is itself an
    // assignment to a new global and raises.
    EXPECT_FALSE(InitWith("function TInitLocal() end"));  // the package script cannot define it
    const QStringList log = TakeBridgeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR C_TLUABridge::Init() > cannot set LIBRARIES_DIR_UTF8\r\n callstack:read-only LIBRARIES_DIR_UTF8")))
        << log.join('\n').toStdString();
    EXPECT_EQ(FilesUnreadableMessages(), 1);
}

TEST_F(BridgeBadInput, LongArgumentListsInFunctionNamesGetStackRoom)
{
    ASSERT_TRUE(InitWith("function TInitLocal() end M = {} function M.f(...) count = select('#', ...) return true end"));
    QStringList numbers;
    for (int index = 0; index < 5000; ++index) numbers << QString::number(index);
    lua_State* L = m_bridge->GetLuaState();
    // A value of the caller's own lies below the call. Top() must still be 1 afterwards, which
    // shows that the bridge removes what it pushed and no more.
    lua_pushinteger(L, 1);
    EXPECT_TRUE(m_bridge->CallPropertyEvent(QStringLiteral("M.f(") + numbers.join(QLatin1Char(',')) + QLatin1Char(')'), 7));
    // The 5000 numbers in the name come first and the event value 7 is added to them, which makes
    // 5001.
    EXPECT_EQ(Eval("count"), QStringLiteral("5001"));
    EXPECT_EQ(Top(), 1);

    // More than a Lua stack holds: refused with the stack as found.
    const QString tooMany = QStringLiteral("M.f(") + QString(QStringLiteral("1,")).repeated(1100000) + QStringLiteral("1)");
    TakeBridgeLog();
    // The name carries 1,100,000 + 1 arguments, more than the 1,000,000 slots that Lua allows a
    // stack by default.
    EXPECT_FALSE(m_bridge->CallPropertyEvent(tooMany, 7));
    EXPECT_EQ(Top(), 1);
    // Starts at -1 so that the 0 checked below must have been written by the refused call.
    int count = -1;
    EXPECT_FALSE(C_TLUABridge::PutLuaFunctionOnStack(L, tooMany, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Top(), 1);
    const QStringList log = TakeBridgeLog();
    // One line for the property event and one for the direct call.
    ASSERT_EQ(log.size(), 2);
    for (const QString& line : log) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("ERROR PutLuaFunctionOnStack() > M.f(1,1,")));
        EXPECT_TRUE(line.endsWith(QStringLiteral(" too many arguments")));
    }
    lua_register(L, "TCallFunction", &C_TLUABridge::TCallFunction);
    // The arguments in the name and those passed after it add up: 5000 + 3 = 5003.
    EXPECT_EQ(Eval("TCallFunction('M.f(" + numbers.join(',').toUtf8() + ")', 1, 2, 3)"), QStringLiteral("true"));
    EXPECT_EQ(Eval("count"), QStringLiteral("5003"));
}

// Scripts that misbehave in their entry functions take their rows' failure paths.
TEST_F(BridgeBadInput, MisbehavingEntryFunctionsTakeTheirFailurePaths)
{
    ASSERT_TRUE(InitEntries());
    struct S_Case
    {
        const char* name;
        const char* answer;
        const char* error;  // "" when no error
    };
    // The answer is Lua source assigned to answers.TFrameUpdate, either a function to run or a
    // plain value to return. The recursion adds 1 to its result on purpose: a bare "return r()"
    // would be a tail call, which uses no stack and would loop for ever. The string 'no' counts as
    // true, since only nil and false are false in Lua.
    const S_Case cases[] = {
        {"error with a table", "function() error({}) end", "callstack:table"},
        {"error with nil", "function() error(nil) end", "callstack:nil"},
        {"endless recursion", "function() local function r() return 1 + r() end return r() end", "stack overflow"},
        {"coroutine yield outside", "function() coroutine.yield() end", "attempt to yield from outside a coroutine"},
        {"a string answer", "'no'", ""},
    };
    for (const S_Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(Run(QByteArray("answers.TFrameUpdate = ") + test.answer), QString());
        TakeBridgeLog();
        const bool result = m_bridge->FrameUpdate();
        const QStringList log = TakeBridgeLog();
        EXPECT_EQ(Top(), 0);
        if (!*test.error) {
            EXPECT_TRUE(result);
            EXPECT_EQ(log, QStringList());
            continue;
        }
        EXPECT_FALSE(result);
        ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during TFrameUpdate() execution : ")));
        // Only a part is compared, as Lua puts a position or further text around some of these
        // messages.
        EXPECT_TRUE(log[0].contains(QLatin1String(test.error))) << log[0].toStdString();
        EXPECT_EQ(log[1], QStringLiteral("ERROR <SCRIPT> SYSTEM > TFrameUpdate() LUA function internal error: LUA_ERRRUN"));
    }
    // The state still serves.
    Run("answers.TFrameUpdate = nil");
    // With the override removed the entry answers true again, so the stack overflow and the stray
    // yield did no lasting harm.
    EXPECT_TRUE(m_bridge->FrameUpdate());
}

// 20 000 names of dots, parentheses, commas, digits and letters, some very long: no crash,
// the stack as found, and exactly one line per refusal. Bounded for the suite: a second or two
// under the sanitizers.
TEST_F(BridgeBadInput, FuzzedFunctionNamesNeverCorruptTheStack)
{
    // M.f and a.b are the functions the random names can hit; both can be spelled with the
    // alphabet below.
    ASSERT_TRUE(InitWith("function TInitLocal() end M = {} function M.f() end a = {b = function() end}"));
    lua_State* L = m_bridge->GetLuaState();
    static const char kAlphabet[] = "..()(),,,0123456789abMf_G";
    // The fixed seed gives the same names in every run, so a failing name can be reproduced.
    QRandomGenerator random(20261217);
    TakeBridgeLog();
    int refused = 0;
    int accepted = 0;
    int lines = 0;
    // A marker at the bottom of the stack: a pop too many would remove it, a pop too few would
    // leave something above it.
    lua_pushliteral(L, "sentinel");
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        // bounded excludes its limit, so names get 0 to 11 random characters. Every thousandth
        // round, 20 in all, draws up to 19,999 instead.
        int length = int(random.bounded(12));
        if (round % 1000 == 0) length = int(random.bounded(20000));
        QString name;
        // The prefixes make sure that some names can resolve. Round 35, divisible by 7 and by 5,
        // gives "M.f(", random characters and a closing parenthesis. Where 7 and 11 both divide
        // the round, "a.b" replaces "M.f(".
        if (round % 7 == 0) name = QStringLiteral("M.f(");
        if (round % 11 == 0) name = QStringLiteral("a.b");
        // sizeof counts the terminating zero, so one is taken off: 25 characters, drawn by index 0
        // to 24.
        for (int index = 0; index < length; ++index)
            name += QLatin1Char(kAlphabet[random.bounded(int(sizeof(kAlphabet) - 1))]);
        if (round % 5 == 0) name += QLatin1Char(')');
        int count = -1;
        if (C_TLUABridge::PutLuaFunctionOnStack(L, name, count)) {
            ++accepted;
            ASSERT_GE(count, 0);
            // The function lies below its arguments: with a count of 2 it is at index -3. Popping
            // count + 1 values then leaves the marker alone.
            ASSERT_TRUE(lua_isfunction(L, -1 - count)) << name.toStdString();
            lua_pop(L, count + 1);
        } else {
            ++refused;
            ASSERT_EQ(count, 0);
        }
        ASSERT_EQ(lua_gettop(L), 1) << name.toStdString();
        // The log is emptied and the clock moved on after each thousand rounds. Lines held back by
        // the log's limit would be missing from the sum, and it would no longer equal the number
        // of refusals.
        if (round % 1000 == 999) {
            lines += TakeBridgeLog().size();
            m_clock->Advance(5000);  // past the log's burst budget
        }
    }
    // Takes up what is left should the number of rounds not be a multiple of 1000; with 20,000 the
    // last round has already emptied the log.
    lines += TakeBridgeLog().size();
    EXPECT_EQ(lines, refused);
    // More than 1 % of the names name a function, more than half do not.
    EXPECT_GT(accepted, kRounds / 100);
    // Both bounds, above 200 accepted and above 10,000 refused, keep a changed alphabet or prefix
    // from quietly leaving one of the two branches untested.
    EXPECT_GT(refused, kRounds / 2);
    EXPECT_EQ(QString::fromUtf8(lua_tostring(L, 1)), QStringLiteral("sentinel"));
}
