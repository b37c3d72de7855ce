// The input, text and configuration globals as the running package's scripts call them: the
// translations, the settings they may and may not touch, the pointer and key state the widget's
// events leave, the clocks, the text measures and formats, the code page and the keyboard.
#include "../renderer/c_trendererworld.h"
#include "../synch/c_tfakechannelslot.h"

#include "c_tcalltracerecorder.h"
#include "c_tframe.h"
#include "c_tpackagescript.h"
#include "c_tscriptharness.h"  // PrintTo(QString)
#include "c_tscriptlocalclockprobe.h"
#include "c_ttaggingtranslator.h"
#include "s_tlogicalframeserver.h"
#include "tconffiles.h"
#include "tconfoptions.h"
#include "tloglevellines.h"
#include "tscriptglobals.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <lua.hpp>

// Each test runs Lua expressions in the live package's state through Results and compares what
// comes back as "<type>:<text>" strings, then reads the log to see which errors the call wrote. An
// empty result list means the call returned nothing and did not raise, since a raise shows up as
// "error: ...". Reading the log also empties it, so a test makes its calls, takes the lines once
// and checks them before the next group. Around the calls the tests drive the fake clock, widget
// events, the client's settings or a fake channel, and check the saved configuration and the call
// trace.
class ScriptInputGlobals : public C_TRendererWorld
{
protected:
    // The results of "return <expression>" in the package's state, each as "<type>:" and what
    // tostring writes; "error: ..." when the chunk raises. The stack is left as it was found.
    static QStringList Results(const QString& expression)
    {
        // The state is fetched anew on each call, because ReloadPackage replaces it and a kept
        // pointer would go stale.
        lua_State* L = PackageScript::State();
        if (!L) return {QStringLiteral("error: no running package")};
        const int top = lua_gettop(L);
        const QByteArray bytes = (QStringLiteral("return ") + expression).toUtf8();
        QStringList out;
        // The "=" makes Lua use "input" as the chunk name as it stands. Loading and running share
        // one branch because both leave a single message on top of the stack when they fail.
        if (luaL_loadbuffer(L, bytes.constData(), size_t(bytes.size()), "=input") != LUA_OK ||
            lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            out << QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(L, -1));
        } else {
            // Everything above the old top is a result of the chunk, however many there are, so a
            // global that returns nothing adds no entry.
            for (int i = top + 1; i <= lua_gettop(L); ++i) {
                size_t length = 0;
                // Pushes the converted text and leaves the value itself alone, so luaL_typename
                // still sees the real type. The length is passed on because a text may hold NUL
                // bytes.
                const char* text = luaL_tolstring(L, i, &length);
                out << QString::fromUtf8(luaL_typename(L, i)) + QLatin1Char(':') + QString::fromUtf8(text, int(length));
                // Without this pop the pushed text would raise lua_gettop, and the loop would go
                // on to read its own conversions as results.
                lua_pop(L, 1);
            }
        }
        // Drops the results or the error message on both paths, so repeated calls do not fill the
        // stack.
        lua_settop(L, top);
        return out;
    }

    // "LEVEL text" of the lines logged since the last call.
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }

    // The lines that begin with the text.
    static QStringList Starting(const QStringList& lines, const QString& start)
    {
        QStringList out;
        for (const QString& line : lines)
            if (line.startsWith(start)) out << line;
        return out;
    }

    // How many count errors of that function (its log name) were logged since the last look.
    static int CountErrors(const char* function)
    {
        // Takes the whole log, so lines of other kinds are gone afterwards, and two calls made
        // before one look count as 2.
        return Starting(Log(), QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + QLatin1String(function) +
                                   QStringLiteral(" > bad argument list size"))
            .size();
    }

    // A logical frame of that number, as the room server sends it.
    static QByteArray FrameBytes(quint32 number)
    {
        S_TLogicalFrameServer server;
        server.SetFrame(new C_TFrame(number));
        return S_TMessage::ToByte(&server);
    }

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        // A failed ASSERT in the base SetUp returns only from that method, so the failure has to
        // be looked for here before the package is used.
        if (HasFatalFailure()) return;
        ASSERT_NE(PackageScript::State(), nullptr);
        // Throws away what start-up and package loading logged, so the first check in a test sees
        // only its own lines. The trace is cleared for the same reason.
        Log();
        TestSupport::TraceClear();
    }

    QString ConfPath() const { return m_main->GetClientConf().GetPath(); }
    // Looks the value up by the configuration's path rather than asking the client, so a test can
    // tell that a setting was stored. Numbered options are stored under "#<number>#", such as
    // "#5#".
    QString Saved(const QString& key) const { return TestSupport::StoredValue(ConfPath(), key); }

    // The package stopped and started again: a new state, as the next table's.
    void ReloadPackage()
    {
        // The old state must go first: whether the system libraries are there is settled when a
        // state is made, so a changed option shows only in the new one.
        I_TPackageManager::Get()->StopPackage();
        ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("Main")));
        ASSERT_NE(PackageScript::State(), nullptr);
    }

    // sendEvent delivers at once, so the input state can be read on the next line, and the event
    // may live on the caller's stack.
    void SendToWidget(QEvent* event) { QCoreApplication::sendEvent(Widget(), event); }
};

