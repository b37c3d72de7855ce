// The debugging, saving, camera, resource, input, desktop and session globals against random
// argument lists from one seed: each global is called kCallsPerGlobal times, with a count of
// arguments near the one it accepts or anywhere up to 13, each drawn from nil, booleans,
// integers around 0, -1, 2^31, 2^53 and 2^63, NaN, the infinities, the world's item and
// resource numbers, texts ("", embedded NUL, invalid UTF-8, "..", absolute paths, 4 KiB),
// tables (one whose metamethods raise), functions, a coroutine and kit objects; then once per
// argument position with a 1 MB text. The world is the item world with the recording window,
// the desktop and prompt recorders, the test clock and the back end absent (the loopback
// port that refuses at once), with a token set, so that the back-end globals make their
// requests. After each call the state's stack holds what it held before plus the results,
// none of them a function, thread or userdata (a body that returned more than it pushed
// would hand back its own arguments), the script's next statement runs, and the global
// raised nothing. The globals are named here, not taken from the registry, so that each
// body is fuzzed as soon as its row names it.
#include "c_titemglobalsworld.h"

#include "c_tdesktoprecorder.h"
#include "c_tlogfile.h"
#include "c_tnolube.h"
#include "c_tpromptrecorder.h"
#include "c_trecordingadmingui.h"
#include "c_tscopedscriptglobalbody.h"
#include "c_ttestclock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <random>

