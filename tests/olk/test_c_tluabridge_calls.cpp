// Calls into a started script host: every entry point with its arguments, results, failure
// values and error lines; the calls by name and their lookup; the platform callback's guard;
// TCallFunction; the stack and status texts.
#include "../items/c_tpropertyowner.h"
#include "c_tluabridgetest.h"
#include "c_tproperty.h"

#include <QPoint>

#include <functional>

namespace {
// One entry point, called on the bridge; answers its result as text ("" for none).
struct S_TEntry
{
    // The arguments test compares this text to pick out the three number-returning entries with
    // prepared answers and Shut, so a changed name must be changed there as well.
    const char* name;
    // The bridge is a parameter, not captured, because the table is built once and shared by tests
    // that each run it on their own bridge.
    std::function<QString(C_TLUABridge&)> call;
    // Export, TryToQuit and IsTableOpen fail as "true"; the other entries with a result fail as
    // "false" or "0".
    QString failure;     // what a failing call answers
    // Compared whole with the recorded call: the Lua function's name, then its arguments joined by
    // commas without spaces. An empty string leaves a gap, as in TCreateATxtDoc(,é).
    QString noted;       // what the entry fixture notes for the call
    const char* error;   // the script-error text before the stack text; null: a "doesn't exists" line instead
    const char* status;  // status name; null: no status line
};

// Spells a bool as Lua prints it, so that one QString comparison serves entries with bool, number
// and no results.
QString Truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The order of the rows matters. The rows with a null error must follow the order of
// kMissingLines, which is indexed by a running count, and Shut must stay last because a successful
// one closes the Lua state that the other calls need. Start expects TStartSession(false), which
// holds only for the first Start of a session.
const std::vector<S_TEntry>& Entries()
{
    static const std::vector<S_TEntry> s_entries = {
        {"InitGlobal", [](C_TLUABridge& b) { return Truth(b.InitGlobal(true)); }, "false", "TInitGlobal(true)", nullptr, nullptr},
        {"InitGlobalRes", [](C_TLUABridge& b) { return Truth(b.InitGlobalRes(false)); }, "false", "TInitGlobalRes(false)",
         nullptr, nullptr},
        {"Start", [](C_TLUABridge& b) { b.Start(); return QString(); }, "", "TStartSession(false)", nullptr, nullptr},
        {"Export", [](C_TLUABridge& b) { return Truth(b.Export()); }, "true", "TExport()",
         "SYSTEM > LUA error during TExport() execution : ", "TExport"},
        {"TryToQuit", [](C_TLUABridge& b) { return Truth(b.TryToQuit(1)); }, "true", "TTryToQuit(1)",
         "SYSTEM > LUA error during TryToQuit() execution : ", "TTryToQuit"},
        {"CancelQuit", [](C_TLUABridge& b) { b.CancelQuit(); return QString(); }, "", "TCancelQuit()",
         "SYSTEM > LUA error during TCancelQuit execution : ", "TCancelQuit"},
        {"FrameUpdate", [](C_TLUABridge& b) { return Truth(b.FrameUpdate()); }, "false", "TFrameUpdate()",
         "SYSTEM > LUA error during TFrameUpdate() execution : ", "TFrameUpdate"},
        {"SessionError", [](C_TLUABridge& b) { b.SessionError(105); return QString(); }, "", "TSessionError(105)",
         "SYSTEM > LUA error during Error() execution : ", "Error"},
        {"CreateATxtDoc", [](C_TLUABridge& b) { return QString::number(b.CreateATxtDoc(QString(), QStringLiteral("é"))); },
         "0", "TCreateATxtDoc(,é)", "SYSTEM > LUA error during CreateATxtDocument() execution : ", "TCreateATxtDoc"},
        {"DeployADocument",
         [](C_TLUABridge& b) { return QString::number(b.DeployADocument(QStringLiteral("d"), 1, 2, 3, 4, 5, 6, 7, 8, true)); },
         "0", "TDeployADocument(d,1,2,3,4,5,6,7,8,true)", "SYSTEM > LUA error during DeployADocument() execution : ",
         "TDeployADocument"},
        {"CreateADocument",
         [](C_TLUABridge& b) { return QString::number(b.CreateADocument(QString(), 1, 640, 480, 0, false, 1, true)); }, "0",
         "TCreateADocument(,1,640,480,0,false,1,true)", "SYSTEM > LUA error during CreateADocument() execution : ",
         "TCreateADocument"},
        {"CheckExcelFile", [](C_TLUABridge& b) { return Truth(b.CheckExcelFile(QStringLiteral("/a/b.xlsx"))); }, "false",
         "TCheckExcelFile(/a/b.xlsx)", "SYSTEM > LUA error during CheckExcelFile() execution : ", "CheckExcelFile"},
        {"AddPageToDocument", [](C_TLUABridge& b) { return Truth(b.AddPageToDocument(3, 406008603)); }, "false",
         "TAddPageToDocument(3,406008603)", "SYSTEM > LUA error during AddAPageToDocument() execution : ",
         "TAddPageToDocument"},
        {"EndDocument", [](C_TLUABridge& b) { b.EndDocument(3); return QString(); }, "", "TEndDocument(3)",
         "SYSTEM > LUA error during EndDocument() execution : ", "TEndDocument"},
        {"PlateformCallBack",
         [](C_TLUABridge& b) { return Truth(b.PlateformCallBack(QStringLiteral("INACTIVITY"), {2})); }, "false",
         "TPlateformCallBack(INACTIVITY,2)", "SYSTEM > LUA error during TPlateformCallBack() execution : ",
         "TPlateformCallBack"},
        {"ProjectorUpdate", [](C_TLUABridge& b) { b.ProjectorUpdate(10, -20, true); return QString(); }, "",
         "TProjectorUpdate(10,-20,true)", "SYSTEM > LUA error during ProjectorCallbAck() execution : ", "TProjectorUpdate"},
        {"LoadItem", [](C_TLUABridge& b) { return Truth(b.LoadItem(3355448, 0, QStringLiteral("/save/"))); }, "false",
         "TLoadItem(3355448,0,/save/)", "SYSTEM > LUA error during LoadItem() execution : ", "TLoadItem"},
        {"SetSelectedRoom", [](C_TLUABridge& b) { b.SetSelectedRoom(4); return QString(); }, "", "TSetSelectedRoom(4)",
         "SYSTEM > LUA error during TSetSelectedRoom execution: ", nullptr},
        {"IsTableOpen", [](C_TLUABridge& b) { return Truth(b.IsTableOpen(255)); }, "true", "TIsTableOpen(255)",
         "SYSTEM > LUA error during TIsTableOpen execution: ", nullptr},
        {"Shut", [](C_TLUABridge& b) { return Truth(b.Shut()); }, "false", "TShut()",
         "SYSTEM > LUA error during TShut() execution : ", "TShut"},
    };
    return s_entries;
}

// One line for each row of Entries() whose error is null, in the same order: index 0 for
// InitGlobal, 1 for InitGlobalRes, 2 for Start.
const char* const kMissingLines[] = {
    "ERROR C_TLUABridge::InitGlobal() the TInitGlobal() LUA function doesn't exists",
    "ERROR C_TLUABridge::InitGlobalRes() the TInitGlobalRes() LUA function doesn't exists",
    "ERROR C_TLUABridge::Start() the TStartSession() LUA function doesn't exists",
};
}  // namespace