TEST_F(ScriptInputGlobals, ElapsedMillisecondsRunFromTheFirstLocalCallAndFollowTheSessionClock)
{
    // The local count starts at its first call. An earlier call would have fixed the start
    // already, and the first answer would not be 0.
    C_TScriptLocalClockProbe::Forget();
    EXPECT_EQ(Results("TGetElapsedMillisecond()"), QStringList{"number:0"});
    m_clock->Advance(250);
    EXPECT_EQ(Results("TGetElapsedMillisecond()"), QStringList{"number:250"});

    C_TFakeChannelSlot channel(0);
    channel.Open();
    // The frame has to be queued before UpdateFrame, which takes it up and moves the session clock
    // to frame 10.
    channel.Channel().Queue(FrameBytes(10));
    ASSERT_TRUE(channel.Client()->UpdateFrame(true));
    m_clock->Advance(25);
    // The session's time replaces the local one: 600 for frame 10 plus the 25 ms advanced since.
    EXPECT_EQ(Results("TGetElapsedMillisecond()"), QStringList{"number:625"});

    m_main->SetUnpluggedMode(true);
    // Unplugged mode goes back to the local clock, which ran on during the session: 250 + 25 =
    // 275.
    EXPECT_EQ(Results("TGetElapsedMillisecond()"), QStringList{"number:275"});
    m_main->SetUnpluggedMode(false);
    // Surplus arguments are ignored here, with no count error.
    EXPECT_EQ(Results("TGetElapsedMillisecond(1, 2)"), QStringList{"number:625"});
    channel.Close();
    // With the channel closed there is no session to follow, so the local time is given again.
    EXPECT_EQ(Results("TGetElapsedMillisecond()"), QStringList{"number:275"});
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
}

