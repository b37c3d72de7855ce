// The script functions OLK.Sys.*: registration and argument checks in the harness, then each
// function in the document world ("DocFixture" running, clock at 2024-05-03 14:07).
#include "c_tdocworld.h"

#include "c_tcalltracerecorder.h"
#include "c_tdevtools.h"
#include "c_tdropfile.h"
#include "c_olksys.h"
#include "c_tdropfileprobe.h"
#include "c_texternalhttp.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tnolube.h"
#include "c_tresourcemanager.h"
#include "c_tscriptharness.h"
#include "s_taskremoveitem.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Both registration tests walk this table, and each also states the number 21 itself, so a new
// function means a new name here and a new count in both.
const char* const kSysNames[] = {"Debug",        "Log",        "Err",         "Warning",     "Usage",
                                 "New",          "Delete",     "Request",     "GetScreenCount", "FileExists",
                                 "NewDocument",  "Upper",      "DeployTxt",   "HaveStabiline", "ConfigureVideoSource",
                                 "currentDay",   "currentMonth", "currentYear", "currentHour", "currentMin",
                                 "nbDayInMonth"};

TEST(OLKSysRegistration, TheTwentyOneFunctionsAndTheKitsArgumentErrors)
{
    C_TScriptHarness harness;
    int count = 0;
    for (const char* name : kSysNames) {
        EXPECT_TRUE(harness.Holds(QByteArray("OLK.Sys.") + name + " ~= nil")) << name;
        ++count;
    }
    EXPECT_EQ(count, 21);
    // Argument errors come back as script errors. Upper checks the number of arguments, while
    // Request fails on the type: a plain Lua table is not accepted where a StringList object is
    // expected.
    EXPECT_EQ(harness.RunError("OLK.Sys.Upper()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(harness.RunError("OLK.Sys.Request('http://127.0.0.1/', 'get', {}, {}, '')"),
              QStringLiteral("Can not get a reference of class OLK::TypeID<class C_OLKStringList>::Name"));
    // The accented letter changes too, so the text is treated as Unicode and not byte by byte.
    EXPECT_EQ(harness.Eval("OLK.Sys.Upper('élan')"), QStringLiteral("ÉLAN"));
    EXPECT_EQ(harness.Eval("OLK.Sys.HaveStabiline()"), QStringLiteral("true"));
}

// Opens and closes a fresh script state ten times to show that registration works again each time
// and that closing gives back the objects the script made.
TEST(OLKSysRegistration, TenStatesHoldTheSameFunctions)
{
    int liveAfterFirstClose = -1;
    for (int cycle = 0; cycle < 10; ++cycle) {
        C_TScriptHarness harness;
        // The inner lambda is called on the spot and builds the text 'Debug','Log',... for a Lua
        // table; Lua allows the comma left after the last name. The script then counts the names
        // that are registered.
        EXPECT_EQ(harness.Eval("(function() local n = 0 for _, name in ipairs({" + [] {
                      QByteArray list;
                      for (const char* name : kSysNames) list += QByteArray("'") + name + "',";
                      return list;
                  }() + "}) do if OLK.Sys[name] ~= nil then n = n + 1 end end return n end)()"),
                  "21")
            << cycle;
        EXPECT_TRUE(harness.Holds("OLK.Editor ~= nil")) << cycle;
        // Leaves an object alive in a script variable, so that Close has something to release.
        ASSERT_EQ(harness.Run("e = OLK.Editor() e:AddDeployment('A') u = OLK.Sys.Upper('a')"), QString());
        harness.Close();
        // The first close sets the baseline, which allows for objects that stay alive for good.
        // Cycle 0 therefore compares the number with itself, and cycles 1 to 9 do the real
        // checking.
        if (cycle == 0) liveAfterFirstClose = OLK::Object::liveObjects();
        EXPECT_EQ(OLK::Object::liveObjects(), liveAfterFirstClose) << cycle;
    }
}

TEST(OLKSysRegistration, DaysInAMonthOfTheGregorianCalendar)
{
    C_TScriptHarness harness;
    // 1900 divides by 100 but not by 400, so February has 28 days, while 2000 divides by 400 and
    // has 29. A month outside 1 to 12, or the year 0, gives 0 and no error. Arguments are
    // converted first: '4' and 4.9 both become April with 30 days, and nil counts as month 0.
    const struct
    {
        const char* arguments;
        const char* days;
    } kCases[] = {{"2, 2024", "29"}, {"2, 2023", "28"}, {"2, 1900", "28"}, {"2, 2000", "29"}, {"13, 2024", "0"},
                  {"1, 0", "0"},     {"0, 2024", "0"},  {"-1, 2024", "0"}, {"12, 2024", "31"}, {"'4', '2024'", "30"},
                  {"4.9, 2024", "30"}, {"nil, 2024", "0"}};
    for (const auto& c : kCases)
        EXPECT_EQ(harness.Eval(QByteArray("OLK.Sys.nbDayInMonth(") + c.arguments + ")"), QString::fromLatin1(c.days))
            << c.arguments;
}

// Lets a test swap the running package's resource folder for a temporary one on disk. Until
// UseDiskFolder is called, paths lead into the bundle. gtest makes a new fixture for each test, so
// files written by one are not seen by the next.
class OLKSys : public C_TDocWorld
{
protected:
    // A disk folder as the running package's resource folder.
    void UseDiskFolder()
    {
        ASSERT_TRUE(m_disk.isValid());
        // The slash at the end matters: the package path is put directly in front of relative
        // names, as in Root() + "docs/a.pdf".
        m_main->GetResourceManager()->SetPackagePath(m_disk.path() + QLatin1Char('/'));
    }
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_disk.path() + QLatin1Char('/') + name;
        // Makes the parent folders first, because opening a file for writing does not create them.
        // The file is closed when the function returns, so a script run afterwards finds all the
        // bytes.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString Root() const { return m_main->GetResourceManager()->GetPackagePath(); }

    QTemporaryDir m_disk;
    QMainWindow m_window;
};

TEST_F(OLKSys, LocalDateAndScreens)
{
    // Numbers come without a leading zero: 3 for the day and 7 for the minute of 14:07.
    EXPECT_EQ(Eval("OLK.Sys.currentDay()"), "3");
    EXPECT_EQ(Eval("OLK.Sys.currentMonth()"), "5");
    EXPECT_EQ(Eval("OLK.Sys.currentYear()"), "2024");
    EXPECT_EQ(Eval("OLK.Sys.currentHour()"), "14");
    EXPECT_EQ(Eval("OLK.Sys.currentMin()"), "7");
    EXPECT_EQ(Eval("OLK.Sys.GetScreenCount()"), "1");
}

TEST_F(OLKSys, LogLinesAtTheirLevels)
{
    ASSERT_EQ(Run("OLK.Sys.Log('a') OLK.Sys.Err('b') OLK.Sys.Warning('c')"), QString());
    const QStringList log = Log();
    // Stops the test before at() could go past the end, and also shows that each call wrote
    // exactly one line.
    ASSERT_EQ(log.size(), 3) << log.join('|').toStdString();
    EXPECT_EQ(log.at(0), "SCRIPT a");
    EXPECT_EQ(log.at(1), "ERROR <SCRIPT> b");
    EXPECT_EQ(log.at(2), "WARNING <SCRIPT> c");
}

TEST_F(OLKSys, DebugReachesTheDeveloperToolsAndVideoSourceTheWindow)
{
    // Without the developer tools: nothing, and no line.
    ASSERT_EQ(m_main->GetDevTools(), nullptr);
    ASSERT_EQ(Run("OLK.Sys.Debug('g', 'n', 'v')"), QString());
    EXPECT_TRUE(Log().isEmpty());
    // The developer tools exist only from this call on, which is why the silent case has to be
    // tested before it.
    m_main->SetupMainWindow(&m_window);
    QStringList sent;
    ASSERT_NE(m_main->GetDevTools(), nullptr);
    // Joining the three arguments with a bar lets one comparison check their order as well as
    // their values.
    QObject::connect(m_main->GetDevTools(), &C_TDevTools::updateDebug,
                     [&sent](const QString& g, const QString& n, const QString& v) { sent << g + '|' + n + '|' + v; });
    ASSERT_EQ(Run("OLK.Sys.Debug('g', 'n', 'v')"), QString());
    EXPECT_EQ(sent, QStringList{"g|n|v"});

    ASSERT_EQ(Run("OLK.Sys.ConfigureVideoSource(3)"), QString());
    const auto messages = m_gui.Messages(TGuiMessage::CORE_VIDEO_CONF);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().value, 3);
    EXPECT_EQ(messages.first().text, QString());

    m_main->DetachGUI(&m_gui);
    // Clears the recorded calls after detaching, so that whatever the detaching itself caused does
    // not count. With no window attached the request must vanish without a line.
    m_gui.m_calls.clear();
    Log();
    ASSERT_EQ(Run("OLK.Sys.ConfigureVideoSource(4)"), QString());
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_TRUE(Log().isEmpty());
    // Puts back the GUI attached at the start, so that the rest of the fixture finds the state it
    // set up.
    m_main->AttachGUI(&m_gui, nullptr, false);
}

