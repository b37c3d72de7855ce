// Start-up of a script host: the libraries with and without developer mode, the order in
// which the library and package scripts see each other, the folder globals, the results of
// Init, the global mode and the end of the state.
#include "c_tluabridgetest.h"

#include <lua.hpp>

namespace {
// The switch is given here as a number, while the test with the text value addresses it through
// the key "#18#", so a change of one needs a change of the other.
constexpr int kDevModeOption = 18;

// [] -> [string.dump of an empty function]
QByteArray CompiledChunk()
{
    // The chunk is compiled in a throwaway state. luaL_loadstring leaves the compiled function on
    // top of the stack, where lua_dump reads it. Run, the chunk would define TInitLocal, so a
    // start-up that fails on it fails because of its binary form and not for want of that
    // function.
    lua_State* L = luaL_newstate();
    luaL_loadstring(L, "function TInitLocal() end");
    QByteArray chunk;
    lua_dump(
        L,
        [](lua_State*, const void* data, size_t size, void* out) {
            // lua_dump hands the chunk over in several pieces, so they are appended; a result of 0
            // tells it to go on.
            static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), int(size));
            return 0;
        },
        &chunk);
    lua_close(L);
    return chunk;
}
}  // namespace

class BridgeStartUp : public C_TLuaBridgeTest
{
};

TEST_F(BridgeStartUp, WithoutDeveloperModeScriptsHaveNoSystemLibrariesAndLoadTextOnly)
{
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    for (const char* name : {"io", "os", "debug", "bit32", "_G['socket.core']", "mime", "package.loadlib"})
        EXPECT_EQ(Eval(name), QStringLiteral("nil")) << name;
    // The base library's table is the global table itself, reachable under the name "base" as
    // well.
    EXPECT_EQ(Eval("base == _G"), QStringLiteral("true"));
    // The expected text joins 7, floor(2.5) = 2, the concatenated 1 and the type name "function",
    // one result from each of four libraries that stay open.
    EXPECT_EQ(Eval("string.format('%d', 7) .. math.floor(2.5) .. table.concat({1}) .. type(coroutine.create)"),
              QStringLiteral("721function"));
    // A stock Lua state has four searchers: preload, Lua files, C libraries and the all-in-one C
    // loader. Two remain here, and the developer mode test expects all four.
    EXPECT_EQ(Eval("#package.searchers"), QStringLiteral("2"));

    // Binary chunks are refused by every way in; text chunks still load.
    EXPECT_EQ(Eval("select(2, load(string.dump(function() end))) ~= nil"), QStringLiteral("true"));
    EXPECT_EQ(Eval("load(string.dump(function() end))"), QStringLiteral("nil"));
    // Asking for mode 'b' outright must not lift the restriction.
    EXPECT_EQ(Eval("load(string.dump(function() end), 'x', 'b')"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("load('return 6 * 7')()"), QStringLiteral("42"));
    // The environment argument has to reach the chunk: here it is an empty table and the chunk
    // still returns its argument 5, and in the next check x resolves to 9 in the table that was
    // passed.
    EXPECT_EQ(Eval("load('return ...', 'chunk', 't', {})(5)"), QStringLiteral("5"));
    EXPECT_EQ(Eval("load('return x', 'chunk', 't', {x = 9})()"), QStringLiteral("9"));

    const QString compiled = m_packageFolder + QStringLiteral("compiled.lua");
    // The same binary chunk is written twice: under this full path for loadfile and dofile, and as
    // binmod.lua for require, which finds it by module name.
    WriteFile(compiled, CompiledChunk());
    WriteFile(m_packageFolder + QStringLiteral("textmod.lua"), "return { answer = 41 + 1 }");
    WriteFile(m_packageFolder + QStringLiteral("binmod.lua"), CompiledChunk());
    // PACKAGE_DIR_UTF8 ends with a slash, so the pattern can follow directly: 'textmod' becomes
    // textmod.lua in the package folder, and require looks nowhere else for Lua files.
    Run("package.path = PACKAGE_DIR_UTF8 .. '?.lua'");
    EXPECT_EQ(Eval("loadfile('" + compiled.toUtf8() + "')"), QStringLiteral("nil"));
    // dofile raises where loadfile returns nil and a message, so it runs under pcall and select
    // picks the message.
    EXPECT_TRUE(Eval("select(2, pcall(dofile, '" + compiled.toUtf8() + "'))").contains(QStringLiteral("binary")));
    EXPECT_EQ(Eval("require('textmod').answer"), QStringLiteral("42"));
    // "error loading module" means the file was found and then refused. A wrong search path would
    // give "not found" instead, as the check for 'socket' does.
    EXPECT_TRUE(Run("require('binmod')").contains(QStringLiteral("error loading module 'binmod'")));
    EXPECT_TRUE(Run("require('socket')").contains(QStringLiteral("module 'socket' not found")));
}

TEST_F(BridgeStartUp, DeveloperModeOpensTheSystemLibrariesAndSocketsAndLoadsBinaryChunks)
{
    // The option has to be set before Init, since that is when the libraries are opened.
    m_main->SetConfOption(kDevModeOption, 1, false);
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    // Six names are tested at once, so the expected text is "table" six times over.
    EXPECT_EQ(Eval("type(io) .. type(os) .. type(debug) .. type(bit32) .. type(_G['socket.core']) .. type(mime)"),
              QStringLiteral("tabletabletabletabletabletable"));
    EXPECT_EQ(Eval("type(_G['socket.core'].tcp)"), QStringLiteral("function"));
    EXPECT_EQ(Eval("type(package.loadlib)"), QStringLiteral("function"));
    EXPECT_EQ(Eval("#package.searchers"), QStringLiteral("4"));
    EXPECT_EQ(Eval("type(load(string.dump(function() return 3 end)))"), QStringLiteral("function"));

    // A package script still ends at its first zero byte, so a compiled one fails, though as
    // a cut chunk rather than a refused one.
    NewBridge();
    // Taking the log also empties it, so the text checked below comes from the second start alone.
    TakeBridgeLog();
    EXPECT_FALSE(InitWith(CompiledChunk()));
    const QString log = TakeBridgeLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("truncated precompiled chunk"))) << log.toStdString();
}