TEST_F(ScriptInputGlobals, TrTranslatesInTheLuaContextAndFillsMarkersWithTexts)
{
    // "Bye" is entered under another context only, so a lookup outside "lua" would show up as
    // "wrong context".
    C_TTaggingTranslator translator(false);
    translator.Add(QStringLiteral("lua"), QStringLiteral("Hello"), QStringLiteral("Bonjour"));
    translator.Add(QStringLiteral("other"), QStringLiteral("Bye"), QStringLiteral("wrong context"));
    translator.Add(QStringLiteral("lua"), QStringLiteral("n %1"), QStringLiteral("nombre %1"));
    struct S_Case
    {
        const char* call;
        QStringList results;
        const char* line;  // the ERROR line it writes, "" for none
    } const cases[] = {
        {"Tr('Hello')", {"string:Bonjour"}, ""},
        {"Tr('Bye')", {"string:Bye"}, ""},
        {"Tr('n %1', 'sept')", {"string:nombre sept"}, ""},
        {"Tr('a %1 %2', 'x')", {"string:a x %2"}, ""},
        {"Tr('a %2 %1', 'x', 'y')", {"string:a y x"}, ""},
        {"Tr('no marker', 'x')", {"string:no marker"}, ""},
        {"Tr('a %1', 5)", {"string:a %1"}, "ERROR <SCRIPT> Tr() args msut be string parameter"},
        {"Tr('a %1 %2', 'x', 5, 'y')", {"string:a x %2"}, "ERROR <SCRIPT> Tr() args msut be string parameter"},
        {"Tr(5)", {}, "ERROR <SCRIPT> Tr() expects a string parameter"},
        {"Tr({})", {}, "ERROR <SCRIPT> Tr() expects a string parameter"},
        {"Tr('')", {"string:"}, ""},
        {"Tr()", {}, "ERROR <SCRIPT> SYSTEM > Tr() > bad argument list size"},
    };
    // Each text fills the lowest marker left: 'a %2 %1' with 'x', 'y' puts x at %1 and y at %2,
    // giving "a y x". An argument that is not a string ends the filling, so 'x', 5, 'y' leaves "a
    // x %2" and the text so far is still returned. A first argument that is not a string returns
    // nothing. The spelling "msut" belongs to the logged line and has to match it.
    for (const S_Case& c : cases) {
        EXPECT_EQ(Results(QLatin1String(c.call)), c.results) << c.call;
        const QStringList errors = Starting(Log(), QStringLiteral("ERROR"));
        if (*c.line) {
            // An ASSERT, because errors[0] below must not be read from an empty list.
            ASSERT_EQ(errors.size(), 1) << c.call;
            EXPECT_TRUE(errors[0].startsWith(QLatin1String(c.line))) << c.call << ": " << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << c.call << ": " << errors.join('\n').toStdString();
        }
    }
}

TEST_F(ScriptInputGlobals, TrTakesLongAndBrokenTextsWithoutHarm)
{
    EXPECT_EQ(Results("#Tr(string.rep('x', 1048576))"), QStringList{"number:1048576"});
    // A single argument fills all 1000 places of %1, and 1000 × 1000 characters give the million.
    EXPECT_EQ(Results("#Tr(string.rep('%1', 1000), string.rep('y', 1000))"), QStringList{"number:1000000"})
        << "every place of the lowest marker is filled";
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
    // A million markers, each to take a million characters: refused, the text kept.
    EXPECT_EQ(Results("#Tr(string.rep('%1', 1000000), string.rep('y', 1000000))"), QStringList{"number:2000000"});
    // The full result would be 10^12 characters. The length stays at 2000000, the million
    // two-character markers, which shows that nothing was filled in.
    const QStringList errors = Starting(Log(), QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QLatin1String("ERROR <SCRIPT> SYSTEM > Tr() > text too long")))
        << errors[0].toStdString();
    // The five are a, NUL, b, the space and the c put in for %1. A text cut at the NUL would have
    // length 1.
    EXPECT_EQ(Results("#Tr('a\\0b %1', 'c')"), QStringList{"number:5"}) << "nothing after the NUL is lost";
    // Only the type is checked, as the bytes are not valid UTF-8 and their replacement is not
    // fixed here.
    EXPECT_EQ(Results("type(Tr('\\xff\\xfe %1', '\\xc3'))"), QStringList{"string:string"});
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
}

TEST_F(ScriptInputGlobals, SetConfSavesNumberedOptionsAndNamedKeys)
{
    EXPECT_EQ(Results("TSetConf(5, 0)"), QStringList());
    EXPECT_EQ(Saved(QStringLiteral("#5#")), QStringLiteral("0"));
    // A text that reads as a number addresses the numbered option, so this overwrites "#5#" and
    // adds no key named 5.
    EXPECT_EQ(Results("TSetConf('5', '1')"), QStringList());
    EXPECT_EQ(Saved(QStringLiteral("#5#")), QStringLiteral("1"));
    EXPECT_EQ(Results("TSetConf('Language', 'fr')"), QStringList());
    EXPECT_EQ(Saved(QStringLiteral("Language")), QStringLiteral("fr"));
    EXPECT_EQ(Results("TSetConf('Language', 'é')"), QStringList());
    EXPECT_EQ(Saved(QStringLiteral("Language")), QStringLiteral("é"));
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());

    // Either argument can be the wrong one. TSetConf(nil, nil) still passes two arguments, so it
    // fails on type and not on count.
    for (const char* call :
         {"TSetConf({}, 1)", "TSetConf('Language', {})", "TSetConf(true, 'x')", "TSetConf(nil, nil)"}) {
        EXPECT_EQ(Results(QLatin1String(call)), QStringList()) << call;
        const QStringList errors = Starting(Log(), QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1) << call;
        EXPECT_TRUE(
            errors[0].startsWith(QLatin1String("ERROR <SCRIPT> TSetConf invalid type - must be int or string - ")))
            << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), int(strlen("ERROR <SCRIPT> TSetConf invalid type - must be int or string - ")))
            << "the stack text follows";
    }
    // The refused table value did not overwrite what was saved before.
    EXPECT_EQ(Saved(QStringLiteral("Language")), QStringLiteral("é"));
    EXPECT_EQ(Results("TSetConf(5)"), QStringList());
    EXPECT_EQ(CountErrors("TSetConf()"), 1);
}