TEST_F(OLKSys, UsageKeyCarriesTheRunningPackage)
{
    TestSupport::TraceClear();
    // The key is the package name, an underscore and the script's own key: Click becomes
    // DocFixture_Click.
    ASSERT_EQ(Run("OLK.Sys.Usage('Click', 'x')"), QString());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TNoluBE::LogInfo(DocFixture_Click,x,1)")), 1)
        << TestSupport::Trace().join('\n').toStdString();
    // With no package running the key stays as given.
    I_TPackageManager::Get()->StopPackage();
    ASSERT_EQ(I_TPackageManager::Get()->GetCurrentPackage(), nullptr);
    C_OLKSys::Usage(QStringLiteral("Click"), QStringLiteral("x"));
    // The bracket directly before Click keeps this pattern from matching the earlier
    // DocFixture_Click entry.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TNoluBE::LogInfo(Click,x,1)")), 1);
}

// A usage report is a conditional entry: it goes out only while both log switches, the
// user's record (sign-in) and the room's (join), are on.
TEST_F(OLKSys, UsageGoesOutOnlyWithBothLogSwitchesOn)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    ASSERT_NE(backEnd, nullptr);
    // All four settings of the two switches; sent is the number of report lines expected, 1 only
    // when both are on.
    const struct
    {
        const char* user;
        const char* room;
        int sent;
    } rows[] = {{"1", "1", 1}, {"0", "1", 0}, {"1", "0", 0}, {"0", "0", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("user ") + row.user + ", room " + row.room);
        // The flag picks the record: false applies the text as the user's, true as the room's.
        // Both are set anew for each row, so no row depends on the one before.
        backEnd->ApplyBEConf(QStringLiteral("{\"log_info\":\"%1\"}").arg(QLatin1String(row.user)), false);
        backEnd->ApplyBEConf(QStringLiteral("{\"log_info\":\"%1\"}").arg(QLatin1String(row.room)), true);
        Log();
        TestSupport::TraceClear();
        ASSERT_EQ(Run("OLK.Sys.Usage('Click', 'x')"), QString());
        // LogInfo is reached in every row, even with a switch off. The decision is made inside it,
        // so only the log line checked next tells whether the report went out.
        EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TNoluBE::LogInfo(DocFixture_Click,x,1)")), 1);
        EXPECT_EQ(Log().filter(QStringLiteral("C_TNoluBE::LogInfo() > DEVICE_ID")).filter(QStringLiteral("> DocFixture_Click = x")).size(),
                  row.sent);
    }
}