// Against a script that defines none of the entry functions.
class BridgeCalls : public C_TLuaBridgeTest
{
};

// Two kinds of failure show up here. The start-up calls report that their function doesn't exist;
// the others try to call the nil value, so Lua itself raises the error and the bridge logs the
// script error, mostly followed by a status line.
TEST_F(BridgeCalls, EveryEntryPointFailsTowardsItsFailureValueWhenTheFunctionIsMissing)
{
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    // Index of the next expected text in kMissingLines; it moves on only for rows with a null
    // error.
    int missing = 0;
    for (const S_TEntry& entry : Entries()) {
        SCOPED_TRACE(entry.name);
        // Drops what the previous entry logged, so that the counts below concern this call alone.
        TakeBridgeLog();
        const int top = Top();
        EXPECT_EQ(entry.call(*m_bridge), entry.failure);
        // Shut is among the entries, and a stack height can be read only while a state exists; the
        // check after the loop then tells whether the state was kept.
        if (m_bridge->GetLuaState()) {
            EXPECT_EQ(Top(), top);
        }
        const QStringList log = TakeBridgeLog();
        if (!entry.error) {
            EXPECT_TRUE(log.contains(QLatin1String(kMissingLines[missing++]))) << log.join('\n').toStdString();
            EXPECT_EQ(CountContaining(log, QStringLiteral("internal error")), 0);
            continue;
        }
        // The stack held nothing else at the time of the error, so the stack text is just Lua's
        // message. A value left below would be listed before it, as "5, bad" is in the
        // CallFunction test.
        const QString errorLine = QStringLiteral("ERROR <SCRIPT> ") + QLatin1String(entry.error) +
                                  QStringLiteral("\r\n callstack:attempt to call a nil value");
        EXPECT_TRUE(log.contains(errorLine)) << errorLine.toStdString() << "\n" << log.join('\n').toStdString();
        const QString statusLine = QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + QLatin1String(entry.status) +
                                   QStringLiteral("() LUA function internal error: LUA_ERRRUN");
        // Works in both directions: the line must be present for an entry with a status name and
        // absent for one without, such as SetSelectedRoom.
        EXPECT_EQ(log.contains(statusLine), entry.status != nullptr) << statusLine.toStdString();
        // The count also catches a status line written under another name, which the exact
        // comparison above would miss.
        EXPECT_EQ(CountContaining(log, QStringLiteral("internal error")), entry.status ? 1 : 0);
    }
    EXPECT_NE(m_bridge->GetLuaState(), nullptr) << "a failed TShut keeps the state";
}