// The sanitizer runtime's own entry, present only in the sanitizer twin of this program.
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace GlobalsFuzzCases {
// The seed of every run; QELLAN_FUZZ_SEED gives another, for longer runs by hand.
constexpr quint32 kSeed = 0x45d1f2a7u;
constexpr int kCallsPerGlobal = 1000;
// The sanitizer twin runs the same count: with every body in place the file stays well
// under a minute there (about 25 s on two loaded cores, most of it TOpenImageFolder's picker).
constexpr int kCallsPerGlobalUnderSanitizers = 1000;
// Failures written per global: the first ones say enough, the rest only count.
constexpr int kReportedFailures = 5;
constexpr int kMostArguments = 13;

struct S_TFamily
{
    const char* m_name;
    QList<const char*> m_globals;
};

// The globals of each family, as the registry names them.
const S_TFamily kFamilies[] = {
    {"Debugging",
     {"TLog", "TUsage", "TExit", "TDump", "TSetDebugMode", "TBreakPoint", "TIsUnplugged", "TSetDebug",
      "TSetDebugItem", "TBreak", "TAddProfilerInfo", "TAddProfilerStack", "TCloseProfilerStack"}},
    {"Saving", {"TSaveObject", "TDupplicateObject"}},
    {"Camera",
     {"TGetGlobalPos", "TGetNItemAt", "TScreenToScene", "TSceneToScreen", "TFindNotOverllapingArea", "TSetScrollArea",
      "TScrollInProgress", "TMoveCamera", "TCenterOnItem", "TCameraFollowItem", "TUncenterFromItem"}},
    {"Resources",
     {"TCreateResource", "TCreateSubResource", "TCreateColoredResource", "TGetResourceSize",
      "TMigrateShiftGlobalResource", "TDeleteResource", "TTakeResourceSnapshot"}},
    {"Input",
     {"Tr", "TSetConf", "TGetConf", "TGetFingerStatus", "TIsKeyDown", "TIsKeyboardVisible", "TGetNextChar",
      "TWasKeyPressed", "TGetElapsedMillisecond", "TGetDeltaMsecSinceLastFrame", "TGetAString", "TGetStringSize",
      "TActiveKeyboard", "TSecToString", "TGetCodepage"}},
    {"Desktop",
     {"TPutStringInClipboard", "TPutImageInClipboard", "TSaveImage", "TChooseAFille", "TShowMemebersUI",
      "TSetOptionVisible", "TOpenImageFolder", "TExcelFileChosenByUser", "TOpenExportFolder", "TOpenDemoFolder",
      "TTakeScreenShot", "ZErizeWebcam", "ZErizeCustomDevice", "TIsPanelContactVisible", "TExtractHDPage"}},
    {"Session",
     {"TLoadCustomMeeting", "TLoadMeeting", "TDeleteMeeting", "TRenameMeeting", "TIsLogged", "TResetPassword",
      "TCreateMeeting", "TGetMeetingInfo", "TDisconnect", "TSetWebViewUrl", "TShowWebView", "TOpenUrl", "TCheckUrl",
      "TOpenFile", "TTSendMessage", "TGetLastMessages", "TGetAppInfo", "TGetOS", "THasUpgradeFailed", "TSendEmail",
      "TGetPublicRooms", "TCreateMyPrivateRoom", "TGetRendererInfo", "TGetActiveMeetings"}},
};

// An argument as a Lua expression, evaluated once in the package's state, and how often it
// is drawn against the others. "$NAME" is the global NAME read at each call: the world's
// numbers, made again when a call deleted what they named.
struct S_TValue
{
    const char* m_expression;
    int m_weight;
};

const S_TValue kValues[] = {
    {"nil", 6}, {"true", 3}, {"false", 3},
    // numbers: counts, ids, scenes, option numbers and the limits of the conversions
    {"0", 4}, {"1", 3}, {"-1", 4}, {"2", 2}, {"3", 2}, {"5", 2}, {"18", 1}, {"49", 1}, {"50", 2}, {"65", 2},
    {"66", 1}, {"100", 1}, {"3355443", 2}, {"2^31 - 1", 1}, {"2^31", 2}, {"-2^31", 1}, {"2^32 - 1", 1},
    {"2^32", 1}, {"2^53", 2}, {"-2^53", 1}, {"2^63", 1}, {"-2^63", 1}, {"1e300", 1}, {"0.5", 1}, {"-0.5", 1},
    {"12.9", 1}, {"1e-300", 1}, {"0/0", 3}, {"math.huge", 2}, {"-math.huge", 2},
    // the world's items and resources
    {"$I", 4}, {"$T", 3}, {"$NOTE", 1}, {"$PHOTO", 1}, {"$PIC", 3}, {"$FONT", 2}, {"$STREAM", 2},
    // texts
    {"''", 3}, {"'x'", 2}, {"'TItem'", 1}, {"'TResources'", 1}, {"'TProperty'", 1}, {"'a\\0b'", 2},
    {"'\\255\\254\\195('", 2}, {"'\\195\\169'", 1}, {"'..'", 1}, {"'../x'", 1}, {"'../../a.png'", 1},
    {"'a..b..c.png'", 1}, {"'a.png'", 1}, {"'/etc/hostname'", 1}, {"'/'", 1}, {"'https://x.test/a'", 1},
    {"'www.x.test'", 1}, {"'ftp://x.test'", 1}, {"'#12'", 1}, {"'#ff8000'", 1}, {"'TPackage'", 1},
    {"'TLocal'", 1}, {"'12'", 1}, {"'Pswd'", 1}, {"'Language'", 1}, {"'#18#'", 1}, {"'verdana_10'", 1},
    {"'a %1 %2'", 1}, {"'m1'", 1}, {"string.rep('ab', 2048)", 1},
    // tables, functions, a coroutine and kit objects
    {"{}", 2}, {"{1, 2, 3}", 1}, {"{{1}, {x = 2}}", 1}, {"Raising", 1}, {"print", 1}, {"function() end", 1},
    {"function() error('called') end", 1}, {"coroutine.create(print)", 1}, {"OLK.Color(1, 2, 3, 4)", 1},
    {"OLK.Rect()", 1}, {"OLK.PointF()", 1}, {"OLK.StringList()", 1},
};

// Each given once in every argument position of every global, after its random calls.
const char* const kBigTexts[] = {
    "string.rep('a', 2^20)",
    "string.rep('a\\0\\255', 349526)",  // 1 MB with NULs and bytes that are no UTF-8
};

// Calls the global with the arguments, then runs the next statement; answers a table made
// before the call (the caller checks it comes back whole), whether the next statement ran,
// the count of results, then the results.
const char* const kDriver = "function FuzzDriver(f, ...)\n"
                            "  local before = {}\n"
                            "  local results = table.pack(f(...))\n"
                            "  local after = true\n"
                            "  return before, after, results.n, table.unpack(results, 1, results.n)\n"
                            "end\n";

// Failures name the family.
void PrintTo(const S_TFamily& family, std::ostream* out)
{
    *out << family.m_name;
}

int CallsPerGlobal()
{
    return __asan_address_is_poisoned ? kCallsPerGlobalUnderSanitizers : kCallsPerGlobal;
}

quint32 Seed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("QELLAN_FUZZ_SEED").toUInt(&ok, 0);
    return ok ? seed : kSeed;
}
}  // namespace GlobalsFuzzCases