TEST_F(OLKSys, FileExistsOnADiskFolderKeepsLetterCaseAndTheClimbRule)
{
    UseDiskFolder();
    WriteFile("Card.png", "x");
    WriteFile("b.txt", "y");
    // The folder a must exist for a/../b.txt to be a real path. That path goes up once but stays
    // inside the package folder, so it is accepted.
    QDir(m_disk.path()).mkdir("a");
    const struct
    {
        const char* path;
        bool exists;
    } kCases[] = {{"Card.png", true}, {"card.png", false}, {"a/../b.txt", true}, {"b.txt", true},
                  {"nothing", false}, {"", true /* the folder itself */}};
    for (const auto& c : kCases)
        EXPECT_EQ(Eval(QByteArray("OLK.Sys.FileExists('") + c.path + "')"), c.exists ? "true" : "false") << c.path;
    Log();
    // Refused paths answer false like missing files do, but with one error line each. The rule
    // looks at the text of the path: a...b climbs nowhere and is refused all the same.
    for (const char* refused : {"../../x", "a...b", "....", "a/../../b"}) {
        EXPECT_EQ(Eval(QByteArray("OLK.Sys.FileExists('") + refused + "')"), "false") << refused;
        const QStringList log = Log();
        ASSERT_EQ(log.size(), 1) << refused;
        EXPECT_TRUE(log.first().startsWith(QStringLiteral("ERROR FileExists ") + refused + " forbidden")) << log.first().toStdString();
    }
}