TEST_F(ScriptInputGlobals, GetConfReadsOptionsAsIntegersAndKeysAsTexts)
{
    m_main->SetConfOption(12, 3, false);
    m_main->SetConfString(QStringLiteral("Language"), QStringLiteral("fr"), false);
    // A decoy: TGetConf('12') must give option 12, the number 3, and not this text.
    m_main->SetConfString(QStringLiteral("12"), QStringLiteral("a key named 12"), false);
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@b.test"), false);
    struct S_Case
    {
        const char* call;
        QStringList results;
    } const cases[] = {
        {"TGetConf(12)", {"number:3"}},
        {"TGetConf('12')", {"number:3"}},
        {"TGetConf(4294967308)", {"number:3"}},  // 2^32 + 12: the low 32 bits
        {"TGetConf(0/0)", {"number:0"}},
        {"TGetConf('Language')", {"string:fr"}},
        {"TGetConf('Login')", {"string:ann@b.test"}},
        {"TGetConf('nokey')", {"string:"}},
        {"TGetConf('')", {"string:"}},
    };
    // Options come back as numbers and named keys as strings. NaN gives 0, and an unknown or empty
    // key gives an empty string; none of these logs an error.
    for (const S_Case& c : cases) EXPECT_EQ(Results(QLatin1String(c.call)), c.results) << c.call;
    EXPECT_FALSE(m_main->HasConf(QStringLiteral("nokey"))) << "a read adds no key";
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());

    for (const char* call : {"TGetConf(true)", "TGetConf({})", "TGetConf(nil)"}) {
        EXPECT_EQ(Results(QLatin1String(call)), QStringList()) << call;
        const QStringList errors = Starting(Log(), QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1) << call;
        EXPECT_TRUE(
            errors[0].startsWith(QLatin1String("ERROR <SCRIPT> TGetConf invalid type - must be int or string - ")))
            << errors[0].toStdString();
    }
}