// The seams every global may reach, in place before the controller is made and gone after it
// ends (a base constructed before the world, destroyed after it).
struct S_TGlobalsFuzzSeams
{
    C_TScopedTestClock m_clock{1700000000000LL};
    C_TRecordingAdminGUI m_gui;
    C_TDesktopRecorder m_desktop;
    C_TPromptRecorder m_prompts;
};

class C_TGlobalsFuzzWorld : protected S_TGlobalsFuzzSeams, public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        if (HasFatalFailure()) return;
        // The detail lines would only slow the run: the checks read no log.
        C_TLogFile::GetInstance()->EnableLog3(false);
        m_main->AttachGUI(&m_gui, nullptr, false);
        // Signed in, so that the back-end globals make their requests, which the absent back
        // end refuses.
        ASSERT_NE(C_TNoluBE::Get(), nullptr);
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-fuzz"));
        ASSERT_EQ(Run(QStringLiteral("Raising = setmetatable({}, {__index = function() error('index ran') end, "
                                     "__len = function() error('len ran') end, "
                                     "__newindex = function() error('newindex ran') end, "
                                     "__tostring = function() error('tostring ran') end})")),
                  QString());
        ASSERT_EQ(Run(QString::fromLatin1(GlobalsFuzzCases::kDriver)), QString());
        EnsureWorld();
        if (HasFatalFailure()) return;
        MakeValues();
        Drain();
    }
    void TearDown() override
    {
        for (int ref : m_refs) luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
        m_refs.clear();
        m_main->DetachGUI(&m_gui);
        C_TItemGlobalsWorld::TearDown();
    }

    // The items and resources the numbers of the pool name, made again when a call deleted
    // them, and their numbers as the globals $I ... $STREAM read them.
    void EnsureWorld()
    {
        if (!Item(m_item)) {
            C_TItem* item = m_manager->CreateItem(65, true, 0);
            ASSERT_NE(item, nullptr);
            m_item = item->GetID();
            Longs(item, 1001, {1, 2}, true);
        }
        if (!Item(m_shared)) {
            C_TItem* shared = m_manager->CreateItem(65, false, 0);
            ASSERT_NE(shared, nullptr);
            m_shared = shared->GetID();
        }
        // Items of the classes the saving globals look at, without a script object.
        if (!Item(m_note)) m_note = ClassItem(QStringLiteral("Postit"));
        if (!Item(m_photo)) m_photo = PhotoItem();
        // A name of its own each time: a deleted resource's name stays taken.
        if (!Resource(m_picture)) m_picture = LocalPicture(QStringLiteral("fuzz_pic_%1").arg(++m_made), 64, 32);
        if (!Resource(m_font)) m_font = Font(QStringLiteral("fuzz_font_%1").arg(++m_made), QStringLiteral("Arial"));
        if (!Resource(m_stream)) m_stream = ImageStream();
        ASSERT_EQ(Run(QStringLiteral("I = %1; T = %2; NOTE = %3; PHOTO = %4; PIC = %5; FONT = %6; STREAM = %7")
                          .arg(m_item)
                          .arg(m_shared)
                          .arg(m_note)
                          .arg(m_photo)
                          .arg(m_picture)
                          .arg(m_font)
                          .arg(m_stream)),
                  QString());
    }

    // The resource of that number; none for 0, which the manager answers with a resource of
    // its own.
    C_TResource* Resource(quint32 id) const { return id ? m_resources->GetResource(id) : nullptr; }

    quint32 ClassItem(const QString& className)
    {
        C_TItem* item = m_manager->CreateItem(65, true, 0);
        EXPECT_NE(item, nullptr) << className.toStdString();
        if (!item) return 0;
        item->SetClass(className);
        return item->GetID();
    }

    // A picture item with its scene object in scene 65, showing a picture of its own that no
    // number of the pool names.
    quint32 PhotoItem()
    {
        if (!Resource(m_photoPicture))
            m_photoPicture = LocalPicture(QStringLiteral("fuzz_photo_%1").arg(++m_made), 48, 24);
        C_TItem* item = m_manager->CreateItem(65, true, 0);
        EXPECT_NE(item, nullptr);
        if (!item) return 0;
        item->SetType(1);
        item->SetClass(QStringLiteral("Photo"));
        Floats(item, 1, {0, 0, 0, 0});
        Longs(item, 5, {qint32(m_photoPicture)});
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        return item->GetID();
    }

    // The pool's values, each evaluated once into the registry (nil as LUA_REFNIL, which
    // reads back as nil), and the weights' running sums.
    void MakeValues()
    {
        int total = 0;
        for (const GlobalsFuzzCases::S_TValue& value : GlobalsFuzzCases::kValues) {
            m_refs << Evaluate(value.m_expression);
            total += value.m_weight;
            m_weightSums << total;
        }
        for (const char* text : GlobalsFuzzCases::kBigTexts) m_bigRefs << Evaluate(text);
    }
    int Evaluate(const char* expression)
    {
        if (expression[0] == '$') return LUA_NOREF;
        const QByteArray code = QByteArray("return ") + expression;
        if (luaL_loadbuffer(m_L, code.constData(), size_t(code.size()), "=fuzz") != LUA_OK ||
            lua_pcall(m_L, 0, 1, 0) != LUA_OK) {
            ADD_FAILURE() << expression << ": " << lua_tostring(m_L, -1);
            lua_pop(m_L, 1);
            return LUA_REFNIL;
        }
        return luaL_ref(m_L, LUA_REGISTRYINDEX);
    }

    int DrawValue(std::mt19937& random) const
    {
        std::uniform_int_distribution<int> pick(0, m_weightSums.last() - 1);
        const int at = pick(random);
        return int(std::upper_bound(m_weightSums.begin(), m_weightSums.end(), at) - m_weightSums.begin());
    }
    void PushValue(int index) const
    {
        const char* expression = GlobalsFuzzCases::kValues[index].m_expression;
        if (expression[0] == '$')
            lua_getglobal(m_L, expression + 1);
        else
            lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_refs[index]);
    }

    // The count of arguments of one call: mostly one the global accepts or one off it, else
    // any count up to kMostArguments.
    static int DrawCount(const S_TArgCount& accepted, std::mt19937& random)
    {
        std::uniform_int_distribution<int> kind(0, 9);
        const int low = accepted.IsTested() ? accepted.m_min : 0;
        const int high = accepted.IsTested() && accepted.m_max != S_TArgCount::kNoLimit ? accepted.m_max : low + 3;
        switch (kind(random)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: return std::uniform_int_distribution<int>(low, high)(random);
        case 5: return qMax(0, low - 1);
        case 6: return qMin(GlobalsFuzzCases::kMostArguments, high + 1);
        default: return std::uniform_int_distribution<int>(0, GlobalsFuzzCases::kMostArguments)(random);
        }
    }

    // One call of the global through the driver, from a stack holding two marks; "" when it
    // answered as a global must, else what went wrong.
    QString CallOnce(const char* name, const QList<int>& arguments, int bigText = -1, int bigAt = -1)
    {
        const int base = lua_gettop(m_L);
        lua_pushliteral(m_L, "mark below the call");
        lua_pushinteger(m_L, 4711);
        lua_getglobal(m_L, "FuzzDriver");
        lua_getglobal(m_L, name);
        for (int i = 0; i < arguments.size(); ++i) {
            if (i == bigAt)
                lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_bigRefs[bigText]);
            else
                PushValue(arguments[i]);
        }
        QString fault;
        if (lua_pcall(m_L, arguments.size() + 1, LUA_MULTRET, 0) != LUA_OK) {
            fault = QStringLiteral("raised: ") + QString::fromUtf8(lua_tostring(m_L, -1)).left(300);
        } else {
            const int top = lua_gettop(m_L);
            const int results = top - base - 5;
            if (results < 0 || !lua_istable(m_L, base + 3) || !lua_toboolean(m_L, base + 4) ||
                !lua_isnumber(m_L, base + 5))
                fault = QStringLiteral("the statement after the call did not run whole");
            else if (lua_tointeger(m_L, base + 5) != results)
                fault = QStringLiteral("%1 results, the stack holds %2 above the call").arg(lua_tointeger(m_L, base + 5)).arg(results);
            for (int i = base + 6; fault.isEmpty() && i <= top; ++i) {
                const int type = lua_type(m_L, i);
                if (type == LUA_TFUNCTION || type == LUA_TTHREAD || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA)
                    fault = QStringLiteral("result %1 is a %2").arg(i - base - 5).arg(QLatin1String(lua_typename(m_L, type)));
            }
        }
        if (fault.isEmpty()) {
            size_t length = 0;
            const char* mark = lua_tolstring(m_L, base + 1, &length);
            if (!mark || std::strcmp(mark, "mark below the call") != 0 || lua_tointeger(m_L, base + 2) != 4711)
                fault = QStringLiteral("the values below the call changed");
        }
        lua_settop(m_L, base);
        return fault;
    }

    static QString Describe(const char* name, const QList<int>& arguments, int bigText = -1, int bigAt = -1)
    {
        QStringList texts;
        for (int i = 0; i < arguments.size(); ++i)
            texts << QLatin1String(i == bigAt ? GlobalsFuzzCases::kBigTexts[bigText]
                                              : GlobalsFuzzCases::kValues[arguments[i]].m_expression);
        return QLatin1String(name) + QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    static const S_TScriptGlobal* Row(const char* name)
    {
        for (int row = 0; row < ScriptGlobalCount(); ++row)
            if (std::strcmp(ScriptGlobal(row).m_name, name) == 0) return &ScriptGlobal(row);
        return nullptr;
    }

    // The pending log lines go: a long run would keep them all.
    static void Drain() { TestSupport::TakeLogLines(); }

    // The random calls of one global, half of them in global mode and a tenth in debug
    // mode, then its big texts; the number of calls that did not answer as a global must.
    int Fuzz(const char* name, quint32 seed)
    {
        const S_TScriptGlobal* row = Row(name);
        if (!row) {
            ADD_FAILURE() << name << " is not in the registry";
            return 1;
        }
        std::mt19937 random(seed ^ qHash(QByteArray(name)));
        const int calls = GlobalsFuzzCases::CallsPerGlobal();
        int failures = 0;
        const auto report = [&](const QString& fault, const QString& call) {
            if (++failures <= GlobalsFuzzCases::kReportedFailures && m_reportFailures)
                ADD_FAILURE() << call.toStdString() << ": " << fault.toStdString() << " (seed " << seed << ")";
        };
        for (int i = 0; i < calls; ++i) {
            C_TLUABridge::s_globalMode = i >= calls / 2;
            // Every tenth call with the call lines, which write the arguments.
            C_TLUABridge::s_scriptDebugMode = i % 10 == 9;
            QList<int> arguments;
            const int count = DrawCount(row->m_count, random);
            for (int a = 0; a < count; ++a) arguments << DrawValue(random);
            const QString fault = CallOnce(name, arguments);
            if (!fault.isEmpty()) report(fault, QStringLiteral("call %1: ").arg(i) + Describe(name, arguments));
            if (i % 50 == 49) {
                Drain();
                EnsureWorld();
            }
        }
        const int positions = qMax(1, row->m_count.IsTested() ? row->m_count.m_min : 1);
        for (int big = 0; big < int(std::size(GlobalsFuzzCases::kBigTexts)); ++big) {
            for (int at = 0; at < positions; ++at) {
                QList<int> arguments;
                for (int a = 0; a < positions; ++a) arguments << DrawValue(random);
                const QString fault = CallOnce(name, arguments, big, at);
                if (!fault.isEmpty()) report(fault, Describe(name, arguments, big, at));
                Drain();
            }
        }
        C_TLUABridge::s_globalMode = false;
        C_TLUABridge::s_scriptDebugMode = false;
        EnsureWorld();
        return failures;
    }

    quint32 m_item = 0;
    quint32 m_shared = 0;
    quint32 m_note = 0;
    quint32 m_photo = 0;
    quint32 m_photoPicture = 0;
    int m_made = 0;  // the resources the world made
    quint32 m_picture = 0;
    quint32 m_font = 0;
    quint32 m_stream = 0;
    QList<int> m_refs;
    QList<int> m_bigRefs;
    QList<int> m_weightSums;
    bool m_reportFailures = true;  // false: Fuzz only counts what went wrong
};