TEST_F(OLKSys, FileExistsInTheBundle)
{
    // A path starting with a colon belongs to Qt's resource system, where names are
    // case-sensitive, so Card.png is not found.
    EXPECT_TRUE(Root().startsWith(':')) << Root().toStdString();
    EXPECT_EQ(Eval("OLK.Sys.FileExists('img/card.png')"), "true");
    EXPECT_EQ(Eval("OLK.Sys.FileExists('img/Card.png')"), "false");
}

TEST_F(OLKSys, DeployTxtJoinsLinesAndReadsMarks)
{
    // The bundled files are read first, because UseDiskFolder below moves the package path away
    // from them.
    EXPECT_EQ(Eval("OLK.Sys.DeployTxt('txt/crlf.txt')"), "a\nb");
    EXPECT_EQ(Eval("OLK.Sys.DeployTxt('txt/bom.txt')"), QStringLiteral("é"));
    UseDiskFolder();
    // Lines are joined with a single line feed and the end of the last line adds none: a, b and an
    // empty line give "a\nb\n". A byte order mark selects UTF-16 in either byte order and is not
    // part of the text. A byte that is not valid UTF-8 becomes U+FFFD.
    const struct
    {
        const char* name;
        // The UTF-16 rows pass their length of 8 because a zero byte would otherwise end the
        // literal. The bad.txt literal is split so that the b is not read as part of the hex
        // escape.
        QByteArray bytes;
        QString text;
    } kCases[] = {
        {"two.txt", "a\r\nb\r\n\r\n", "a\nb\n"},
        {"empty.txt", "", ""},
        {"lf.txt", "a\nb", "a\nb"},
        {"utf16le.txt", QByteArray("\xff\xfe\xe9\x00\n\x00x\x00", 8), QStringLiteral("é\nx")},
        {"utf16be.txt", QByteArray("\xfe\xff\x00\xe9\x00\n\x00x", 8), QStringLiteral("é\nx")},
        {"bad.txt", QByteArray("a\xff" "b"), QStringLiteral("a\uFFFDb")},
    };
    for (const auto& c : kCases) {
        WriteFile(c.name, c.bytes);
        EXPECT_EQ(Eval(QByteArray("OLK.Sys.DeployTxt('") + c.name + "')"), c.text) << c.name;
    }
    Log();
    // A file that cannot be read gives an empty text, the same as an empty file; only the error
    // line tells them apart.
    EXPECT_EQ(Eval("OLK.Sys.DeployTxt('missing.txt')"), "");
    QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR Can't read ")) << log.first().toStdString();
    EXPECT_TRUE(log.first().endsWith("missing.txtfile")) << log.first().toStdString();
    EXPECT_EQ(Eval("OLK.Sys.DeployTxt('../../x')"), "");
    log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR DeployTxt ../../x forbidden")) << log.first().toStdString();
}