// Runs the same table against the script that records its calls, checking for each entry the
// arguments that reached Lua, the result that came back, a log without errors and an unchanged
// stack.
TEST_F(BridgeCalls, EveryEntryPointPassesItsArgumentsAndReadsItsResult)
{
    ASSERT_TRUE(InitEntries());
    // Discards the calls recorded during initialisation, since each entry below must leave exactly
    // one.
    TakeCalls();
    // Three ways for a script to answer a number: 7 as it is, the string '12', which Lua converts,
    // and 'x', which it cannot convert.
    Run("answers.TCreateATxtDoc = 7 answers.TDeployADocument = '12' answers.TCreateADocument = 'x'");
    for (const S_TEntry& entry : Entries()) {
        SCOPED_TRACE(entry.name);
        TakeBridgeLog();
        const int top = Top();
        const QString result = entry.call(*m_bridge);
        if (entry.name == QLatin1String("CreateATxtDoc")) {
            EXPECT_EQ(result, QStringLiteral("7"));
        } else if (entry.name == QLatin1String("DeployADocument")) {
            EXPECT_EQ(result, QStringLiteral("12"));
        } else if (entry.name == QLatin1String("CreateADocument")) {
            // 'x' reads as 0, the same value as a failed call, yet no error is logged: a result of
            // the wrong type is not a script error.
            EXPECT_EQ(result, QStringLiteral("0"));
        } else if (!result.isEmpty()) {
            // Entries without a result answer "" and are skipped here; the rest get the script's
            // default answer, true.
            EXPECT_EQ(result, QStringLiteral("true"));
        }
        EXPECT_EQ(CountContaining(TakeBridgeLog(), QStringLiteral("ERROR")), 0);
        if (entry.name == QLatin1String("Shut")) continue;  // the state is gone
        // A one-element list, so a second call to Lua or a differently written argument fails as
        // well.
        EXPECT_EQ(TakeCalls(), QStringList{entry.noted});
        EXPECT_EQ(Top(), top);
    }
    EXPECT_EQ(m_bridge->GetLuaState(), nullptr) << "TShut answered true";
}

// The same answer is read once as an integer, through CreateATxtDoc, and once as a truth value,
// through Export.
TEST_F(BridgeCalls, ResultsOfOtherTypesReadAsLuaReadsThem)
{
    ASSERT_TRUE(InitEntries());
    struct S_Case
    {
        const char* answer;
        int integer;
        bool truth;
    };
    // As integers, numeric strings convert, hexadecimal and surrounding spaces included, and
    // fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3. What has no integer value,
    // such as 1e300, 0/0, a table or 'abc', gives 0. As truth values only nil and false are false,
    // so even 0/0 and an empty table count as true.
    const S_Case cases[] = {{"nil", 0, false},     {"false", 0, false}, {"'0x10'", 16, true}, {"' 42 '", 42, true},
                            {"{}", 0, true},       {"3.9", 3, true},    {"-3.9", -3, true},   {"1e300", 0, true},
                            {"0/0", 0, true},      {"'abc'", 0, true}};
    for (const S_Case& test : cases) {
        SCOPED_TRACE(test.answer);
        // The answer is wrapped in a function because assigning nil directly would remove the
        // entry from the answers table, and the script would then give its default, true, instead
        // of nil.
        const QByteArray answer = QByteArray("function() return ") + test.answer + " end";
        ASSERT_EQ(Run("answers.TCreateATxtDoc = " + answer + " answers.TExport = " + answer), QString());
        EXPECT_EQ(m_bridge->CreateATxtDoc(QString(), QString()), test.integer);
        EXPECT_EQ(m_bridge->Export(), test.truth);
    }
}

// A raised error writes two lines, a plain false writes one and a true answer none, although the
// first two both make FrameUpdate return false.
TEST_F(BridgeCalls, FrameUpdateErrorsAndFalseAreReported)
{
    ASSERT_TRUE(InitEntries());
    TakeBridgeLog();
    // Level 0 keeps Lua from putting the chunk name and line before the message, so the logged
    // text can be compared exactly.
    Run("answers.TFrameUpdate = function() error('boom', 0) end");
    EXPECT_FALSE(m_bridge->FrameUpdate());
    EXPECT_EQ(TakeBridgeLog(), (QStringList{
                                   QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during TFrameUpdate() execution : \r\n callstack:boom"),
                                   QStringLiteral("ERROR <SCRIPT> SYSTEM > TFrameUpdate() LUA function internal error: LUA_ERRRUN"),
                               }));
    Run("answers.TFrameUpdate = false");
    EXPECT_FALSE(m_bridge->FrameUpdate());
    EXPECT_EQ(TakeBridgeLog(), QStringList{QStringLiteral("ERROR <SCRIPT> SYSTEM > TFrameUpdate() LUA function return false")});
    // Removing the answer brings back the default, true.
    Run("answers.TFrameUpdate = nil");
    EXPECT_TRUE(m_bridge->FrameUpdate());
    EXPECT_EQ(TakeBridgeLog(), QStringList());
}