// Developer mode, the custom theme and the package in development are the back end's grant
// at sign-in: a script that turned them on would open the system libraries to the next package.
TEST_F(ScriptInputGlobals, ScriptsCannotTurnOnTheDeveloperOptions)
{
    // All three start at 0 in the client and are then saved, so a change made by any case below
    // can be seen.
    m_main->SetConfOption(TConfOption::DEV_MODE, 0, false);
    m_main->SetConfOption(TConfOption::THEME_CUSTOM, 0, false);
    m_main->SetConfOption(TConfOption::PACKAGE_CUSTOM, 0, false);
    m_main->SaveConf();
    struct S_Case
    {
        const char* call;
        const char* key;  // as the refusal names it
        const char* stored;
    } const cases[] = {
        {"TSetConf(18, 1)", "#18#", "#18#"},
        {"TSetConf('18', '1')", "#18#", "#18#"},
        {"TSetConf('#18#', '1')", "#18#", "#18#"},
        {"TSetConf('#18#', '7')", "#18#", "#18#"},
        {"TSetConf(18 + 2^32, 1)", "#18#", "#18#"},
        {"TSetConf(18, 1 + 2^32)", "#18#", "#18#"},
        {"TSetConf('#018#', '1')", "#018#", "#018#"},  // start-up reads it as option 18
        {"TSetConf(20, 1)", "#20#", "#20#"},
        {"TSetConf('#20#', '1')", "#20#", "#20#"},
        {"TSetConf(34, 1)", "#34#", "#34#"},
        {"TSetConf('#34#', '1')", "#34#", "#34#"},
    };
    // The cases spell the same options in several ways: as a number, as numeric text, as the
    // stored "#18#" form, and with 2^32 added, which the low 32 bits bring back to 18 or to 1.
    // Each must be refused with exactly one error, and '7' shows that values other than 1 are
    // refused too.
    for (const S_Case& c : cases) {
        // Read before the call, so the check also holds for a key that has no stored value, such
        // as "#018#".
        const QString before = Saved(QLatin1String(c.stored));
        EXPECT_EQ(Results(QLatin1String(c.call)), QStringList()) << c.call;
        EXPECT_EQ(Saved(QLatin1String(c.stored)), before) << c.call;
        const QStringList errors = Starting(Log(), QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1) << c.call;
        const QString line =
            QStringLiteral("ERROR <SCRIPT> SYSTEM > TSetConf() > protected option ") + QLatin1String(c.key);
        EXPECT_TRUE(errors[0].startsWith(line)) << c.call << ": " << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), line.size()) << "the stack text follows";
    }
    // The client's own values are checked as well as the stored ones, since a refusal must leave
    // both alone.
    EXPECT_EQ(m_main->GetConfOption(TConfOption::DEV_MODE), 0u);
    EXPECT_EQ(m_main->GetConfOption(TConfOption::THEME_CUSTOM), 0u);
    EXPECT_EQ(m_main->GetConfOption(TConfOption::PACKAGE_CUSTOM), 0u);
    EXPECT_FALSE(m_main->HasConf(QStringLiteral("#018#")));
    ReloadPackage();
    // The io library is absent from the new state, so no refused call had an effect on it.
    EXPECT_EQ(PackageScript::Eval("io == nil"), QStringLiteral("true"));

    // Turning them off, and every other option, is as before.
    for (const char* call :
         {"TSetConf(18, 0)", "TSetConf('#20#', '0')", "TSetConf(34, 0)", "TSetConf(5, 0)", "TSetConf(19, 1)"})
        EXPECT_EQ(Results(QLatin1String(call)), QStringList()) << call;
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
    EXPECT_EQ(Saved(QStringLiteral("#18#")), QStringLiteral("0"));
    EXPECT_EQ(Saved(QStringLiteral("#20#")), QStringLiteral("0"));
    EXPECT_EQ(Saved(QStringLiteral("#34#")), QStringLiteral("0"));
    EXPECT_EQ(Saved(QStringLiteral("#5#")), QStringLiteral("0"));
    // Option 19 lies between the protected 18 and 20 and can still be set to 1: the refusal goes
    // by the exact option.
    EXPECT_EQ(Saved(QStringLiteral("#19#")), QStringLiteral("1"));

    // What the refusal keeps from the next state, when the option is on.
    m_main->SetConfOption(TConfOption::DEV_MODE, 1, false);
    ReloadPackage();
    EXPECT_EQ(PackageScript::Eval("io == nil"), QStringLiteral("false"));
    // Set back to 0, so the option does not stay on after the check.
    m_main->SetConfOption(TConfOption::DEV_MODE, 0, true);
}