TEST_F(OLKSys, NewDocumentQueuesThePackageFileWithItsValues)
{
    C_TDropfile* drops = m_main->GetDropManager();
    ASSERT_NE(drops, nullptr);
    TestSupport::TraceClear();
    const QString full = Root() + "docs/a.pdf";
    ASSERT_EQ(Run("OLK.Sys.NewDocument('docs/a.pdf', 1, 2, 3, 4)"), QString());
    // Checked before value(), which would quietly give default values for a path that is not
    // there.
    ASSERT_TRUE(drops->GetDeployValues().contains(full));
    C_TDropfile::S_TDeployValues v = drops->GetDeployValues().value(full);
    EXPECT_EQ(QList<int>({v.m_a, v.m_b, v.m_c, v.m_d}), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(drops->GetPathsToConvert(), QStringList{full});
    EXPECT_TRUE(C_TDropfileProbe::Documents(*drops).isEmpty()) << "converted once, from the direct list";

    // The full path is the key, so a second call for the same file replaces 1, 2, 3, 4 with 5, 6,
    // 7, 8 and the map stays at one entry.
    ASSERT_EQ(Run("OLK.Sys.NewDocument('docs/a.pdf', 5, 6, 7, 8)"), QString());
    v = drops->GetDeployValues().value(full);
    EXPECT_EQ(QList<int>({v.m_a, v.m_b, v.m_c, v.m_d}), QList<int>({5, 6, 7, 8}));
    EXPECT_EQ(drops->GetDeployValues().size(), 1);

    Log();
    // The count is taken just before the refused call, so the check does not depend on whether the
    // repeated call above queued the path again.
    const int paths = drops->GetPathsToConvert().size();
    ASSERT_EQ(Run("OLK.Sys.NewDocument('../../a.pdf', 1, 2, 3, 4)"), QString());
    EXPECT_EQ(drops->GetPathsToConvert().size(), paths);
    EXPECT_EQ(drops->GetDeployValues().size(), 1);
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR NewDocument ../../a.pdf forbidden")) << log.first().toStdString();
}

TEST_F(OLKSys, NewMakesSharedAndLocalObjectsAndCallsCreateGlobal)
{
    // Without a second argument the object is shared, and its id falls in the shared range; false
    // makes a local one from 406008603 up.
    ASSERT_EQ(Run("s = OLK.Sys.New('Sprite')"), QString());
    const quint32 shared = Eval("s:GetID()").toUInt();
    EXPECT_GE(shared, 3355443u);
    EXPECT_LE(shared, 406008602u);
    ASSERT_TRUE(m_manager->ItemExists(shared));
    EXPECT_EQ(m_manager->GetTableItem(shared)->GetClass(), "Sprite");
    bool created = false;
    for (const TEvent& e : TakeEvents()) created |= e.m_type == TScriptEvent::OnCreate && e.m_itemId == shared;
    EXPECT_TRUE(created);

    Notes();
    ASSERT_EQ(Run("c = OLK.Sys.New('Sprite.Card', false, '1, 2')"), QString());
    const quint32 local = Eval("c:GetID()").toUInt();
    EXPECT_GE(local, 406008603u);
    ASSERT_TRUE(m_manager->ItemExists(local));
    // Only the last part of the dotted path becomes the item's class. The third argument is text
    // holding the constructor's arguments: '1, 2' reaches CreateGlobal as two values.
    EXPECT_EQ(m_manager->GetTableItem(local)->GetClass(), "Card");
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("Card.CreateGlobal %1 1 2").arg(local)});
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(OLKSys, NewRefusesBadArgumentsAndNamesThatAreNoClassPath)
{
    const struct
    {
        const char* call;
        const char* line;
    } kCases[] = {{"OLK.Sys.New(5)", "ERROR <SCRIPT> SYSTEM > OLKSys.New > bad argument type, string expected "},
                  {"OLK.Sys.New()", "ERROR <SCRIPT> SYSTEM > OLKSys.New > bad argument list size"},
                  {"OLK.Sys.New(nil)", "ERROR <SCRIPT> SYSTEM > OLKSys.New > bad argument type, string expected "},
                  {"OLK.Sys.New('Sprite', true, 3)", "ERROR <SCRIPT> SYSTEM > OLKSys.New > bad argument 3 type, string expected "}};
    TakeSent();
    for (const auto& c : kCases) {
        // select('#', ...) counts returned values, so 0 means that New returned nothing at all,
        // not even nil. Assigned to a variable, as in the loop below, that reads as nil.
        EXPECT_EQ(Eval(QByteArray("select('#', ") + c.call + ")"), "0") << c.call;
        const QStringList log = Log();
        ASSERT_EQ(log.size(), 1) << c.call;
        EXPECT_TRUE(log.first().startsWith(c.line)) << log.first().toStdString();
    }
    // Pasted into the chunk, these would run their own statements.
    for (const char* name : {"Sprite(0,true) os.exit() --", "a..b", ".X", "end", "Sprite.", "Sprite.end", "S\\nX", ""}) {
        ASSERT_EQ(Run(QByteArray("r = OLK.Sys.New('") + name + "')"), QString()) << name;
        EXPECT_EQ(Eval("r"), "nil") << name;
        const QStringList log = Log();
        ASSERT_EQ(log.size(), 1) << name;
        // The newline name is written as an escape that Lua turns into a real line break, so the
        // expected text needs the same replacement.
        EXPECT_EQ(log.first(), QStringLiteral("ERROR <SCRIPT> SYSTEM > OLKSys.New > ") + QString::fromUtf8(name).replace("\\n", "\n") +
                                   " > invalid script class name");
    }
    // Nothing was sent and no constructor ran, so the refusals come before any item is made.
    EXPECT_TRUE(TakeSent().isEmpty());
    EXPECT_TRUE(Notes().isEmpty());
}