// An answer of false is logged but does not stop the next call. The flag passed to TStartSession
// tells whether a session was already started: the second Start passes true even though the script
// answered false to the first.
TEST_F(BridgeCalls, GlobalStartUpsAndSessionStartReportFalseAnswers)
{
    ASSERT_TRUE(InitEntries());
    Run("answers.TInitGlobal = false answers.TInitGlobalRes = false answers.TStartSession = false");
    TakeCalls();
    TakeBridgeLog();
    EXPECT_FALSE(m_bridge->InitGlobalRes(true));
    EXPECT_FALSE(m_bridge->InitGlobal(true));
    m_bridge->Start();
    m_bridge->Start();
    EXPECT_EQ(TakeCalls(), (QStringList{QStringLiteral("TInitGlobalRes(true)"), QStringLiteral("TInitGlobal(true)"),
                                        QStringLiteral("TStartSession(false)"), QStringLiteral("TStartSession(true)")}));
    // Each call writes its banner before it enters Lua, so the error line always follows the
    // banner of its own call.
    EXPECT_EQ(TakeBridgeLog(),
              (QStringList{
                  QStringLiteral("SIGNIFICANT ***°°°+++--- InitGlobalRes ---+++°°°***"),
                  QStringLiteral("ERROR <SCRIPT> C_TLUABridge::InitGlobalRes() > TInitGlobalRes() LUA function return false"),
                  QStringLiteral("SIGNIFICANT ***°°°+++--- InitGlobal ---+++°°°***"),
                  QStringLiteral("ERROR <SCRIPT> C_TLUABridge::Init() > TInitGlobal() LUA function return false"),
                  QStringLiteral("SIGNIFICANT ***°°°+++--- StartSession ---+++°°°***"),
                  QStringLiteral("ERROR <SCRIPT> C_TLUABridge::Init() > TStartSession() LUA function return false"),
                  QStringLiteral("SIGNIFICANT ***°°°+++--- StartSession ---+++°°°***"),
                  QStringLiteral("ERROR <SCRIPT> C_TLUABridge::Init() > TStartSession() LUA function return false"),
              }));
    // Shut clears the session: the next Start passes false again.
    Run("answers.TShut = false");
    // Shut fails here and the state stays open, but the session flag is cleared all the same, so
    // the Start below passes false.
    EXPECT_FALSE(m_bridge->Shut());
    m_bridge->Start();
    EXPECT_EQ(TakeCalls(), (QStringList{QStringLiteral("TShut()"), QStringLiteral("TStartSession(false)")}));
}

// Goes through the three outcomes of TShut in turn on one state: false and an error both keep the
// state usable, and only true closes it.
TEST_F(BridgeCalls, ShutClosesTheStateOnlyWhenTShutSaysSo)
{
    // The finalizer tells when the state is really closed: closing a Lua state finalizes its
    // remaining objects, which writes 'closed'. The global variable holder keeps the table
    // reachable, so an ordinary garbage collection cannot write the note early.
    const QString path = WriteScript(ReadFixture("bridge_entries.lua") +
                                     "\nholder = setmetatable({}, {__gc = function() OLK.Test.Note('closed') end})");
    ASSERT_TRUE(m_bridge->Init(path));
    Run("answers.TShut = false");
    TakeBridgeLog();
    EXPECT_FALSE(m_bridge->Shut());
    EXPECT_EQ(TakeBridgeLog(), (QStringList{QStringLiteral("SIGNIFICANT ***°°°+++--- Lua Shut ---+++°°°***"),
                                            QStringLiteral("SCRIPT SYSTEM > Unload script ") + path,
                                            QStringLiteral("ERROR <SCRIPT> SYSTEM > TShut() LUA function return false")}));
    EXPECT_NE(m_bridge->GetLuaState(), nullptr);
    // No note yet, so the state was not closed and reopened behind a pointer that is merely not
    // null.
    EXPECT_TRUE(BridgeTest::Notes().isEmpty());

    Run("answers.TShut = function() error('no', 0) end");
    EXPECT_FALSE(m_bridge->Shut());
    EXPECT_TRUE(TakeBridgeLog().contains(QStringLiteral("ERROR <SCRIPT> SYSTEM > TShut() LUA function internal error: LUA_ERRRUN")));
    EXPECT_NE(m_bridge->GetLuaState(), nullptr);

    Run("answers.TShut = true");
    EXPECT_TRUE(m_bridge->Shut());
    EXPECT_EQ(m_bridge->GetLuaState(), nullptr);
    // The notes can still be read after the state is gone, so they are not kept inside it.
    EXPECT_EQ(BridgeTest::Notes(), QStringList{QStringLiteral("closed")});
}

// The log must follow the order of the list: 6 is LUA_ERRERR, while 5 has no name and is printed
// as a number. Status 0, success in Lua, is reported as an unknown error too, so a caller must
// test for success before calling this.
TEST_F(BridgeCalls, ReportLuaStatusNamesEachStatus)
{
    TakeBridgeLog();
    for (int status : {1, 2, 3, 4, 6, 5, 0, 99}) C_TLUABridge::ReportLuaStatus(QStringLiteral("F"), status);
    const QString prefix = QStringLiteral("ERROR <SCRIPT> SYSTEM > F() LUA function internal error: ");
    EXPECT_EQ(TakeBridgeLog(), (QStringList{prefix + "LUA_YIELD", prefix + "LUA_ERRRUN", prefix + "LUA_ERRSYNTAX",
                                            prefix + "LUA_ERRMEM", prefix + "LUA_ERRERR", prefix + "unknow error code=5",
                                            prefix + "unknow error code=0", prefix + "unknow error code=99"}));
}