class GlobalsFuzz : public C_TGlobalsFuzzWorld, public ::testing::WithParamInterface<GlobalsFuzzCases::S_TFamily>
{
};

TEST_P(GlobalsFuzz, EveryGlobalAnswersRandomArgumentListsAsAGlobalMust)
{
    const quint32 seed = GlobalsFuzzCases::Seed();
    const int top = lua_gettop(m_L);
    QElapsedTimer timer;
    timer.start();
    for (const char* name : GetParam().m_globals) {
        // TDisconnect ends every channel the room-server manager holds and deletes them: the
        // world's fake channel 0 belongs to the test, so it leaves the manager for these calls.
        const bool closeChannel = std::strcmp(name, "TDisconnect") == 0;
        if (closeChannel) m_slot.Close();
        const int failures = Fuzz(name, seed);
        if (closeChannel) m_slot.OpenAs(kMe, 0);
        EXPECT_EQ(failures, 0) << name;
        // The state still runs scripts, the kit's classes included, and the stack is as it was.
        EXPECT_EQ(Run(QStringLiteral("local c = OLK.Color(1, 2, 3, 4); assert(c)")), QString()) << name;
        EXPECT_EQ(lua_gettop(m_L), top) << name;
        m_gui.m_calls.clear();
        m_desktop.m_urls.clear();
        m_desktop.m_started.clear();
    }
    std::cout << "[ fuzz     ] " << GetParam().m_name << ": " << GetParam().m_globals.size() << " globals, "
              << GlobalsFuzzCases::CallsPerGlobal() << " calls each, seed 0x" << std::hex << seed << std::dec << ", "
              << timer.elapsed() << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Families, GlobalsFuzz, ::testing::ValuesIn(GlobalsFuzzCases::kFamilies),
                         [](const ::testing::TestParamInfo<GlobalsFuzzCases::S_TFamily>& info) {
                             return std::string(info.param.m_name);
                         });