// A downloaded package could post what it read: stored passwords are never handed out.
TEST_F(ScriptInputGlobals, ScriptsCannotReadStoredPasswords)
{
    const char* const keys[] = {"Pswd",           "PswdTmp",       "ProxyPswd",
                                "RoomPswd",       "CrashReportPWD", "PackageFtpPWD",
                                "ask_proxy_credentials_pwd", "http_proxy.test_ask_proxy_credentials_pwd"};
    for (const char* key : keys) m_main->SetConfString(QLatin1String(key), QStringLiteral("Secret12"), false);
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@b.test"), false);
    for (const char* key : keys) {
        // The script gets an empty string, the same answer as for a key that does not exist; only
        // the log tells the two apart.
        EXPECT_EQ(Results(QStringLiteral("TGetConf('%1')").arg(QLatin1String(key))), QStringList{"string:"}) << key;
        // Taken once and kept, because a second Log() would be empty. The secret is searched for
        // in every line, not only in the errors.
        const QStringList lines = Log();
        EXPECT_FALSE(lines.join('\n').contains(QLatin1String("Secret12"))) << key;
        const QStringList errors = Starting(lines, QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1) << key;
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > TGetConf() > protected key ") +
                                         QLatin1String(key)))
            << errors[0].toStdString();
    }
    EXPECT_EQ(Results("TGetConf('Login')"), QStringList{"string:ann@b.test"});
    // Key names are matched by case, so 'pswd' is not the protected 'Pswd' and logs no error.
    EXPECT_EQ(Results("TGetConf('pswd')"), QStringList{"string:"}) << "another key, which holds nothing";
    EXPECT_EQ(Results("TGetConf('ask_proxy_credentials_login')"), QStringList{"string:"});
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
    // Writing them stays possible: the login panel's packages keep the password there.
    EXPECT_EQ(Results("TSetConf('Pswd', 'new')"), QStringList());
    // Read through the client, since TGetConf would answer with an empty string whatever was
    // stored.
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("Pswd")), QStringLiteral("new"));
}

TEST_F(ScriptInputGlobals, FingerStatusGivesThePointerSlotsOfTheWidget)
{
    const QPoint at(120, 80);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), Widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    SendToWidget(&press);
    // The results are x, y, whether the button is down, and a number that is 1 after a change and
    // 0 once a step has passed.
    EXPECT_EQ(Results("TGetFingerStatus(0)"), (QStringList{"number:120", "number:80", "boolean:true", "number:1"}));
    // The index is cut to a whole number, so 0.9 is slot 0.
    EXPECT_EQ(Results("TGetFingerStatus(0.9)"), (QStringList{"number:120", "number:80", "boolean:true", "number:1"}));
    EXPECT_EQ(Results("TGetFingerStatus(1)").size(), 4);
    // 8 is the last valid slot. Outside 0 to 8 the call returns nothing, also for values just
    // beyond the 32-bit range.
    EXPECT_EQ(Results("TGetFingerStatus(8)").size(), 4);
    for (const char* call :
         {"TGetFingerStatus(9)", "TGetFingerStatus(-1)", "TGetFingerStatus(2^31)", "TGetFingerStatus(-2^31 - 1)"})
        EXPECT_EQ(Results(QLatin1String(call)), QStringList()) << call;
    EXPECT_TRUE(Log().filter(QStringLiteral("ERROR")).isEmpty()) << "an index out of range is no error";

    // The step clears the change number while position and button state stay; the release below
    // sets it to 1 again.
    Step();
    EXPECT_EQ(Results("TGetFingerStatus(0)"), (QStringList{"number:120", "number:80", "boolean:true", "number:0"}));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), Widget()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    SendToWidget(&release);
    EXPECT_EQ(Results("TGetFingerStatus(0)"), (QStringList{"number:120", "number:80", "boolean:false", "number:1"}));

    EXPECT_EQ(Results("TGetFingerStatus()"), QStringList());
    EXPECT_EQ(Results("TGetFingerStatus(0, 1)"), QStringList());
    // The log name has a small f, unlike the global, and the match minds case. Both wrong calls
    // are counted in one look.
    EXPECT_EQ(CountErrors("TGetfingerStatus()"), 2);
}