TEST_F(BridgeCalls, PlateformCallBackPassesItsValuesAndRefusesDuringAFrameUpdate)
{
    ASSERT_TRUE(InitEntries());
    TakeCalls();
    TakeBridgeLog();
    EXPECT_TRUE(m_bridge->PlateformCallBack(QStringLiteral("INACTIVITY"), {2}));
    // Only the bool, the double and the string get through. A value of another type is logged and
    // left out, not replaced by nil, so the later ones move up: 1.5 becomes the second value
    // instead of the third. The call itself still takes place and succeeds.
    EXPECT_TRUE(m_bridge->PlateformCallBack(
        QStringLiteral("X"), {true, 3u, 1.5, QStringLiteral("s"), QPoint(1, 2), QVariant()}));
    EXPECT_EQ(TakeCalls(), (QStringList{QStringLiteral("TPlateformCallBack(INACTIVITY,2)"),
                                        QStringLiteral("TPlateformCallBack(X,true,1.5,s)")}));
    // The numbers are Qt's type ids: 3 for the unsigned int, 25 for the QPoint and 0 for the
    // invalid QVariant.
    EXPECT_EQ(TakeBridgeLog(), (QStringList{QStringLiteral("ERROR C_TLUABridge::PlateformCallBack() > param type 3 not managed"),
                                            QStringLiteral("ERROR C_TLUABridge::PlateformCallBack() > param type 25 not managed"),
                                            QStringLiteral("ERROR C_TLUABridge::PlateformCallBack() > param type 0 not managed")}));
    // The script hands its first value back, which shows that a false passed in arrives as a Lua
    // bool and that the script's own answer becomes the result.
    Run("answers.TPlateformCallBack = function(name, v) return v end");
    EXPECT_FALSE(m_bridge->PlateformCallBack(QStringLiteral("SetProfiling"), {false}));

    // From inside TFrameUpdate, as a nested event loop would.
    Run("answers.TFrameUpdate = function() nested = OLK.Test.CallBack() return true end");
    TakeCalls();
    EXPECT_TRUE(m_bridge->FrameUpdate());
    EXPECT_EQ(Eval("nested"), QStringLiteral("false"));
    // No TPlateformCallBack among the calls: the refusal comes before Lua is entered, so the
    // running script is not disturbed.
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("TFrameUpdate()")});
    EXPECT_TRUE(TakeBridgeLog().contains(QStringLiteral("ERROR C_TLUABridge::PlateformCallBack Lua is in use !!!")));
    // The guard is released afterwards.
    Run("answers.TPlateformCallBack = true");
    EXPECT_TRUE(m_bridge->PlateformCallBack(QStringLiteral("AFTER"), {}));
}

// The trace lists the calls in order, with their C++ arguments joined by commas. Start is traced
// without an argument, although a flag is passed on to the script.
TEST_F(BridgeCalls, EntryPointsThatOtherTestsFollowAreTraced)
{
    ASSERT_TRUE(InitEntries());
    // Cleared after initialisation, so that nothing traced during start-up enters the exact
    // comparison.
    TestSupport::TraceClear();
    m_bridge->Start();
    m_bridge->SessionError(105);
    m_bridge->PlateformCallBack(QStringLiteral("INACTIVITY"), {2, true});
    m_bridge->TryToQuit(1);
    m_bridge->ProjectorUpdate(3, 4, false);
    m_bridge->CallPropertyEvent(QStringLiteral("M.f"), 7);
    m_bridge->SetGlobalMode();
    EXPECT_EQ(TestSupport::Trace(),
              (QStringList{QStringLiteral("C_TLUABridge::Start"), QStringLiteral("C_TLUABridge::SessionError(105)"),
                           QStringLiteral("C_TLUABridge::PlateformCallBack(INACTIVITY,2,true)"),
                           QStringLiteral("C_TLUABridge::TryToQuit(1)"), QStringLiteral("C_TLUABridge::ProjectorUpdate(3,4,false)"),
                           QStringLiteral("C_TLUABridge::CallPropertyEvent(M.f,7)"), QStringLiteral("C_TLUABridge::SetGlobalMode")}));
}