TEST_F(OLKSys, NewOfAnUnknownClassLeavesTheStackAsItWas)
{
    lua_State* L = State();
    // The name is a valid path but no such class exists, so the failure comes later than for a
    // malformed name. The stack height must still match, or each failed call would leave values
    // behind.
    const int top = lua_gettop(L);
    EXPECT_EQ(Eval("select('#', OLK.Sys.New('Nope'))"), "0");
    EXPECT_EQ(lua_gettop(L), top);
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1) << log.join('|').toStdString();
    EXPECT_TRUE(log.first().startsWith("ERROR <SCRIPT> SYSTEM > OLKSys.New > Nope > ")) << log.first().toStdString();
}

TEST_F(OLKSys, NewInDebugModeLogsTheCreationOfTheWatchedItem)
{
    // The next shared id the manager hands out: made and deleted once to learn it.
    ASSERT_EQ(Run("probe = OLK.Sys.New('Sprite', false)"), QString());
    // Ids are handed out one after another, so the next item made with false gets the probe's id
    // plus 1. No other item may be made in between.
    const quint32 next = Eval("probe:GetID()").toUInt() + 1;
    Log();
    C_TLUABridge::s_debugItemId = next;
    ASSERT_EQ(Run("w = OLK.Sys.New('Sprite', false)"), QString());
    C_TLUABridge::s_debugItemId = 0;
    ASSERT_EQ(Eval("w:GetID()").toUInt(), next);
    const QStringList log = Log();
    EXPECT_EQ(log.filter(QStringLiteral("<ERROR> New Item %1").arg(next)).size(), 1) << log.join('|').toStdString();
    ASSERT_EQ(Run("x = OLK.Sys.New('Sprite', false)"), QString());
    EXPECT_TRUE(Log().filter("New Item").isEmpty());
    // Quotes and backslashes of the stack (here the constructor text) stay inside the line.
    C_TLUABridge::s_debugItemId = next + 2;
    ASSERT_EQ(Run("y = OLK.Sys.New('Sprite', false, '[[\\\\q\"]]')"), QString());
    C_TLUABridge::s_debugItemId = 0;
    EXPECT_EQ(Eval("y:GetID()").toUInt(), next + 2);
    EXPECT_EQ(Log().filter(QStringLiteral("<ERROR> New Item %1").arg(next + 2)).size(), 1);
}