TEST_F(ScriptInputGlobals, KeyPressesLastUntilTheFrameEndsAndTheFixedAnswersStay)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    SendToWidget(&press);
    // 65 is the value of Qt::Key_A. Adding 2^32 below changes nothing, as only the low 32 bits
    // count.
    EXPECT_EQ(Results("TWasKeyPressed(65)"), QStringList{"boolean:true"});
    EXPECT_EQ(Results("TWasKeyPressed(66)"), QStringList{"boolean:false"});
    EXPECT_EQ(Results("TWasKeyPressed(65 + 2^32)"), QStringList{"boolean:true"});
    EXPECT_EQ(Results("TWasKeyPressed(0/0)"), QStringList{"boolean:false"});
    // False although the key was just pressed: this answer does not follow the key events.
    EXPECT_EQ(Results("TIsKeyDown(65)"), QStringList{"boolean:false"});
    EXPECT_EQ(Results("TIsKeyboardVisible()"), QStringList{"boolean:false"});
    EXPECT_EQ(Results("TIsKeyboardVisible(1, 2)"), QStringList{"boolean:false"});
    EXPECT_EQ(Results("TGetNextChar()"), QStringList{"string:"});
    EXPECT_EQ(Results("TGetAString('x')"), QStringList{"string:"});
    // TGetAString takes any surplus of arguments but needs at least one, as the count cases below
    // show.
    EXPECT_EQ(Results("TGetAString('x', 'y', 3)"), QStringList{"string:"});
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());

    // Ends the input frame, which forgets the presses.
    Input()->UpdateFrame();
    EXPECT_EQ(Results("TWasKeyPressed(65)"), QStringList{"boolean:false"});

    struct S_Case
    {
        const char* call;
        const char* function;
    } const counts[] = {
        {"TGetNextChar(1)", "TGetNextChar()"},
        {"TGetAString()", "TGetAString()"},
        {"TWasKeyPressed()", "TWasKeyPressed()"},
        {"TIsKeyDown(1, 2)", "TIsKeyDown()"},
    };
    // Only globals that check their argument count are listed. A wrong count returns nothing and
    // logs one error.
    for (const S_Case& c : counts) {
        EXPECT_EQ(Results(QLatin1String(c.call)), QStringList()) << c.call;
        EXPECT_EQ(CountErrors(c.function), 1) << c.call;
    }
}

TEST_F(ScriptInputGlobals, DeltaIsTheLatestStepDuration)
{
    EXPECT_EQ(Results("TGetDeltaMsecSinceLastFrame()"), QStringList{"number:0"});
    m_clock->Advance(10);
    m_main->Update();
    // The first update only sets the starting point, so the 10 ms before it are not reported.
    EXPECT_EQ(Results("TGetDeltaMsecSinceLastFrame()"), QStringList{"number:0"}) << "one step has no delta";
    m_clock->Advance(40);
    m_main->Update();
    EXPECT_EQ(Results("TGetDeltaMsecSinceLastFrame()"), QStringList{"number:40"});
    m_clock->Advance(31);
    m_main->Update();
    // Each delta replaces the last and is not added to it: 31, not 71. The argument is ignored.
    EXPECT_EQ(Results("TGetDeltaMsecSinceLastFrame('x')"), QStringList{"number:31"});
    EXPECT_EQ(m_main->GetStepDuration(), 31);
}

TEST_F(ScriptInputGlobals, StringSizeMeasuresWithTheNamedFontResource)
{
    // An unknown font and a font name that is not a string both give a size of 0 by 0, without an
    // error.
    EXPECT_EQ(Results("TGetStringSize('x', 'nofont')"), (QStringList{"number:0", "number:0"}));
    EXPECT_EQ(Results("TGetStringSize('x', 5)"), (QStringList{"number:0", "number:0"}));
    const QStringList two = Results("TGetStringSize('Hello', 'verdana_10')");
    ASSERT_EQ(two.size(), 2);
    // mid(7) drops the "number:" prefix.
    const double width = two[0].mid(7).toDouble();
    const double height = two[1].mid(7).toDouble();
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(Results("TGetStringSize('Hello', 'verdana_10', 5)"), two) << "a third argument alone is ignored";

    // The cast gives null for a missing resource or one of another type, so the font is asserted
    // before it is used.
    auto* font = dynamic_cast<C_TResourceFont*>(m_resources->GetResourceByName(QStringLiteral("verdana_10")));
    ASSERT_TRUE(font && font->GetFont());
    const QFontMetricsF metrics(*font->GetFont());
    const qreal oneLine = metrics.size(Qt::TextSingleLine, QStringLiteral("Hello big world")).width();
    // Half the one-line width cannot hold all three words, so the text has to wrap.
    const int narrow = int(oneLine / 2);
    const QStringList wrapped =
        Results(QStringLiteral("TGetStringSize('Hello big world', 'verdana_10', %1, 100)").arg(narrow));
    ASSERT_EQ(wrapped.size(), 2);
    // The limit of 1.5 line heights tells two lines from one without fixing the exact line
    // spacing.
    EXPECT_GT(wrapped[1].mid(7).toDouble(), 1.5 * metrics.height()) << "two lines at least";
    EXPECT_LE(wrapped[0].mid(7).toDouble(), oneLine);

    // A very long text, a NUL with a broken byte, negative and zero boxes, and sizes that fit no
    // int must all still give two results and no error.
    for (const char* call : {"TGetStringSize(string.rep('x', 1048576), 'verdana_10')",
                             "TGetStringSize('a\\0b\\xff', 'verdana_10', -5, -5)",
                             "TGetStringSize('', 'verdana_10', 0, 0)",
                             "TGetStringSize('x y', 'verdana_10', 2^31, 0/0)"})
        EXPECT_EQ(Results(QLatin1String(call)).size(), 2) << call;
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
    EXPECT_EQ(Results("TGetStringSize('x')"), QStringList());
    EXPECT_EQ(CountErrors("TGetStringSize()"), 1);
}