// What the checks catch, with bodies that break the rules in place of one global's.
namespace GlobalsFuzzCases {
// [any ...] -> a Lua error
int RaisingBody(lua_State* L)
{
    return luaL_error(L, "raised by the body");
}
// [any ...] -> [its own arguments]: a count of results it never pushed
int ArgumentsBody(lua_State* L)
{
    return lua_gettop(L);
}
// [any ...] -> [the count of arguments, "ok"]
int SoundBody(lua_State* L)
{
    lua_pushinteger(L, lua_gettop(L));
    lua_pushliteral(L, "ok");
    return 2;
}

int ValueIndex(const char* expression)
{
    for (int i = 0; i < int(std::size(kValues)); ++i)
        if (std::strcmp(kValues[i].m_expression, expression) == 0) return i;
    return -1;
}
}  // namespace GlobalsFuzzCases

class GlobalsFuzzChecks : public C_TGlobalsFuzzWorld
{
};

TEST_F(GlobalsFuzzChecks, CatchABodyThatRaisesOrHandsBackItsArgumentsAndPassASoundOne)
{
    const int print = GlobalsFuzzCases::ValueIndex("print");
    const int text = GlobalsFuzzCases::ValueIndex("'x'");
    ASSERT_GE(print, 0);
    ASSERT_GE(text, 0);
    m_reportFailures = false;
    {
        C_TScopedScriptGlobalBody body("TGetOS", &GlobalsFuzzCases::RaisingBody);
        EXPECT_TRUE(CallOnce("TGetOS", {text}).startsWith(QStringLiteral("raised: "))) << CallOnce("TGetOS", {text}).toStdString();
        EXPECT_EQ(Fuzz("TGetOS", GlobalsFuzzCases::kSeed), GlobalsFuzzCases::CallsPerGlobal() + 2);
    }
    {
        C_TScopedScriptGlobalBody body("TGetOS", &GlobalsFuzzCases::ArgumentsBody);
        EXPECT_EQ(CallOnce("TGetOS", {text, print}), QStringLiteral("result 2 is a function"));
        EXPECT_GT(Fuzz("TGetOS", GlobalsFuzzCases::kSeed), 0);
    }
    {
        C_TScopedScriptGlobalBody body("TGetOS", &GlobalsFuzzCases::SoundBody);
        EXPECT_EQ(CallOnce("TGetOS", {text, print}), QString());
        EXPECT_EQ(Fuzz("TGetOS", GlobalsFuzzCases::kSeed), 0);
    }
}

// The list above is the registry's: 87 names, every one a row, none twice.
TEST(GlobalsFuzzList, NamesEveryGlobalOfTheFamiliesOnce)
{
    QSet<QByteArray> names;
    int count = 0;
    for (const GlobalsFuzzCases::S_TFamily& family : GlobalsFuzzCases::kFamilies) {
        for (const char* name : family.m_globals) {
            ++count;
            names.insert(QByteArray(name));
            bool found = false;
            for (int row = 0; row < ScriptGlobalCount(); ++row) found = found || std::strcmp(ScriptGlobal(row).m_name, name) == 0;
            EXPECT_TRUE(found) << name;
        }
    }
    EXPECT_EQ(count, 87);
    EXPECT_EQ(names.size(), count);
}