TEST_F(BridgeStartUp, DeveloperModeOptionThatIsNotANumberReadsAsOff)
{
    m_main->SetConfString(QStringLiteral("#18#"), QStringLiteral("yes"), false);
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    EXPECT_EQ(Eval("io"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("package.loadlib"), QStringLiteral("nil"));
}

TEST_F(BridgeStartUp, LibraryAndPackageScriptsRunInOrderWithTheFolderGlobals)
{
    // The package script copies setByOLK in its main chunk, before TInitLocal is called. The copy
    // can hold a value only if TSystem/OLK.lua ran earlier in the same state.
    WriteFile(m_libraries + QStringLiteral("TSystem/OLK.lua"), ReadFixture("bridge_olk.lua"));
    ASSERT_TRUE(InitWith("seenByPackage = setByOLK\nfunction TInitLocal() end"));
    EXPECT_EQ(Eval("seenByUtf8.OLK"), QStringLiteral("table"));
    // FLAG_FOCUS is still nil for utf8_filenames.lua but is 0 for OLK.lua in the next test, while
    // TLog is already a function for the former. Moving the registration of the constants ahead of
    // utf8_filenames.lua would break this check.
    EXPECT_EQ(Eval("seenByUtf8.FLAG_FOCUS"), QStringLiteral("nil"));
    // The host publishes canonical paths, with links resolved, so the expected value goes through
    // canonicalPath too. That call returns no trailing slash, hence the one added here.
    EXPECT_EQ(Eval("seenByOLK.PACKAGE_DIR"), QDir(m_packageFolder).canonicalPath() + QLatin1Char('/'));
    EXPECT_EQ(Eval("seenByOLK.Color"), QStringLiteral("table"));
    EXPECT_EQ(Eval("seenByPackage"), QStringLiteral("from OLK.lua"));
    EXPECT_EQ(Eval("LIBRARIES_DIR"), QDir(m_libraries).canonicalPath() + QLatin1Char('/'));
    EXPECT_EQ(Eval("LIBRARIES_DIR_UTF8"), Eval("LIBRARIES_DIR"));
    EXPECT_EQ(Eval("CONFIG_DIR"), QStringLiteral("nil"));
}

// Needs the global functions and the constants registered in the state.
TEST_F(BridgeStartUp, LibraryScriptsSeeTheGlobalFunctionsAndConstants)
{
    WriteFile(m_libraries + QStringLiteral("TSystem/OLK.lua"), ReadFixture("bridge_olk.lua"));
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    EXPECT_EQ(Eval("seenByUtf8.TLog"), QStringLiteral("function"));
    EXPECT_EQ(Eval("seenByOLK.FLAG_FOCUS"), QStringLiteral("0"));
}

// Needs the global functions and the constants registered in the state.
TEST_F(BridgeStartUp, AScriptThatReplacesAGlobalChangesItsOwnStateOnly)
{
    // The first script overwrites a registered function and a registered constant. The second
    // bridge starts a state of its own, where TLog is a function and zoneAll is 255 again.
    ASSERT_TRUE(InitWith("TLog = 5 zoneAll = 'mine' function TInitLocal() end"));
    EXPECT_EQ(Eval("TLog"), QStringLiteral("5"));
    NewBridge();
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    EXPECT_EQ(Eval("type(TLog)"), QStringLiteral("function"));
    EXPECT_EQ(Eval("zoneAll"), QStringLiteral("255"));
}

TEST_F(BridgeStartUp, WithoutUtf8FilenamesTheFolderChunkFailsOnceAndStartUpGoesOn)
{
    QFile::remove(m_libraries + QStringLiteral("utf8_filenames.lua"));
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    const QStringList log = TakeBridgeLog();
    // The missing file and the folder chunk that depends on it must together give one such line,
    // not two.
    EXPECT_EQ(CountContaining(log, QStringLiteral("C_TLUABridge::Init() fail to load utf8_filenames ")), 1) << log.join('\n').toStdString();
    EXPECT_EQ(Eval("initLocalArgs.n"), QStringLiteral("1"));
    // The plain folder names depend on convertFromUtf8 and stay nil without it, while the _UTF8
    // names are set regardless. Scripts can rely on the latter.
    EXPECT_EQ(Eval("LIBRARIES_DIR"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("PACKAGE_DIR"), QStringLiteral("nil"));
    // The last characters of both paths are joined, so "//" means that each one ends with a slash.
    EXPECT_EQ(Eval("LIBRARIES_DIR_UTF8:sub(-1) .. PACKAGE_DIR_UTF8:sub(-1)"), QStringLiteral("//"));
}

TEST_F(BridgeStartUp, ScriptFolderThatDoesNotExistGivesASlashAndNoScript)
{
    EXPECT_FALSE(m_bridge->Init(QDir::homePath() + QStringLiteral("/no/such/folder/Main.lua")));
    // canonicalPath of a folder that does not exist is an empty string; with the slash appended,
    // "/" remains.
    EXPECT_EQ(Eval("PACKAGE_DIR_UTF8"), QStringLiteral("/"));
    const QStringList log = TakeBridgeLog();
    // An unreadable script is not reported as a load error. Start-up goes on and fails at the
    // missing TInitLocal, which gives the one message to the window.
    EXPECT_EQ(CountContaining(log, QStringLiteral("fail to open LUA script")), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR C_TLUABridge::Init() the TInitLocal() LUA function doesn't exists")));
    EXPECT_EQ(FilesUnreadableMessages(), 1);
}

TEST_F(BridgeStartUp, UtfFilenamesThatFailIsReportedAndStartUpGoesOn)
{
    // convertFromUtf8 is defined before the error is raised, so it outlives the failed run. Level
    // 0 keeps the position out of the message, which lets the log line be compared whole.
    WriteFile(m_libraries + QStringLiteral("utf8_filenames.lua"), "function convertFromUtf8(p) return p end error('bad lib', 0)");
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    const QStringList log = TakeBridgeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR C_TLUABridge::Init() fail to load utf8_filenames \r\n callstack:bad lib")))
        << log.join('\n').toStdString();
    EXPECT_NE(Eval("PACKAGE_DIR"), QStringLiteral("nil"));  // the folder chunk found convertFromUtf8
}

TEST_F(BridgeStartUp, KitLibraryErrorsStaySilent)
{
    // One library fails to compile and the other fails while running; neither may log an error or
    // stop Init, unlike a failing utf8_filenames.lua.
    for (const QByteArray& library : {QByteArray("this is not lua"), QByteArray("error('kit', 0)")}) {
        WriteFile(m_libraries + QStringLiteral("TSystem/OLK.lua"), library);
        NewBridge();
        TakeBridgeLog();
        EXPECT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
        for (const QString& line : TakeBridgeLog()) EXPECT_FALSE(line.startsWith(QStringLiteral("ERROR"))) << line.toStdString();
    }
}

// Each failing package script ends Init with its own lines; a good one starts.
TEST_F(BridgeStartUp, InitResultsForEachKindOfPackageScript)
{
    struct S_Case
    {
        const char* name;
        // A byte array, because one script holds a zero byte that a C string would end at.
        QByteArray script;
        bool result;
        int messages;  // 95 to the window
        // Both lists hold parts of the joined log: the first must all occur, the second must not
        // occur at all.
        QStringList present;
        QStringList absent;
    };
    const QString scriptPath = m_packageFolder + QStringLiteral("Test.lua");
    // The zero-byte script needs its length spelled out: 25 characters of code, the zero and 16 of
    // text make 42. It succeeds because reading stops at the zero. The byte-order mark is a
    // literal of its own, since the "f" of "function" would otherwise be read as one more hex
    // digit of the last escape. An error value that is not a string is logged by its type, as in
    // "callstack:table".
    const S_Case cases[] = {
        {"binary chunk refused", CompiledChunk(), false, 1, {QStringLiteral("attempt to load a binary chunk")}, {}},
        {"syntax error", "function TInitLocal( end", false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() fail to open LUA script \r\n callstack:[string \"function TInitLocal( end\"]:1:")},
         {QStringLiteral("doesn't exists"), QStringLiteral("InitLocal ---")}},
        {"byte-order mark", "\xEF\xBB\xBF" "function TInitLocal() end", false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() fail to open LUA script ")}, {QStringLiteral("doesn't exists")}},
        {"compiled chunk", CompiledChunk(), false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() fail to open LUA script ")}, {QStringLiteral("doesn't exists")}},
        {"raising main chunk", "error({})", false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() fail to open LUA script \r\n callstack:table")}, {}},
        {"no TInitLocal", "x = 1", false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() the TInitLocal() LUA function doesn't exists")},
         {QStringLiteral("internal error"), QStringLiteral("InitLocal ---")}},
        {"TInitLocal that raises", "function TInitLocal() error('x', 0) end", false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() > LUA error during TInitLocal() execution : \r\n callstack:x"),
          QStringLiteral("ERROR <SCRIPT> SYSTEM > TInit() LUA function internal error: LUA_ERRRUN")},
         {}},
        {"TInitLocal that raises nil", "function TInitLocal() error(nil) end", false, 1,
         {QStringLiteral("ERROR C_TLUABridge::Init() > LUA error during TInitLocal() execution : \r\n callstack:nil")}, {}},
        {"text after a zero byte", QByteArray("function TInitLocal() end\0 this is not lua", 42), true, 0, {}, {}},
        {"success", "function TInitLocal() end", true, 0,
         {QStringLiteral("SCRIPT SYSTEM > Load script ") + scriptPath,
          QStringLiteral("SIGNIFICANT ***°°°+++--- InitLocal ---+++°°°***")},
         {QStringLiteral("ERROR")}},
    };
    for (const S_Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new bridge and emptied records let the message count and the log belong to this case
        // alone.
        NewBridge();
        m_gui.m_calls.clear();
        TakeBridgeLog();
        EXPECT_EQ(InitWith(test.script), test.result);
        EXPECT_EQ(FilesUnreadableMessages(), test.messages);
        for (const auto& message : m_gui.Messages(TGuiMessage::CORE_FILES_UNREADABLE)) {
            EXPECT_EQ(message.value, 0);
            EXPECT_TRUE(message.text.isEmpty());
        }
        EXPECT_NE(m_bridge->GetLuaState(), nullptr) << "a failed Init leaves the state open";
        // Failure paths must leave the Lua stack balanced just as success does.
        EXPECT_EQ(Top(), 0);
        const QStringList log = TakeBridgeLog();
        const QString all = log.join(QLatin1Char('\n'));
        for (const QString& text : test.present) EXPECT_TRUE(all.contains(text)) << text.toStdString() << "\n" << all.toStdString();
        for (const QString& text : test.absent) EXPECT_FALSE(all.contains(text)) << text.toStdString();
    }
}

TEST_F(BridgeStartUp, TInitLocalReceivesTheStartTextAsItsOneArgument)
{
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    // The three parts are the argument count 1, its type and its text. With no start text the
    // script gets an empty string, not nil.
    EXPECT_EQ(Eval("initLocalArgs.n .. initLocalArgs.kind .. '[' .. initLocalArgs.text .. ']'"), QStringLiteral("1string[]"));
    m_main->SetPackageStartText(QStringLiteral("é"));
    NewBridge();
    ASSERT_TRUE(InitWith(ReadFixture("bridge_minimal.lua")));
    EXPECT_EQ(Eval("initLocalArgs.text"), QStringLiteral("é"));
}

TEST_F(BridgeStartUp, GlobalModeFollowsThePhasesOfEveryPackage)
{
    // The mode is static and outlives a bridge, so Init has to clear a value it finds set.
    C_TLUABridge::s_globalMode = true;  // left by an earlier package
    ASSERT_TRUE(InitEntries());
    EXPECT_EQ(Eval("modes.TInitLocal"), QStringLiteral("false"));
    EXPECT_TRUE(m_bridge->InitGlobalRes(true));
    EXPECT_EQ(Eval("modes.TInitGlobalRes"), QStringLiteral("true"));
    // Cleared by hand, so that InitGlobal must set the mode itself and cannot pass on what
    // InitGlobalRes left.
    C_TLUABridge::s_globalMode = false;
    EXPECT_TRUE(m_bridge->InitGlobal(false));
    EXPECT_EQ(Eval("modes.TInitGlobal"), QStringLiteral("true"));
    EXPECT_EQ(TakeCalls(), (QStringList{QStringLiteral("TInitLocal()"), QStringLiteral("TInitGlobalRes(true)"),
                                        QStringLiteral("TInitGlobal(false)")}));
    C_TLUABridge::s_globalMode = false;
    m_bridge->SetGlobalMode();
    EXPECT_TRUE(C_TLUABridge::s_globalMode);
    // The centring is static as well. Shut has to reset both, or the next package would start with
    // this one's values.
    C_TLUABridge::s_centring.m_set = true;
    EXPECT_TRUE(m_bridge->Shut());
    EXPECT_FALSE(C_TLUABridge::s_globalMode);
    EXPECT_FALSE(C_TLUABridge::s_centring.m_set);
}

TEST_F(BridgeStartUp, DeletingABridgeClosesItsStateWithoutTShut)
{
    // Closing a Lua state runs the pending finalizers, so the note 'closed' proves that lua_close
    // took place. A note from TShut would show that the script's own end function had been called.
    const QByteArray script =
        "holder = setmetatable({}, {__gc = function() OLK.Test.Note('closed') end})\n"
        "function TShut() OLK.Test.Note('TShut') return true end\n";
    // Init fails (no TInitLocal): the state stays open until the bridge goes.
    EXPECT_FALSE(InitWith(script));
    ASSERT_NE(m_bridge->GetLuaState(), nullptr);
    // Cleared just before the deletion, so the trace holds the destructor's line only.
    TestSupport::TraceClear();
    m_bridge.reset();
    EXPECT_EQ(BridgeTest::Notes(), QStringList{QStringLiteral("closed")});
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TLUABridge::~C_TLUABridge")});
}