// The lookup of "Module.function(numbers)": what it refuses pushes nothing and logs one line.
TEST_F(BridgeCalls, PutLuaFunctionOnStackRefusesBadNamesAndPushesTheListedNumbers)
{
    ASSERT_TRUE(InitEntries());
    // Gives the lookup a module that is not a table and a member that is not a function; both must
    // be refused like a missing name.
    Run("notatable = 5 M.g = 3");
    lua_State* L = m_bridge->GetLuaState();
    struct S_Case
    {
        QString name;
        QString line;  // "" when the name is accepted
    };
    // Names are refused at three stages: an empty one, one lacking text on either side of the dot,
    // and one whose lookup finds no function. Unbalanced brackets get no message of their own but
    // end in the third group, as do a module that is a function (pair) and an empty function name
    // before the brackets.
    const S_Case refused[] = {
        {QString(), QStringLiteral("ERROR <SCRIPT> PutLuaFunctionOnStack() > function name empty")},
        {QStringLiteral("f"), QStringLiteral("ERROR PutLuaFunctionOnStack() > f no module specify")},
        {QStringLiteral(".f"), QStringLiteral("ERROR PutLuaFunctionOnStack() > .f no module specify")},
        {QStringLiteral("M."), QStringLiteral("ERROR PutLuaFunctionOnStack() > M. no module specify")},
        {QStringLiteral("_G.nope"), QStringLiteral("ERROR PutLuaFunctionOnStack() the _G.nope LUA function doesn't exists")},
        {QStringLiteral("notatable.f"), QStringLiteral("ERROR PutLuaFunctionOnStack() the notatable.f LUA function doesn't exists")},
        {QStringLiteral("M.g"), QStringLiteral("ERROR PutLuaFunctionOnStack() the M.g LUA function doesn't exists")},
        {QStringLiteral("M.f("), QStringLiteral("ERROR PutLuaFunctionOnStack() the M.f( LUA function doesn't exists")},
        {QStringLiteral("M.f)"), QStringLiteral("ERROR PutLuaFunctionOnStack() the M.f) LUA function doesn't exists")},
        {QStringLiteral("M.f)(1)"), QStringLiteral("ERROR PutLuaFunctionOnStack() the M.f)(1) LUA function doesn't exists")},
        {QStringLiteral("nil.f"), QStringLiteral("ERROR PutLuaFunctionOnStack() the nil.f LUA function doesn't exists")},
        {QStringLiteral("pair.(1)"), QStringLiteral("ERROR PutLuaFunctionOnStack() the pair.(1) LUA function doesn't exists")},
        {QStringLiteral("M.(1)"), QStringLiteral("ERROR PutLuaFunctionOnStack() the M.(1) LUA function doesn't exists")},
    };
    for (const S_Case& test : refused) {
        SCOPED_TRACE(test.name.toStdString());
        TakeBridgeLog();
        // A marker below the lookup's work: checking its value as well as the height shows that a
        // refusal neither leaves something on the stack nor pops what belongs to the caller.
        lua_pushinteger(L, 77);
        const int top = lua_gettop(L);
        // Starts at -1 so that the 0 expected below proves the count is set on refusal too.
        int count = -1;
        EXPECT_FALSE(C_TLUABridge::PutLuaFunctionOnStack(L, test.name, count));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(lua_tointeger(L, -1), 77);
        lua_settop(L, 0);
        EXPECT_EQ(TakeBridgeLog(), QStringList{test.line});
    }

    struct S_Accepted
    {
        QString name;
        int count;
        QString noted;
    };
    // The text between the brackets is split at the commas and each piece read as an unsigned
    // number. A piece that cannot be read, be it x, an empty one or -4, still takes its place as
    // 0, so the count stays right: (1,,x) gives 1, 0, 0. The largest 64-bit value arrives as a
    // floating-point number, hence 1.844674407371e+19.
    const S_Accepted accepted[] = {
        {QStringLiteral("M.f"), 0, QStringLiteral("M.f(last)")},
        {QStringLiteral("M.f()"), 0, QStringLiteral("M.f(last)")},
        {QStringLiteral("M.f(1,x,3)"), 3, QStringLiteral("M.f(1,0,3,last)")},
        {QStringLiteral("M.f(1,,x)"), 3, QStringLiteral("M.f(1,0,0,last)")},
        {QStringLiteral("M.f(18446744073709551615)"), 1, QStringLiteral("M.f(1.844674407371e+19,last)")},
        {QStringLiteral("M.f(-4)"), 1, QStringLiteral("M.f(0,last)")},
        {QStringLiteral("_G.pair(5)"), 1, QStringLiteral("pair(5,last)")},
    };
    for (const S_Accepted& test : accepted) {
        SCOPED_TRACE(test.name.toStdString());
        TakeCalls();
        TakeBridgeLog();
        int count = -1;
        ASSERT_TRUE(C_TLUABridge::PutLuaFunctionOnStack(L, test.name, count));
        EXPECT_EQ(count, test.count);
        // The function lies below its numbers: for M.f(1,x,3) that is 3 numbers and the function,
        // so 4 slots.
        EXPECT_EQ(lua_gettop(L), count + 1);
        // Stands for a caller's own argument, which comes after the listed numbers; the call must
        // therefore be given count + 1 arguments. It asks for no results, so the stack is empty
        // again for the next case.
        lua_pushliteral(L, "last");
        ASSERT_EQ(lua_pcall(L, count + 1, 0, 0), LUA_OK);
        EXPECT_EQ(TakeCalls(), QStringList{test.noted});
        EXPECT_EQ(TakeBridgeLog(), QStringList());
    }
}