TEST_F(OLKSys, DeleteRemovesTheItemAndTellsTheRoom)
{
    // A value that is no object is ignored without a script error.
    ASSERT_EQ(Run("OLK.Sys.Delete(nil) OLK.Sys.Delete(5)"), QString());
    ASSERT_EQ(Run("s = OLK.Sys.New('Sprite')"), QString());
    const quint32 id = Eval("s:GetID()").toUInt();
    ASSERT_TRUE(m_manager->ItemExists(id));
    // The handler is added to the class after s was made and is still called for it. It can read
    // the id, so it runs while the object is still bound to its item.
    ASSERT_EQ(Run("function OLK.Sprite:OnDelete() note('OnDelete', self:GetID()) end"), QString());
    Notes();
    // Drops the messages from creating the item, so that the removal found below belongs to
    // Delete.
    TakeSent();
    ASSERT_EQ(Run("OLK.Sys.Delete(s)"), QString());
    EXPECT_FALSE(m_manager->ItemExists(id));
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("OnDelete %1").arg(id)});
    EXPECT_TRUE(TakeSent().contains(S_TAskRemoveItem::kType));
}
}  // namespace

namespace {
// The wiring to the HTTP client (its sending and answers are the client's own tests'): the
// numbers of accepted requests, and a refusal that sends nothing.
TEST_F(OLKSys, RequestNumbersAcceptedRequestsAndRefusesUnequalHeaderLists)
{
    ASSERT_NE(m_main->GetExternalHttp(), nullptr);
    // Only the growth is compared later: two accepted requests must add exactly two.
    const int pending = m_main->GetExternalHttp()->GetPendingCount();
    ASSERT_EQ(Run("n = OLK.StringList() n:append('X-A') v = OLK.StringList() v:append('1') "
                  "three = OLK.StringList() three:append('a') three:append('b') three:append('c') "
                  "two = OLK.StringList() two:append('1') two:append('2')"),
              QString());
    Log();
    // The exact numbers 1 and 2 require a client that has accepted nothing before in this test.
    EXPECT_EQ(Eval("OLK.Sys.Request('http://127.0.0.1:1/x', 'post', n, v, '{}')"), "1");
    EXPECT_EQ(Eval("OLK.Sys.Request('http://127.0.0.1:1/y', 'get', n, v, '')"), "2");
    Log();
    // Three header names against two values cannot be paired, so the request is refused with 0.
    EXPECT_EQ(Eval("OLK.Sys.Request('http://127.0.0.1:1/z', 'post', three, two, '{}')"), "0");
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first(), "ERROR C_TExternalHttp::Request() Bad param - url, verb empty or header not equals keys/value");
    EXPECT_EQ(m_main->GetExternalHttp()->GetPendingCount(), pending + 2);
    EXPECT_EQ(Eval("OLK.Sys.Request('http://127.0.0.1:1/z', 'patch', n, v, '')"), "0");
    // Getting 3 shows that the two refusals, unequal lists and the verb patch, used up no number.
    EXPECT_EQ(Eval("OLK.Sys.Request('http://127.0.0.1:1/z', 'get', n, v, '')"), "3");
}
}  // namespace