TEST_F(ScriptInputGlobals, SecondsFormatAsATimeOfDay)
{
    struct S_Case
    {
        const char* seconds;
        const char* text;
    } const cases[] = {
        {"3661", "01:01:01"}, {"86400", "00:00:00"}, {"90000", "01:00:00"}, {"0", "00:00:00"},
        {"59.9", "00:00:59"}, {"-1", "23:59:59"},     {"0/0", "00:00:00"},   {"math.huge", "00:00:00"},
        {"'61'", "00:01:01"}, {"{}", "00:00:00"},
    };
    // Whole days drop out: 90000 is 86400 + 3600, so 01:00:00, and -1 counts back from midnight to
    // 23:59:59. Fractions are cut, numeric text is converted, and NaN, infinity and a table give
    // 00:00:00.
    for (const S_Case& c : cases)
        EXPECT_EQ(Results(QStringLiteral("TSecToString(%1)").arg(QLatin1String(c.seconds))),
                  QStringList{QStringLiteral("string:") + QLatin1String(c.text)})
            << c.seconds;
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
}

TEST_F(ScriptInputGlobals, CodePageIsUtf8AndTheKeyboardIsOnlyAskedFor)
{
    // 65001 is the Windows number for UTF-8, and it comes back as a string.
    EXPECT_EQ(Results("TGetCodepage()"), QStringList{"string:65001"});
    EXPECT_EQ(Results("TActiveKeyboard(false)"), QStringList());
    EXPECT_EQ(Results("TActiveKeyboard(nil)"), QStringList());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TOnScreenKeyboard::Show")), 0);
    EXPECT_EQ(Results("TActiveKeyboard(true)"), QStringList());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TOnScreenKeyboard::Show")), 1);
    EXPECT_EQ(Results("TActiveKeyboard(0)"), QStringList()) << "0 is true to Lua";
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TOnScreenKeyboard::Show")), 2);
    EXPECT_TRUE(Starting(Log(), QStringLiteral("ERROR")).isEmpty());
    EXPECT_EQ(Results("TActiveKeyboard()"), QStringList());
    // A missing argument is a count error and not a false, and the keyboard is not shown again.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TOnScreenKeyboard::Show")), 2);
    EXPECT_EQ(CountErrors("TActiveKeyboard()"), 1);
}

// With debug mode on, the globals with a call line write it before their work, and those
// without one never do.
TEST_F(ScriptInputGlobals, DebugModeWritesTheCallLinesTheRegistryNames)
{
    // The flag is static and outlives the test, so it is switched off right after the one chunk,
    // before any check can end the test early.
    C_TLUABridge::s_scriptDebugMode = true;
    Results("TGetFingerStatus(0), TSecToString(1), TGetCodepage(), TGetElapsedMillisecond()");
    C_TLUABridge::s_scriptDebugMode = false;
    const QStringList calls = Starting(Log(), QStringLiteral("SCRIPT CALL to "));
    // Four globals ran but only two write a call line. The lines come in the order of the calls,
    // which Lua makes from left to right.
    ASSERT_EQ(calls.size(), 2) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls[0].startsWith(QLatin1String("SCRIPT CALL to TGetfingerStatus() : ")));
    EXPECT_TRUE(calls[1].startsWith(QLatin1String("SCRIPT CALL to TSecToString() : ")));
}