TEST_F(BridgeCalls, CallPropertyEventCallsTheNamedFunctionWithTheItem)
{
    ASSERT_TRUE(InitEntries());
    TakeCalls();
    TakeBridgeLog();
    // TExport exists in the script, so the empty call list below shows that item 0 is refused
    // before the function is called.
    EXPECT_FALSE(m_bridge->CallPropertyEvent(QStringLiteral("_G.TExport"), 0));
    EXPECT_EQ(TakeBridgeLog(), QStringList{QStringLiteral("ERROR C_TLUABridge::CallPropertyEvent() > par_itemID = 0")});
    EXPECT_EQ(TakeCalls(), QStringList());

    // The item's number follows the numbers listed in the name.
    EXPECT_TRUE(m_bridge->CallPropertyEvent(QStringLiteral("M.f(1,2)"), 3355443));
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("M.f(1,2,3355443)")});
    Run("answers['M.f'] = function() end");
    // The largest 32-bit id must arrive as a positive number. A function that returns nothing
    // counts as false, without an error line.
    EXPECT_FALSE(m_bridge->CallPropertyEvent(QStringLiteral("M.f"), 4294967295u)) << "nothing returned";
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("M.f(4294967295)")});
    EXPECT_FALSE(m_bridge->CallPropertyEvent(QStringLiteral("_G.boom"), 9));
    EXPECT_EQ(TakeBridgeLog(), (QStringList{QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during _G.boom()+ execution : \r\n callstack:x"),
                                            QStringLiteral("ERROR <SCRIPT> SYSTEM > _G.boom() LUA function internal error: LUA_ERRRUN")}));
    EXPECT_FALSE(m_bridge->CallPropertyEvent(QStringLiteral("M.none"), 9));
    EXPECT_EQ(TakeBridgeLog(), QStringList{QStringLiteral("ERROR PutLuaFunctionOnStack() the M.none LUA function doesn't exists")});
    // The stack is balanced after each way out: refusal, success, error and failed lookup.
    EXPECT_EQ(Top(), 0);
}

// The script receives the numbers listed in the name, the item's id, the property's id, the index
// and then the values that are not null.
TEST_F(BridgeCalls, CallFunctionPassesThePropertyAndItsValues)
{
    ASSERT_TRUE(InitEntries());
    TakeCalls();
    TakeBridgeLog();
    // The null property is refused with one line, before anything is pushed.
    EXPECT_FALSE(m_bridge->CallFunction(QStringLiteral("M.f"), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(TakeBridgeLog(), QStringList{QStringLiteral("ERROR C_TLUABridge::CallPropertyEvent() > property ptr NULL")});

    C_TPropertyOwner owner(3355443);
    C_TProperty longs(1001, &owner, I_TProperty::TLong, 3, false);
    const qint32 seven = 7;
    const qint32 eight = 8;
    EXPECT_TRUE(m_bridge->CallFunction(QStringLiteral("M.f"), &longs, 2, &seven, &eight));
    // A null value is left out, not passed as nil, so 8 directly follows the index 0. The script
    // cannot tell from the arguments which of the two values was missing.
    EXPECT_TRUE(m_bridge->CallFunction(QStringLiteral("M.f(9)"), &longs, 0, nullptr, &eight));
    // The value pointers are untyped, and the property's type decides how they are read: qint32
    // for TLong, float (not double) for TDouble, bool for TBool, QString for TString. A pointer to
    // anything else would be misread.
    C_TProperty floats(1002, &owner, I_TProperty::TDouble, 1, true);
    const float tenth = 0.1f;
    // The fourth argument is the value, after item, property and index. Printed with 17 digits,
    // 0.1f shows as 0.10000000149011612, the float widened to a double; the script's own notes
    // keep fewer digits.
    Run("answers['M.f'] = function(...) floatSeen = string.format('%.17g', select(4, ...)) end");
    EXPECT_TRUE(m_bridge->CallFunction(QStringLiteral("M.f"), &floats, 0, &tenth, nullptr));
    EXPECT_EQ(Eval("floatSeen"), QStringLiteral("0.10000000149011612"));
    Run("answers['M.f'] = nil");
    C_TProperty bools(1003, &owner, I_TProperty::TBool, 1, true);
    const bool yes = true;
    EXPECT_TRUE(m_bridge->CallFunction(QStringLiteral("M.f"), &bools, 0, &yes, nullptr));
    C_TProperty texts(1004, &owner, I_TProperty::TString, 1, true);
    const QString text = QStringLiteral("é");
    EXPECT_TRUE(m_bridge->CallFunction(QStringLiteral("M.f"), &texts, 1, &text, &text));
    EXPECT_EQ(TakeCalls(), (QStringList{QStringLiteral("M.f(3355443,1001,2,7,8)"), QStringLiteral("M.f(9,3355443,1001,0,8)"),
                                        QStringLiteral("M.f(3355443,1002,0,0.10000000149012)"),
                                        QStringLiteral("M.f(3355443,1003,0,true)"), QStringLiteral("M.f(3355443,1004,1,é,é)")}));

    // Type 7 is one the call does not know, so it must give up after the function, the numbers 1
    // and 2 and the ids may already have been pushed.
    C_TProperty odd(1005, &owner, 7, 1, true);
    lua_pushinteger(m_bridge->GetLuaState(), 5);
    EXPECT_FALSE(m_bridge->CallFunction(QStringLiteral("M.f(1,2)"), &odd, 0, &seven, nullptr));
    // Only the 5 pushed beforehand is left: the abandoned call removed its own values and nothing
    // more.
    EXPECT_EQ(Top(), 1);
    // Without values the kind is not read.
    EXPECT_TRUE(m_bridge->CallFunction(QStringLiteral("M.f"), &odd, 0, nullptr, nullptr));
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(TakeBridgeLog(), QStringList{QStringLiteral("ERROR C_TLUABridge::CallFunction() > unknow type")});

    Run("answers['M.f'] = function() error('bad', 0) end");
    EXPECT_FALSE(m_bridge->CallFunction(QStringLiteral("M.f"), &longs, 0, &seven, nullptr));
    // The 5 still on the stack is listed before the error message, because the stack text covers
    // the values below the call too.
    EXPECT_EQ(TakeBridgeLog(), (QStringList{QStringLiteral("ERROR <SCRIPT> SYSTEM > LUA error during M.f()+ execution : \r\n callstack:5, bad"),
                                            QStringLiteral("ERROR <SCRIPT> SYSTEM > M.f() LUA function internal error: LUA_ERRRUN")}));
    EXPECT_EQ(Top(), 1);
}

// Called from Lua, it tells failure from an empty answer by the number of results: none when the
// lookup or the call fails, exactly one otherwise. That is why the checks count with select('#',
// ...), since a missing result and nil would otherwise look alike.
TEST_F(BridgeCalls, TCallFunctionCallsByNameAndReturnsTheFirstResult)
{
    ASSERT_TRUE(InitEntries());
    // Registered by the test as a global function, so that the script lines below can call it
    // directly.
    lua_register(m_bridge->GetLuaState(), "TCallFunction", &C_TLUABridge::TCallFunction);
    TakeCalls();
    TakeBridgeLog();
    EXPECT_EQ(Eval("TCallFunction('math.max', 4, 9)"), QStringLiteral("9"));
    // The number in the name comes first and the caller's arguments follow, giving pair(5,1).
    EXPECT_EQ(Eval("TCallFunction('_G.pair(5)', 1)"), QStringLiteral("true"));
    EXPECT_EQ(TakeCalls(), QStringList{QStringLiteral("pair(5,1)")});
    EXPECT_EQ(Eval("select('#', TCallFunction('_G.boom'))"), QStringLiteral("0"));
    EXPECT_EQ(TakeBridgeLog(), QStringList{QStringLiteral("ERROR TCallFunction() > LUA error during _G.boom() execution : x")});
    EXPECT_EQ(Eval("select('#', TCallFunction('_G.nope', 1))"), QStringLiteral("0"));
    EXPECT_EQ(Eval("select('#', TCallFunction(12))"), QStringLiteral("0"));
    // Trailing nils are passed on as real arguments: the called select counts both of them.
    EXPECT_EQ(Eval("TCallFunction('_G.select', '#', nil, nil)"), QStringLiteral("2"));
    Run("function nothing() end");
    // The function returns nothing, but one result is asked for, so Lua fills it with nil and the
    // count is 1.
    EXPECT_EQ(Eval("select('#', TCallFunction('_G.nothing'))"), QStringLiteral("1"));
    // An error value that is a table has no text, so the logged line ends after the colon.
    Run("function raiseTable() error({}) end");
    EXPECT_EQ(Eval("select('#', TCallFunction('_G.raiseTable'))"), QStringLiteral("0"));
    const QStringList log = TakeBridgeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR TCallFunction() > LUA error during _G.raiseTable() execution : ")));
}

TEST_F(BridgeCalls, StackTextListsFramesThenValues)
{
    ASSERT_TRUE(InitWith("function TInitLocal() end\n"
                         "function probe()\n"
                         "  return OLK.Test.StackText(true, 3, 0.5, 3355443, 'a\\\\b', {}, nil)\n"
                         "end\n"));
    const QString text = Eval("probe()");
    // Numbers are written with six significant digits, so 3355443 becomes 3.35544e+06; backslashes
    // turn into slashes, a table shows only its type, and a nil at the end is still listed.
    const QString values = QStringLiteral("true, 3, 0.5, 3.35544e+06, a/b, table, nil");
    // The innermost frame comes first, with the chunk name and the line being executed.
    ASSERT_TRUE(text.startsWith(QStringLiteral("\r\n callstack:\r\n file=[string \"function TInitLocal() end...\"] line=3 : "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" : ") + values)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n file=")), 2);  // probe, then the evaluated chunk
    EXPECT_FALSE(text.contains(QLatin1Char('\\')));
}
