// The configuration start-up: reset request, loading, the stored options, migration, the two
// JSON overrides, cache cleaning, popups, the common folder, damaged files and the log.
// ctest: one process per case
// (The fuzz case spends the log's per-site line budget, which is the process's: a later case's lines would be dropped.)
#include "c_tbandwitdthmanager.h"
#include "c_tcrypto.h"
#include "c_tcalltracerecorder.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tproxymanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttestclock.h"
#include "c_taudiomanager.h"
#include "tapihostpool.h"
#include "tconftesthelpers.h"
#include "tversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ConfTest;
using TestSupport::TraceCount;

namespace {
// Start of the line InitConf() logs for a stored key; the key, " : " and the value follow, as in
// "... CONF Visible : yes". The "<CONF> " tag at its head is what the later filters select on.
const QString kConfLine = QStringLiteral("<CONF> C_TMain::InitConf() > CONF ");

// The expected default language depends on the machine: a French system locale of any country
// gives "fr", every other one "en". Tests compare with this instead of a fixed text, so that they
// hold on both kinds of machine.
QString DefaultLanguage()
{
    return QLocale::system().language() == QLocale::French ? QStringLiteral("fr") : QStringLiteral("en");
}

// The two override files, network.conf and application.conf, are addressed through this path, in a
// subfolder of the user folder and apart from the client file.
QString CustomPath(const char* name)
{
    return UserFolder() + QStringLiteral("CustomConf/") + QString::fromLatin1(name);
}

// Writes the bytes as they are, without checking that they are JSON, so the tests can also plant
// malformed files.
void WriteCustom(const char* name, const QByteArray& json)
{
    WriteBytes(CustomPath(name), json);
}

// Every key of the store with its value, in order.
Entries StoreSnapshot(C_TMain* main)
{
    // Comparing two such lists catches an added, removed or changed key as well as a different
    // order, which a check of single keys would miss.
    Entries out;
    for (const QString& key : main->GetClientConf().GetKeys()) out.append({key, main->GetConfString(key)});
    return out;
}

// The host list is reached through free functions, not through the store, so it has to be captured
// separately when a test wants to show that it did not change.
QStringList ApiHosts()
{
    QStringList out;
    for (int i = 0; i < GetApiHostCount(); ++i) out << GetApiHost(i);
    return out;
}

// The store's start-up without the managers of Init.
C_TMain* StartStore()
{
    // The order matters: the reset request is read from the client file and may delete it, so it
    // has to be handled before InitConf() loads that file. Files written between Create() and
    // these two calls are the ones the start reads.
    C_TMain* main = C_TMain::Create();
    main->ResetConfIfRequested();
    main->InitConf();
    return main;
}
}  // namespace

TEST(StartUpConf, ResetRequestDeletesTheClientFileBeforeLoading)
{
    C_TMain* main = C_TMain::Create();
    // The request counts only with a non-empty value: "x" deletes the file, while a key stored
    // with an empty text leaves it in place, just like no key at all.
    struct Case { const char* name; bool present; const char* value; bool deleted; };
    const Case cases[] = {{"a value", true, "x", true}, {"an empty value", true, "", false}, {"absent", false, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries stored = {{QStringLiteral("Login"), QStringLiteral("a@b")}};
        if (c.present) stored.append({QStringLiteral("RESET_CONF_ON_NEXT_INIT_CONF"), QString::fromLatin1(c.value)});
        // The file is written again for each case, because the first case deletes it. Login is
        // there so that the file has content even when the request key is absent.
        ASSERT_TRUE(WriteConf(ClientPath(), stored));
        main->ResetConfIfRequested();
        EXPECT_EQ(QFileInfo::exists(ClientPath()), !c.deleted);
    }

    // A whole start: the defaults and the common file, nothing of the old file.
    ASSERT_TRUE(WriteConf(ClientPath(), {{QStringLiteral("RESET_CONF_ON_NEXT_INIT_CONF"), QStringLiteral("x")},
                                         {QStringLiteral("Login"), QStringLiteral("a@b")},
                                         {QStringLiteral("#1#"), QStringLiteral("0")}}));
    // The common file is a separate one: its proxy host must still arrive after the client file
    // was deleted, which shows that the reset is limited to the client file.
    ASSERT_TRUE(WriteConf(CommonPath(), {{QStringLiteral("ProxyHost"), QStringLiteral("c.example")}}));
    main->ResetConfIfRequested();
    main->InitConf();
    EXPECT_FALSE(main->HasConf(QStringLiteral("Login")));
    EXPECT_FALSE(main->HasConf(QStringLiteral("RESET_CONF_ON_NEXT_INIT_CONF")));
    EXPECT_EQ(main->GetConfOption(1), 1u);
    EXPECT_EQ(main->GetConfString(QStringLiteral("ProxyHost")), QStringLiteral("c.example"));
    // InitConf() saves the client file anew, so the old login must be missing on disk too and not
    // just in memory.
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Login")), QStringLiteral("<absent>"));
}

TEST(StartUpConf, StoredOptionsTakeEffectAndThePasswordSurvives)
{
    C_TMain* main = C_TMain::Create();
    // Each entry is picked to show an effect. 36 and 52 hold the opposite of the values forced at
    // start, 51 holds 4 so that the count must reach 5, and the last three keys resemble
    // "#number#" without being a usable option.
    ASSERT_TRUE(WriteConf(ClientPath(), {
        {QStringLiteral("#8#"), QStringLiteral("0")},          {QStringLiteral("Pswd"), QStringLiteral("p")},
        {QStringLiteral("#29#"), QStringLiteral("2")},         {QStringLiteral("#12#"), QStringLiteral("3")},
        {QStringLiteral("#36#"), QStringLiteral("1")},         {QStringLiteral("#52#"), QStringLiteral("0")},
        {QStringLiteral("#51#"), QStringLiteral("4")},         {QStringLiteral("#9#"), QStringLiteral("1")},
        {QStringLiteral("Video_Type3"), QStringLiteral("1")},  {QStringLiteral("Video_DID3"), QStringLiteral("camA")},
        {QStringLiteral("Video_DID4"), QStringLiteral("camB")}, {QStringLiteral("#abc#"), QStringLiteral("7")},
        {QStringLiteral("##"), QStringLiteral("1")},           {QStringLiteral("#-2#"), QStringLiteral("1")},
    }));
    // Without a theme: its first selection in Init saves, and option 9's 0 would reach the
    // file with that save.
    ASSERT_TRUE(QFile::remove(UserFolder() + QStringLiteral("Themes/Default_THEME.dat")));
    // Emptied before Init(), so the counts below cover the start alone.
    TestSupport::TraceClear();
    main->Init();

    // Option 8 is stored as 0 next to a password, and both have to come through the start
    // unchanged.
    EXPECT_EQ(main->GetConfString(QStringLiteral("Pswd")), QStringLiteral("p"));
    EXPECT_EQ(main->GetConfOption(8), 0u);
    // The stored "#29#" of 2 is passed on as the GUI scale, exactly once.
    EXPECT_EQ(TraceCount(QStringLiteral("C_TMain::SetGuiScale(2)")), 1);
    // The value comes from "#12#", stored as 3.
    EXPECT_EQ(main->GetAudioManager()->m_recordingDevice, 3);
    // Only a kind whose stored source type is 1 selects its device.
    EXPECT_EQ(TraceCount(QStringLiteral("C_TVideoManager::SetVideoSourceDevice(3,camA)")), 1);
    // Video_DID4 has no matching Video_Type4, so camB stays in the store but is not selected,
    // while kind 3 has both keys.
    EXPECT_EQ(TraceCount(QStringLiteral("C_TVideoManager::SetVideoSourceDevice(4,camB)")), 0);
    // Forced at every start.
    EXPECT_EQ(main->GetConfOption(36), 0u);
    EXPECT_EQ(main->GetConfOption(52), 1u);
    // The launch counter is the log's launch number.
    EXPECT_EQ(main->GetConfOption(51), 5u);
    // The start adds one to the stored 4, hands 5 to the log and saves 5, so the memory, the log
    // and the file have to agree on the number.
    EXPECT_EQ(C_TLogFile::GetInstance()->GetSessionNumber(), 5);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#51#")), QStringLiteral("5"));
    // Keys that only look like options stay as they are and never become "#0#".
    EXPECT_FALSE(main->HasConf(QStringLiteral("#0#")));
    EXPECT_EQ(main->GetConfString(QStringLiteral("#abc#")), QStringLiteral("7"));
    EXPECT_EQ(main->GetConfString(QStringLiteral("#-2#")), QStringLiteral("1"));
    // Running: 0 in memory, the saved file still says the last run ended properly.
    EXPECT_EQ(main->GetConfOption(9), 0u);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#9#")), QStringLiteral("1"));
    // 0600 means readable and writable by the owner only; the file holds a password here.
    EXPECT_EQ(Mode(ClientPath()), 0600);
}

TEST(StartUpConf, ApplicationOverrideCorpus)
{
    C_TMain* main = C_TMain::Create();
    // Init() is not run in this test, so the bandwidth manager that the override configures is
    // created by hand.
    C_TBandwitdthManager::Create();
    C_TBandwitdthManager* bw = C_TBandwitdthManager::GetInstance();
    main->SetDefaultConf();

    // For the rates a is the minimum and b the maximum; for the resolution a is the width and b
    // the height.
    struct Pair { int a; int b; };
    // A missing file is not a no-op: both flags still become "false" and the widget count 4, and
    // only the bandwidth part and ApplyKbps are skipped. This differs from an invalid file, which
    // leaves everything as it was.
    struct Case {
        const char* name;
        const char* json;  // null: no file
        int guiScale;      // -1: SetGuiScale not called
        // interface_size maps "big" to 2, "medium" to 1 and any other text to 0. Without the
        // member the option keeps the 7 set before the case.
        const char* stored29;
        // Text written to IS_MASTER. True, 1 and "1" give "true" and "yes" gives "false"; the key
        // is written even when the file has no such member, so the earlier "unset" does not last.
        const char* master;
        const char* rotate;
        // Falls back to 4 when the file names no count, so the 9 set beforehand is replaced either
        // way.
        const char* maxVideo;
        const char* storedMaxVideo;  // in the saved file
        // A single rate wins over a range: audio_bitrate 48 beside 10 and 20 gives 48/48, and
        // webcam_bitrate 250 beside 100 and 300 gives 250/250. A minimum without its maximum, or a
        // width without a height, changes nothing.
        Pair audio, webcam, hd, resolution;
        const char* format;
        // An image quality that is not a number, such as "abc", is read as 0, while a missing
        // member leaves the -1 set before the case.
        int image, sharing;
        const char* fps;
        // The new rates are applied once per accepted file, even for an empty object, and not at
        // all when there is no file.
        int applyKbps;
    };
    // Before each case (values inside the manager's bounds): #29# "7", IS_MASTER "unset",
    // ROTATE_WEBCAM_180 "true", max 9, audio 6/7, webcam 8/9, HD 5/6, 170 x 130, AUTO, -1, 2, 30 fps.
    const Case cases[] = {
        {"the acceptance example",
         R"({"interface_size":"big","master":"yes","audio_bitrate":48,"audio_min_bitrate":10,"audio_max_bitrate":20})",
         2, "2", "false", "false", "4", "<absent>", {48, 48}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 1},
        {"no file", nullptr, -1, "7", "false", "false", "4", "<absent>", {6, 7}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 0},
        {"an empty object", "{}", -1, "7", "false", "false", "4", "<absent>", {6, 7}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 1},
        {"flags as 1 and \"1\"", R"({"master":1,"flip_webcam_dedock_180":"1"})",
         -1, "7", "true", "true", "4", "<absent>", {6, 7}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 1},
        {"other flag values write false", R"({"master":"yes","flip_webcam_dedock_180":"no","interface_size":"huge"})",
         0, "0", "false", "false", "4", "<absent>", {6, 7}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 1},
        {"half pairs configure nothing", R"({"audio_min_bitrate":10,"webcam_width":640,"video_hd_max_bitrate":900,"webcam_max_bitrate":1})",
         -1, "7", "false", "false", "4", "<absent>", {6, 7}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 1},
        {"every rate member",
         R"({"audio_min_bitrate":10,"audio_max_bitrate":20,"webcam_min_bitrate":100,"webcam_max_bitrate":300,)"
         R"("webcam_bitrate":250,"video_hd_min_bitrate":500,"video_hd_max_bitrate":900,"webcam_width":640,)"
         R"("webcam_height":480,"webcam_fps":15,"document_format":"png","image_quality":80,"screen_sharing_quality":60})",
         -1, "7", "false", "false", "4", "<absent>", {10, 20}, {250, 250}, {500, 900}, {640, 480}, "PNG", 80, 60, "15", 1},
        {"HD single rate and an unknown format", R"({"video_hd_bitrate":700,"document_format":"gif","image_quality":"abc"})",
         -1, "7", "false", "false", "4", "<absent>", {6, 7}, {8, 9}, {700, 700}, {170, 130}, "AUTO", 0, 2, "30", 1},
        // last: the only case that saves the client file
        {"flags true and a saved widget count",
         R"({"master":true,"flip_webcam_dedock_180":"TRUE","interface_size":"medium","max_video_widget":6})",
         1, "1", "true", "true", "6", "6", {6, 7}, {8, 9}, {5, 6}, {170, 130}, "AUTO", -1, 2, "30", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first because the case with a null json must meet no file, not the one left by
        // the case before it.
        QFile::remove(CustomPath("application.conf"));
        if (c.json) WriteCustom("application.conf", c.json);
        // One store and one manager serve every case, so all touched values are put back here.
        // They differ from the usual results, which makes a skipped write visible.
        main->SetConfString(QStringLiteral("#29#"), QStringLiteral("7"));
        main->SetConfString(QStringLiteral("IS_MASTER"), QStringLiteral("unset"));
        main->SetConfString(QStringLiteral("ROTATE_WEBCAM_180"), QStringLiteral("true"));
        main->SetConfString(QStringLiteral("max_video_widget"), QStringLiteral("9"));
        main->SetConfString(QStringLiteral("#35#"), QStringLiteral("30"));
        // These starting values are what a case expects to find again when its file does not
        // configure that part; the 6/7 in the table, for instance, means the audio rates were left
        // alone.
        bw->ConfigureAudioKbps(6, 7);
        bw->ConfigureWebcamKbps(8, 9);
        bw->ConfigureHDVideoKbps(5, 6);
        bw->ConfigureWebcamResolution(170, 130);
        bw->ConfigureDocumentFormat(QStringLiteral("AUTO"));
        bw->ConfigureImageCompression(-1);
        bw->ConfigureScreenSharingCompression(2);
        // Cleared after the preparation, so that the trace holds only what the override itself
        // did.
        TestSupport::TraceClear();

        main->OverwriteConfApplication();

        const QStringList trace = TestSupport::Trace();
        // The whole filtered list is compared, so a second call or a call with another scale fails
        // as well as a missing one.
        EXPECT_EQ(trace.filter(QStringLiteral("C_TMain::SetGuiScale")),
                  c.guiScale < 0 ? QStringList() : QStringList{QStringLiteral("C_TMain::SetGuiScale(%1)").arg(c.guiScale)});
        EXPECT_EQ(main->GetConfString(QStringLiteral("#29#")), QString::fromLatin1(c.stored29));
        EXPECT_EQ(main->GetConfString(QStringLiteral("IS_MASTER")), QString::fromLatin1(c.master));
        EXPECT_EQ(main->GetConfString(QStringLiteral("ROTATE_WEBCAM_180")), QString::fromLatin1(c.rotate));
        EXPECT_EQ(main->GetConfString(QStringLiteral("max_video_widget")), QString::fromLatin1(c.maxVideo));
        // Only a count given by the file is saved; the fallback 4 stays in memory. The saving case
        // has to stay last, since the key would remain in the client file and break the "<absent>"
        // expected by the others.
        EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("max_video_widget")), QString::fromLatin1(c.storedMaxVideo));
        EXPECT_EQ(bw->GetAudioMinKbps(), c.audio.a);
        EXPECT_EQ(bw->GetAudioMaxKbps(), c.audio.b);
        EXPECT_EQ(bw->GetWebcamMinKbps(), c.webcam.a);
        EXPECT_EQ(bw->GetWebcamMaxKbps(), c.webcam.b);
        EXPECT_EQ(bw->GetHDMinKbps(), c.hd.a);
        EXPECT_EQ(bw->GetHDMaxKbps(), c.hd.b);
        EXPECT_EQ(bw->GetWebcamWidth(), c.resolution.a);
        EXPECT_EQ(bw->GetWebcamHeight(), c.resolution.b);
        EXPECT_EQ(bw->GetDocumentFormat(), QString::fromLatin1(c.format));
        EXPECT_EQ(bw->GetImageCompression(), c.image);
        EXPECT_EQ(bw->GetScreenSharingCompression(), c.sharing);
        // The frame rate goes into the store as option 35, not into the bandwidth manager:
        // webcam_fps 15 turns the 30 set above into "15".
        EXPECT_EQ(main->GetConfString(QStringLiteral("#35#")), QString::fromLatin1(c.fps));
        EXPECT_EQ(trace.count(QStringLiteral("C_TBandwitdthManager::ApplyKbps")), c.applyKbps);
    }
}

TEST(StartUpConf, InvalidOverrideFilesLogOneErrorEachAndChangeNothing)
{
    C_TMain* main = C_TMain::Create();
    C_TNoluBE::Create();
    C_TBandwitdthManager::Create();
    main->SetDefaultConf();
    // Port 1 serves as a marker. An accepted network file replaces the port list, with an empty
    // one if it names no ports, so the marker survives only if the file was rejected as a whole.
    C_TNoluBE::Get()->SetAllowedPorts({1});

    // Some of these are well-formed JSON whose root is not an object, such as [1,2], 42 or null,
    // and they are rejected like broken text. The length 17 counts the 15 bytes of the object, the
    // zero byte and the brace after it; without it the array would end at the zero byte and look
    // valid.
    const QByteArray cases[] = {
        "{", "[1,2]", "\"text\"", "42", "null", "true", "", "   ",
        "{\"master\":true} trailing", QByteArray("{\"master\":true}\0{", 17), "{\"hosts\":[\"a\",]}",
        "\xEF\xBB\xBF[]",
    };
    // Taken once before the loop: no rejected file may change anything, so the same state has to
    // hold after every case.
    const Entries before = StoreSnapshot(main);
    const QStringList hostsBefore = ApiHosts();
    for (const QByteArray& json : cases) {
        SCOPED_TRACE(json.toStdString());
        WriteCustom("network.conf", json);
        WriteCustom("application.conf", json);
        // Drops the lines of earlier steps, so that exactly the two errors of this case remain.
        TestSupport::TakeLogLines();
        TestSupport::TraceClear();

        main->OverwriteConfNetwork();
        main->OverwriteConfApplication();

        const QStringList lines = TestSupport::TakeLogLines();
        // One error for each file, in the order of the two calls. The two blanks after ">" belong
        // to the logged text.
        EXPECT_EQ(LevelTexts(lines, QStringLiteral("ERROR")),
                  QStringList({QStringLiteral("OverwriteConfNetwork() >  network.conf invalid JSON file."),
                               QStringLiteral("OverwriteConfApplication() >  application.conf invalid JSON file.")}));
        // The entire store is compared, so a rejected application.conf may not even write the
        // "false" flags that a missing file produces.
        EXPECT_EQ(StoreSnapshot(main), before);
        EXPECT_EQ(ApiHosts(), hostsBefore);
        EXPECT_EQ(C_TNoluBE::Get()->GetAllowedPorts(), QList<quint16>{1});
        // An empty trace shows that no traced setter ran, ApplyKbps included, so the file is
        // judged before any part of it is applied.
        EXPECT_TRUE(TestSupport::Trace().isEmpty()) << TestSupport::Trace().join(QLatin1Char(' ')).toStdString();
    }

    // A byte-order mark before a valid object is no fault.
    WriteCustom("application.conf", "\xEF\xBB\xBF{\"master\":true}");
    // Discards the lines of the loop, whose errors would otherwise be counted against this valid
    // file.
    TestSupport::TakeLogLines();
    main->OverwriteConfApplication();
    EXPECT_TRUE(LevelTexts(TestSupport::TakeLogLines(), QStringLiteral("ERROR")).isEmpty());
    EXPECT_EQ(main->GetConfString(QStringLiteral("IS_MASTER")), QStringLiteral("true"));
}

TEST(StartUpConf, NetworkOverrideHostsPortsAndRedirections)
{
    C_TMain* main = C_TMain::Create();
    C_TNoluBE::Create();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    main->SetDefaultConf();
    // The host list is shared beyond the store, so it is brought to a known state before the
    // defaults are read from it.
    ResetApiHostsToDefaults();
    const QStringList defaults = ApiHosts();
    ASSERT_EQ(defaults.size(), 6);

    using Map = QMap<QString, QString>;
    // A redirection set beforehand. It stays unless the file brings an array for rt_redirection,
    // and an array replaces the whole map, even when it is empty.
    const Map old = {{QStringLiteral("old:1"), QStringLiteral("keep:2")}};
    // Ports are always replaced, so cases without a usable port expect an empty list and not the
    // marker 1; hosts and redirections instead keep their previous values when the file gives
    // nothing usable.
    struct Case { const char* name; const char* json; QList<quint16> ports; QStringList hosts; Map redirections; };
    // Ten names are the most that is accepted. An eleventh makes the whole list fall back to the
    // defaults; it is not shortened to ten.
    const QStringList ten = {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10"};
    // Ports outside 1 to 65535 are dropped and not wrapped, and a text like "8080" is read as a
    // number, so six entries leave 22, 8080 and 65535. Among the redirections an entry without
    // dst, with an empty src or that is no object is skipped and the reading goes on, which is why
    // g:7 still arrives.
    const Case cases[] = {
        {"two hosts", R"({"hosts":["a","b"]})", {}, {"a", "b"}, old},
        {"eleven hosts", R"({"hosts":["a","b","c","d","e","f","g","h","i","j","k"]})", {}, defaults, old},
        {"ten hosts", R"({"hosts":["x1","x2","x3","x4","x5","x6","x7","x8","x9","x10"]})", {}, ten, old},
        {"one host name", R"({"hosts":"solo"})", {}, {"solo"}, old},
        {"an empty name ends the list", R"({"hosts":["a","","c"]})", {}, {"a"}, old},
        {"no names", R"({"hosts":[]})", {}, defaults, old},
        {"an empty single name", R"({"hosts":""})", {}, defaults, old},
        {"ports without zero", R"({"ports":[443,0,8443]})", {443, 8443}, defaults, old},
        {"port 0 alone", R"({"ports":0})", {}, defaults, old},
        {"one port", R"({"ports":443})", {443}, defaults, old},
        {"ports out of range", R"({"ports":[70000,22,-1,"8080",65535,65536]})", {22, 8080, 65535}, defaults, old},
        {"redirection as one object", R"({"rt_redirection":{"src":"a:1","dst":"b:2"}})", {}, defaults, old},
        {"redirections, the later src wins",
         R"({"rt_redirection":[{"src":"a:1","dst":"b:2"},{"src":"a:1","dst":"c:3"},{"src":"d:4"},"e:5",{"src":"","dst":"f:6"},{"src":"g:7","dst":"h:8"}]})",
         {}, defaults, Map{{"a:1", "c:3"}, {"g:7", "h:8"}}},
        {"an empty redirection array", R"({"rt_redirection":[]})", {}, defaults, Map()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hosts, ports and redirections outlive a case, so all three are set back; otherwise "two
        // hosts" would leave a and b as the apparent defaults of the next case.
        ResetApiHostsToDefaults();
        backEnd->SetAllowedPorts({1});
        backEnd->SetRedirections(old);
        WriteCustom("network.conf", c.json);
        main->OverwriteConfNetwork();
        EXPECT_EQ(backEnd->GetAllowedPorts(), c.ports);
        EXPECT_EQ(ApiHosts(), c.hosts);
        // Hosts taken from the file must start without a failure mark, or they would count as
        // failed before the first attempt.
        for (int i = 0; i < GetApiHostCount(); ++i) EXPECT_FALSE(IsApiHostFailed(i));
        EXPECT_EQ(backEnd->GetRedirections(), c.redirections);
    }

    // No file: nothing changes, not even the ports.
    QFile::remove(CustomPath("network.conf"));
    // The marker must survive here: a missing file leaves the ports alone, while a file without
    // ports empties them.
    backEnd->SetAllowedPorts({1});
    main->OverwriteConfNetwork();
    EXPECT_EQ(backEnd->GetAllowedPorts(), QList<quint16>{1});
}

TEST(StartUpConf, NetworkOverrideProxiesNeverLogAPassword)
{
    C_TMain* main = C_TMain::Create();
    // Stored proxy credentials are found by "host:port". The key says h3:0 because the file's port
    // 99999 is out of range and has already become 0 when the lookup is made.
    ASSERT_TRUE(WriteConf(ClientPath(), {{QStringLiteral("h3:0_ask_proxy_credentials_login"), QStringLiteral("stored-login")},
                                         {QStringLiteral("h3:0_ask_proxy_credentials_pwd"), QStringLiteral("pw-stored-3")}}));
    // The three entries cover the three ways to credentials: taken from the file, asked for with
    // nothing stored, and asked for with a stored login. With ask_proxy_credentials set, the user
    // and password of the file are ignored.
    WriteCustom("network.conf", R"({"proxy":[)"
                                R"({"host":"h1","port":3128,"user":"u1","password":"pw-file-1"},)"
                                R"({"host":"h2","port":8080,"ask_proxy_credentials":"TRUE","user":"ignored","password":"pw-file-2"},)"
                                R"({"host":"h3","port":99999,"ask_proxy_credentials":true}]})");
    TestSupport::TakeLogLines();
    // The whole Init() is used because the proxy entries are held by the proxy manager, which is
    // fetched from the store right after.
    main->Init();
    const QStringList lines = TestSupport::TakeLogLines();

    C_TProxyManager* proxies = main->GetProxyManager();
    // An ASSERT, since the pointer is used on the next line and a mere EXPECT would let the test
    // go on with null.
    ASSERT_NE(proxies, nullptr);
    const QList<S_TProxyEntry> entries = proxies->GetEntries();
    ASSERT_EQ(entries.size(), 3);
    // ask is the state after the start, not the flag in the file: h3 requests asking, but its
    // stored login settles it, so the expected value is false.
    struct Expected { const char* host; quint16 port; const char* user; const char* password; bool ask; };
    const Expected expected[] = {
        {"h1", 3128, "u1", "pw-file-1", false},
        {"h2", 8080, "", "", true},                          // nothing stored: the user is asked
        {"h3", 0, "stored-login", "pw-stored-3", false},     // a port past 65535 reads as 0
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].m_type, 0);
        EXPECT_EQ(entries[i].m_host, QString::fromLatin1(expected[i].host));
        EXPECT_EQ(entries[i].m_port, expected[i].port);
        EXPECT_EQ(entries[i].m_user, QString::fromLatin1(expected[i].user));
        EXPECT_EQ(entries[i].m_password, QString::fromLatin1(expected[i].password));
        EXPECT_EQ(entries[i].m_askCredentials, expected[i].ask);
    }
    // Proxies from the override file are enough to turn the proxy flag on; the client file holds
    // no proxy setting of its own here.
    EXPECT_TRUE(main->GetProxyFlag());

    const QStringList log1 = LevelTexts(lines, QStringLiteral("LOG1"));
    // The pattern matches the lines of both classes that log under this method name, so the list
    // below also fixes their order.
    const QStringList proxyLines = log1.filter(QStringLiteral("AddProxyConf() > "));
    // The line for h2 ends in a blank because the user is empty. The line for h3 does too,
    // although a login was found for it: the stored login is not logged.
    EXPECT_EQ(proxyLines, QStringList({QStringLiteral("C_TProxyManager::AddProxyConf() > h1:3128 u1"),
                                       QStringLiteral("C_TMain::AddProxyConf() > ask_proxy_credentials detected"),
                                       QStringLiteral("C_TProxyManager::AddProxyConf() > h2:8080 "),
                                       QStringLiteral("C_TMain::AddProxyConf() > ask_proxy_credentials detected"),
                                       QStringLiteral("C_TProxyManager::AddProxyConf() > h3:0 ")}));
    EXPECT_TRUE(log1.contains(QStringLiteral("C_TMain::OverwriteConfNetwork() > ")));
    // The flattened names count array elements from 1, so "_proxy#1_user" is the user of h1. The
    // password keeps its line but loses its value, while the user name is written out.
    EXPECT_TRUE(log1.contains(QStringLiteral("_proxy#1_password : ")));
    EXPECT_TRUE(log1.contains(QStringLiteral("_proxy#1_user : u1")));
    // Goes through the lines of every level, not just LOG1, and looks for the file's passwords as
    // well as the stored login and password.
    for (const QString& line : lines) {
        for (const char* secret : {"pw-file-1", "pw-file-2", "pw-stored-3", "stored-login"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    }

    // One object instead of an array, and an array that stops at its first non-object.
    struct Later { const char* json; QStringList hosts; };
    // Unlike the redirections, the proxy array ends at its first element that is not an object:
    // host b after "x" is not added. A single object counts as a list of one.
    const Later later[] = {
        {R"({"proxy":{"host":"solo","port":1}})", {"solo"}},
        {R"({"proxy":[{"host":"a","port":1},"x",{"host":"b","port":2}]})", {"a"}},
        {R"({"proxy":[]})", {}},
    };
    for (const Later& l : later) {
        SCOPED_TRACE(l.json);
        // Applying the file again appends to the proxy list and does not replace it, so the
        // earlier size marks where this case's entries begin.
        const int before = proxies->GetEntries().size();
        WriteCustom("network.conf", l.json);
        main->ReapplyCustomConf();
        QStringList added;
        for (const S_TProxyEntry& e : proxies->GetEntries().mid(before)) added << e.m_host;
        EXPECT_EQ(added, l.hosts);
    }
}

TEST(StartUpConf, MigrationKeepsTheTemporaryPasswordOnlyForThisVersion)
{
    // The clock is held at a fixed moment, so that the time written to LastUpgrade can be compared
    // exactly.
    C_TScopedTestClock clock(1700000123456LL);
    C_TMain* main = C_TMain::Create();
    main->SetDefaultConf();
    // Built in local time, as the store writes it, so that the test does not depend on the time
    // zone of the machine.
    const QString now = QDateTime::fromMSecsSinceEpoch(1700000123456LL).toLocalTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));

    // lastUpgrade serves only as null or not null; the text "now" is not compared. A store without
    // a migration key loses the temporary password too, but gets no upgrade time, since no earlier
    // version is known.
    struct Case { const char* name; const char* migration; bool keptTmp; const char* lastUpgrade; };
    const Case cases[] = {
        {"this version", TVersion::kText, true, nullptr},
        {"another version", "1.6.7.1", false, "now"},
        {"no migration key", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, and a LastUpgrade left by "another version" would make the
        // following case fail.
        main->RemoveConf(QStringLiteral("LastUpgrade"));
        main->RemoveConf(QStringLiteral("MigrationConf"));
        main->SetConfString(QStringLiteral("PswdTmp"), QStringLiteral("tmp"));
        if (c.migration) main->SetConfString(QStringLiteral("MigrationConf"), QString::fromLatin1(c.migration));
        // Saved beforehand so that PswdTmp is really in the file; its absence from the file
        // afterwards then proves that MigrateConf() saved after removing it.
        main->SaveConf();

        main->MigrateConf();
        EXPECT_EQ(main->HasConf(QStringLiteral("PswdTmp")), c.keptTmp);
        EXPECT_EQ(main->GetConfString(QStringLiteral("MigrationConf")), QString::fromLatin1(TVersion::kText));
        EXPECT_EQ(main->HasConf(QStringLiteral("LastUpgrade")), c.lastUpgrade != nullptr);
        if (c.lastUpgrade) {
            EXPECT_EQ(main->GetConfString(QStringLiteral("LastUpgrade")), now);
        }
        if (!c.keptTmp) {
            EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("PswdTmp")), QStringLiteral("<absent>"));
            EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("MigrationConf")), QString::fromLatin1(TVersion::kText));
        }
    }
}

// One start of the store with a given PreserveLastParam; the name also becomes part of the test's
// name.
struct S_PreserveCase
{
    const char* name;
    const char* preserve;  // null: no key
    const char* autoJoin;  // after the start
};

// GoogleTest finds this overload by its argument type. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const S_PreserveCase& c, std::ostream* out)
{
    *out << c.name;
}

class PreserveLastParam : public testing::TestWithParam<S_PreserveCase>
{
};

// Only the exact lower-case "true" keeps option 6; "TRUE" clears it like any other value, unlike
// the flags of the JSON files. The key itself ends as "false" in each case, so the request holds
// for one start.
TEST_P(PreserveLastParam, AutoJoinIsClearedUnlessAskedToKeepIt)
{
    const S_PreserveCase& c = GetParam();
    C_TMain::Create();
    Entries stored = {{QStringLiteral("#6#"), QStringLiteral("1")}};
    if (c.preserve) stored.append({QStringLiteral("PreserveLastParam"), QString::fromLatin1(c.preserve)});
    ASSERT_TRUE(WriteConf(ClientPath(), stored));
    C_TMain* main = StartStore();
    EXPECT_EQ(main->GetConfString(QStringLiteral("#6#")), QString::fromLatin1(c.autoJoin));
    EXPECT_EQ(main->GetConfString(QStringLiteral("PreserveLastParam")), QStringLiteral("false"));
}

// GoogleTest allows only letters, digits and underscores in these names, which is why the cases
// are called upperCase and not "upper case".
INSTANTIATE_TEST_SUITE_P(StartUpConf, PreserveLastParam,
                         testing::Values(S_PreserveCase{"absent", nullptr, "0"}, S_PreserveCase{"true", "true", "1"},
                                         S_PreserveCase{"upperCase", "TRUE", "0"}, S_PreserveCase{"false", "false", "0"}),
                         [](const testing::TestParamInfo<S_PreserveCase>& info) { return std::string(info.param.name); });

TEST(StartUpConf, CleanCacheFoldersRemovesFilesAndEmptiedFolders)
{
    C_TMain* main = C_TMain::Create();
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // Three folders with different rules: sessions and generated are emptied, while the cache
    // folder loses just nlinfo.dat and nlpackage.dat.
    const QString sessions = paths->GetSessionsFolder();
    const QString generated = paths->GetGeneratedFolder();
    const QString cache = paths->GetCacheFolder();
    const QString outside = TestSupport::HomeDir() + QStringLiteral("/outside/");
    // The depths are chosen on purpose. A file directly in the folder and one a level down are
    // removed, but e/h/i lies two levels down and keeps its folder e alive.
    for (const QString& file : {sessions + "f", sessions + "d/g", sessions + "e/h/i", sessions + ".hidden",
                                generated + "x", generated + "y/z", cache + "nlinfo.dat", cache + "nlpackage.dat",
                                cache + "other.dat", outside + "keep.txt", outside + "dir/keep2.txt"})
        WriteBytes(file, "x");
    // Links are removed, and what they point at is left alone.
    ASSERT_TRUE(QFile::link(outside + "keep.txt", sessions + "link"));
    ASSERT_TRUE(QFile::link(outside + "dir", sessions + "linkdir"));
    ASSERT_TRUE(QFile::link(outside + "dir", sessions + "e/linkinside"));

    main->CleanCacheFolders();

    // exists() follows a link and would report a dangling one as missing, so isSymLink() is asked
    // too. Folder d is gone because its only file was removed.
    for (const QString& gone : {sessions + "f", sessions + "d/g", sessions + "d", sessions + ".hidden", generated + "x",
                                generated + "y", sessions + "link", sessions + "linkdir", sessions + "e/linkinside",
                                cache + "nlinfo.dat", cache + "nlpackage.dat"})
        EXPECT_FALSE(QFileInfo(gone).exists() || QFileInfo(gone).isSymLink()) << gone.toStdString();
    // The emptied folders themselves must remain, as must the files the links led to; e stays
    // because e/h/i is still inside it.
    for (const QString& kept : {sessions + "e", sessions + "e/h/i", cache + "other.dat", outside + "keep.txt",
                                outside + "dir/keep2.txt", sessions, generated})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

TEST(StartUpConf, ResetPopupsDisplayForgetsThePopupChoicesInMemoryOnly)
{
    C_TMain* main = C_TMain::Create();
    main->SetDefaultConf();
    // Probes the matching rule: names starting with "Show_" go, even the bare prefix, and three
    // others go by their full name. "Showx" lacks the underscore and "show_y" the capital, so both
    // stay.
    for (const char* key : {"Show_x", "Show_", "followReminder", "followMadiaReminder", "ShowCodeDialog", "Showx", "show_y", "Login"})
        main->SetConfString(QString::fromLatin1(key), QStringLiteral("1"));
    main->SaveConf();
    // The raw bytes are kept, so that even a save with equal values, which might still change the
    // file, would be noticed.
    const QByteArray saved = ReadBytes(ClientPath());
    // Changed after the last save: the reset keeps it.
    main->SetConfOption(9, 0);

    TestSupport::TakeLogLines();
    main->ResetPopupsDisplay();
    const QStringList log1 = LevelTexts(TestSupport::TakeLogLines(), QStringLiteral("LOG1"));

    for (const char* key : {"Show_x", "Show_", "followReminder", "followMadiaReminder", "ShowCodeDialog"})
        EXPECT_FALSE(main->HasConf(QString::fromLatin1(key))) << key;
    for (const char* key : {"Showx", "show_y", "Login"}) EXPECT_TRUE(main->HasConf(QString::fromLatin1(key))) << key;
    // A reset that reloaded the file would lose this unsaved 0; one that saved would be caught by
    // the byte comparison that follows.
    EXPECT_EQ(main->GetConfOption(9), 0u);
    EXPECT_EQ(ReadBytes(ClientPath()), saved);
    EXPECT_EQ(log1, QStringList({QStringLiteral("Deleting display of popups..."), QStringLiteral("Deletion complete !")}));

    // The removal reaches the file only with the next save, and that save still carries the keys
    // that merely resemble popup keys.
    main->SaveConf();
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Show_x")), QStringLiteral("<absent>"));
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Showx")), QStringLiteral("1"));
}

TEST(StartUpConf, UseCommonConfCopiesTheUserFolderOwnerOnly)
{
    C_TMain::Create();
    // Files that are not part of the configuration, one of them in a subfolder, to show that the
    // copy takes the whole folder tree.
    WriteBytes(UserFolder() + QStringLiteral("notes.txt"), "n");
    WriteBytes(UserFolder() + QStringLiteral("sub/a.txt"), "a");
    C_TMain* main = StartStore();
    // Makes sure that the copy checked below was made by SetUseCommonConf() and not already by the
    // start.
    ASSERT_FALSE(QFileInfo::exists(CommonFolder() + QStringLiteral("nolu.client.conf")));

    main->SetUseCommonConf(true);
    // The choice is recorded in three places. The copied client file already says 1, so the
    // setting has to be saved before the folder is copied; in the other order the copy would hold
    // the old value.
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#42#")), QStringLiteral("1"));
    EXPECT_EQ(StoredValue(CommonPath(), QStringLiteral("#42#")), QStringLiteral("1"));
    const QString copy = CommonFolder() + QStringLiteral("nolu.client.conf");
    EXPECT_EQ(StoredValue(copy, QStringLiteral("#42#")), QStringLiteral("1"));
    EXPECT_EQ(Mode(copy), 0600);
    EXPECT_EQ(ReadBytes(CommonFolder() + QStringLiteral("notes.txt")), QByteArray("n"));
    EXPECT_EQ(ReadBytes(CommonFolder() + QStringLiteral("sub/a.txt")), QByteArray("a"));

    // Off: both files say so; the copy stays.
    const QByteArray copied = ReadBytes(copy);
    // Turning it off writes 0 to the client and the common file but does not touch the copied one,
    // which therefore still says 1.
    main->SetUseCommonConf(false);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#42#")), QStringLiteral("0"));
    EXPECT_EQ(StoredValue(CommonPath(), QStringLiteral("#42#")), QStringLiteral("0"));
    EXPECT_EQ(ReadBytes(copy), copied);
}

// The user's own values of the common keys are not replaced by defaults that the common
// store picked up before its file was read; what the machine-wide file holds does win.
TEST(StartUpConf, CommonFileValuesWinButDefaultsDoNot)
{
    C_TMain::Create();
    // No common file is written before this start, so nothing may replace these three values.
    ASSERT_TRUE(WriteConf(ClientPath(), {{QStringLiteral("#17#"), QStringLiteral("0")},
                                         {QStringLiteral("#15#"), QStringLiteral("0")},
                                         {QStringLiteral("ProxyHost"), QStringLiteral("mine")}}));
    C_TMain* main = StartStore();
    EXPECT_EQ(main->GetConfString(QStringLiteral("#17#")), QStringLiteral("0"));
    EXPECT_EQ(main->GetConfString(QStringLiteral("#15#")), QStringLiteral("0"));
    EXPECT_EQ(main->GetConfString(QStringLiteral("ProxyHost")), QStringLiteral("mine"));

    ASSERT_TRUE(WriteConf(CommonPath(), {{QStringLiteral("#17#"), QStringLiteral("1")},
                                         {QStringLiteral("ProxyHost"), QStringLiteral("theirs")},
                                         {QStringLiteral("Login"), QStringLiteral("not a common key")}}));
    // Loaded into the running store, without a new start, so the keys not named in the file can be
    // seen to keep their values.
    main->LoadCommonConf();
    EXPECT_EQ(main->GetConfString(QStringLiteral("#17#")), QStringLiteral("1"));
    EXPECT_EQ(main->GetConfString(QStringLiteral("ProxyHost")), QStringLiteral("theirs"));
    // Option 15 is not in the common file, so the user's 0 stays although its neighbours were
    // replaced.
    EXPECT_EQ(main->GetConfString(QStringLiteral("#15#")), QStringLiteral("0"));
    EXPECT_FALSE(main->HasConf(QStringLiteral("Login")));
}

// Start-up takes back from the machine-wide file the proxy settings and the forced server
// port, nothing else: not the choice of the common folder itself, nor any other option.
TEST(StartUpConf, OnlyTheProxyAndServerPortKeysComeBackFromTheCommonFile)
{
    C_TMain::Create();
    C_TMain* main = StartStore();
    // taken tells whether LoadCommonConf() may bring the key into the client store.
    struct Case { const char* key; const char* value; bool taken; };
    const Case cases[] = {
        {"#15#", "7", true},     {"#16#", "3128", true},   {"#17#", "1", true},      {"#30#", "8443", true},
        {"ProxyHost", "ch", true}, {"ProxyUser", "cu", true}, {"ProxyPswd", "cp", true},
        {"#42#", "7", false},    {"#18#", "7", false},     {"#14#", "7", false},     {"#1#", "7", false},
    };
    QList<QPair<QString, QString>> entries;
    for (const Case& c : cases) entries.append({QString::fromLatin1(c.key), QString::fromLatin1(c.value)});
    // All keys go into a single file, so the accepted and the refused ones are read in the same
    // pass.
    ASSERT_TRUE(WriteConf(CommonPath(), entries));
    main->LoadCommonConf();
    for (const Case& c : cases) {
        // A refused key is only required to differ from the file's value. That works because 7 is
        // not what these options hold after a start; a new refused case needs such a distinct
        // value too.
        const QString value = main->GetConfString(QString::fromLatin1(c.key));
        if (c.taken)
            EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.key;
        else
            EXPECT_NE(value, QString::fromLatin1(c.value)) << c.key;
    }
}

// The bytes stand for a whole file on disk. common selects which of the two configuration files
// gets them.
struct S_DamagedCase
{
    const char* name;
    bool common;
    QByteArray bytes;
    const char* envelopeError;  // logged by the envelope, once; null when it opens
};

void PrintTo(const S_DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each damaged file needs a start of its own, so the cases are parameters, run as separate tests,
// and not a loop.
class DamagedFile : public testing::TestWithParam<S_DamagedCase>
{
};

TEST_P(DamagedFile, IsKeptAsBadWithOneErrorAndTheStartGoesOn)
{
    const S_DamagedCase& c = GetParam();
    C_TMain::Create();
    const QString path = c.common ? CommonPath() : ClientPath();
    const QString bad = path + QStringLiteral(".bad");
    WriteBytes(path, c.bytes);
    // An older .bad file is in the way on purpose: the new one must replace it, and the start must
    // not stop over it.
    WriteBytes(bad, "an older one");
    TestSupport::TakeLogLines();

    C_TMain* main = StartStore();
    const QStringList errors = LevelTexts(TestSupport::TakeLogLines(), QStringLiteral("ERROR"));

    // The kept file has to be byte for byte the damaged one, so that nothing of its content is
    // lost by setting it aside.
    EXPECT_EQ(ReadBytes(bad), c.bytes);
    EXPECT_EQ(errors.filter(QStringLiteral(".bad")).size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    QStringList expected = {QStringLiteral("C_TMain > ") + path + QStringLiteral(" damaged, kept as ") + bad};
    // The envelope reports its error while opening the file, before the store reports that the
    // file was set aside, hence the order.
    if (c.envelopeError) expected.prepend(QString::fromLatin1(c.envelopeError));
    // The complete error list is compared, so any further error during the start fails the case.
    EXPECT_EQ(errors, expected);

    // The defaults went on and were saved, owner-only.
    EXPECT_EQ(main->GetConfOption(1), 1u);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#1#")), QStringLiteral("1"));
    // With no usable client file the launch counter begins again at 1. In the common case the
    // client file did not exist either, so the number is the same.
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#51#")), QStringLiteral("1"));
    EXPECT_EQ(Mode(ClientPath()), 0600);
    // A damaged common file is moved away and the start does not create a new one, while the
    // client file is written again with the defaults.
    if (c.common) {
        EXPECT_FALSE(QFileInfo::exists(CommonPath()));
    }
}

// A file that decrypts properly yet yields no entry, because no line has a separator. The first
// byte is the version the envelope expects, so the failure lies in the content and the envelope
// logs no error.
QByteArray OpensWithoutEntries()
{
    return QByteArray(1, '\x02') + C_TCrypto::Crypt("no separator on this line\nnor on this one");
}

// Ten bytes are too few for the envelope and fail on length. Forty bytes are long enough to get
// past that check, so the first byte, 7, is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    StartUpConf, DamagedFile,
    testing::Values(S_DamagedCase{"client10", false, QByteArray(10, '\x02'), "C_TCrypto::Decrypt Error Buffer too small"},
                    S_DamagedCase{"clientVersion7", false, QByteArray(40, '\x07'), "C_TCrypto::Decrypt unknown crypto version"},
                    S_DamagedCase{"clientNoEntry", false, OpensWithoutEntries(), nullptr},
                    S_DamagedCase{"common10", true, QByteArray(10, '\x02'), "C_TCrypto::Decrypt Error Buffer too small"}),
    [](const testing::TestParamInfo<S_DamagedCase>& info) { return std::string(info.param.name); });

// A file cut in its last line: the lines before the cut go on, and the whole torn file is
// kept beside it before the start's save writes the good lines over it.
class TornFile : public testing::TestWithParam<bool>
{
};

// Contrast with DamagedFile: here the file is copied, reported as a warning and still used,
// whereas a file without any readable entry is set aside with an error.
TEST_P(TornFile, GivesItsGoodLinesAndIsCopiedAsBadFirst)
{
    const bool common = GetParam();
    C_TMain::Create();
    const QString path = common ? CommonPath() : ClientPath();
    const QString bad = path + QStringLiteral(".bad");
    // The torn key must be one its file is really read for: ProxyHost is among the keys taken from
    // the common file, and Visible is an ordinary key of the client file.
    const QString lost = common ? QStringLiteral("ProxyHost") : QStringLiteral("Visible");
    // The long value has to come last. Its 200 characters leave room to cut 100 bytes off the end
    // of the file without touching the two lines before it.
    ASSERT_TRUE(WriteConf(path, {{QStringLiteral("#17#"), QStringLiteral("1")},
                                 {QStringLiteral("Login"), QStringLiteral("someone@example.test")},
                                 {lost, QString(200, QLatin1Char('x'))}}));
    const QByteArray whole = ReadBytes(path);
    const QByteArray torn = whole.left(whole.size() - 100);  // in the last value
    WriteBytes(path, torn);
    TestSupport::TakeLogLines();

    C_TMain* main = StartStore();
    const QStringList lines = TestSupport::TakeLogLines();

    EXPECT_EQ(ReadBytes(bad), torn);
    EXPECT_EQ(Mode(bad), 0600);
    // The two lines kept are "#17#" and Login; the cut third line is dropped and not counted.
    EXPECT_EQ(LevelTexts(lines, QStringLiteral("WARNING")).filter(QStringLiteral(" torn, ")),
              QStringList{QStringLiteral("C_TConfFile ") + path + QStringLiteral(" torn, 2 lines kept, the file copied to ") + bad});
    // Filtered by path, so only errors about this file count.
    EXPECT_TRUE(LevelTexts(lines, QStringLiteral("ERROR")).filter(path).isEmpty());
    EXPECT_EQ(main->GetConfString(QStringLiteral("#17#")), QStringLiteral("1"));
    // The value may be a default or empty, but not the full text.
    EXPECT_NE(main->GetConfString(lost), QString(200, QLatin1Char('x')));
    // Login is not taken over from the common file, so it can be checked only when the client file
    // was the torn one.
    if (!common) {
        EXPECT_EQ(main->GetConfString(QStringLiteral("Login")), QStringLiteral("someone@example.test"));
        EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Login")), QStringLiteral("someone@example.test"));
        // Half a value must not be saved as if it were the whole one: the start's save must not
        // write the remaining x characters back.
        EXPECT_FALSE(StoredValue(ClientPath(), QStringLiteral("Visible")).startsWith(QLatin1String("xx")));
    }
    // A key stands directly after "CONF ", so this would match if a piece of the torn value had
    // been taken for a key.
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1String("CONF xx"))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartUpConf, TornFile, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "common" : "client"; });

TEST(StartUpConf, ConfLinesLeaveOutTheConfidentialKeys)
{
    C_TMain::Create();
    // Besides fixed names the list holds keys built from a contact or a "host:port", which have to
    // be recognised by their pattern and not by their whole text.
    const char* secretKeys[] = {"Pswd",          "ProxyPswd",       "RoomPswd",      "PswdTmp",
                                "CONTACT_PSEUDO_a@b", "h:1_ask_proxy_credentials_pwd", "h:1_ask_proxy_credentials_login",
                                "h:1_dialog_ask_proxy_credentials_pwd", "CrashReportPWD", "CrashReportUrl",
                                "CrashReportLogin", "PackageFtpUrl", "PackageFtpLogin", "PackageFtpPWD"};
    // MigrationConf names this version, so that the migration does not remove PswdTmp before the
    // check. "#19#" and "#abc#" are there for the way the log names unusual option keys.
    Entries stored = {{QStringLiteral("MigrationConf"), QString::fromLatin1(TVersion::kText)},
                      {QStringLiteral("#abc#"), QStringLiteral("5")},
                      {QStringLiteral("#19#"), QStringLiteral("3")},
                      {QStringLiteral("Visible"), QStringLiteral("yes")}};
    int n = 0;
    // All secret values start with "secret-" and carry a number, so one search covers them all and
    // a hit tells which key was logged.
    for (const char* key : secretKeys) stored.append({QString::fromLatin1(key), QStringLiteral("secret-%1").arg(++n)});
    ASSERT_TRUE(WriteConf(ClientPath(), stored));
    TestSupport::TakeLogLines();
    C_TMain* main = StartStore();
    const QStringList lines = TestSupport::TakeLogLines();
    const QStringList log1 = LevelTexts(lines, QStringLiteral("LOG1"));

    EXPECT_TRUE(main->HasConf(QStringLiteral("PswdTmp"))) << "kept for this version";
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1String("secret-"))) << line.toStdString();
    const QStringList conf = log1.filter(QRegularExpression(QStringLiteral("^<CONF> ")));
    // For these keys the whole line is left out, not just the value. The " : " at the end prevents
    // a match on a longer key that merely starts with the same text.
    for (const char* key : secretKeys)
        EXPECT_TRUE(conf.filter(kConfLine + QString::fromLatin1(key) + QStringLiteral(" : ")).isEmpty()) << key;
    // Option keys are logged by name, not by number: 51 appears as TCONF_LOG_SESSION_ID. "#19#"
    // has no name and gets the error text, spelt as in the log, while "#abc#" is no option and
    // keeps its own key.
    for (const QString& line : {kConfLine + "MICRO_ENABLE : 1", kConfLine + "CLOSE_PROPERLY : 0",
                                kConfLine + "TCONF_LOG_SESSION_ID : 1", kConfLine + "Language : " + DefaultLanguage(),
                                kConfLine + "#abc# : 5", kConfLine + "!Error_Unknwon_Key! : 3", kConfLine + "Visible : yes",
                                kConfLine + "MigrationConf : " + TVersion::kText})
        EXPECT_TRUE(conf.contains(line)) << line.toStdString();
    // One line per key that may be logged, then the end line.
    EXPECT_EQ(conf.size(), main->GetClientConf().GetKeys().size() - int(sizeof(secretKeys) / sizeof(secretKeys[0])));
    const int ok = log1.indexOf(QStringLiteral("C_TMain::InitConf() > OK"));
    // indexOf() gives -1 for a missing line; the ASSERT stops here so that the order check is not
    // made with that value.
    ASSERT_GE(ok, 0);
    EXPECT_GT(ok, log1.lastIndexOf(QRegularExpression(QStringLiteral("^<CONF> "))));
}

TEST(StartUpConf, FirstMessageOfAFreshStoreIsTheSettingsMessage)
{
    C_TMain* main = C_TMain::Create();
    main->Init();
    // The GUI is attached after Init(), so the settings message answers the attaching and has to
    // be the first call it receives.
    C_TRecordingAdminGUI gui;
    main->AttachGUI(&gui);
    ASSERT_TRUE(gui.FirstCallIsSettingsMessage());
    // Each field is followed by the separator "#|:|~", the last one too. The message opens with
    // five empty fields, and the language in the eleventh is the only part that depends on the
    // machine.
    EXPECT_EQ(gui.m_calls[0].text, QStringLiteral("#|:|~#|:|~#|:|~#|:|~#|:|~1#|:|~70#|:|~70#|:|~0#|:|~0#|:|~") + DefaultLanguage() +
                                       QStringLiteral("#|:|~1#|:|~1#|:|~10#|:|~#|:|~0#|:|~#|:|~#|:|~1#|:|~1#|:|~1#|:|~1#|:|~0#|:|~0#|:|~"));
    EXPECT_EQ(Mode(ClientPath()), 0600);
}

// ---- fuzz: random JSON text through the flat hash and both override appliers ----------

namespace {
// Builds a random JSON tree from names the appliers know, then spoils the text in about half the
// cases. All choices come from one generator, so a seed fixes the whole sequence of documents, and
// an added or removed draw changes every later one.
class C_JsonFuzzer
{
public:
    explicit C_JsonFuzzer(unsigned seed) : m_rng(seed) {}
    // The last document had a byte put in.
    bool LastInserted() const { return m_inserted; }

    // Only the network file may carry passwords: its log lines leave them out.
    QByteArray Document(int round, bool passwords)
    {
        m_round = round;
        m_passwords = passwords;
        m_inserted = false;
        QJsonObject root;
        // Up to seven draws; a name drawn twice replaces its first value, so the object may end up
        // with fewer members.
        const int members = int(m_rng() % 8);
        // A root member without a name would hand its own members to the root's level.
        for (int i = 0; i < members; ++i) {
            const QString name = Name();
            if (!name.isEmpty()) root.insert(name, Member(name, 0));
        }
        QByteArray text = QJsonDocument(root).toJson(m_rng() % 2 ? QJsonDocument::Compact : QJsonDocument::Indented);
        switch (m_rng() % 6) {
        // The modulus is the size plus one, so the cut can fall anywhere from an empty text to no
        // cut at all.
        case 0: text.truncate(int(m_rng() % uint(text.size() + 1))); break;  // cut short
        case 1:  // may also rename a member, "password" among them
            // Any of the 128 ASCII codes, the zero byte included, at any place from the start to
            // the very end.
            text.insert(int(m_rng() % uint(text.size() + 1)), char(m_rng() % 128));
            m_inserted = true;
            break;
        case 2: text = QJsonDocument(QJsonArray{root}).toJson(); break;  // root not an object
        default: break;
        }
        return text;
    }

private:
    QString Name()
    {
        // The names of both override files are mixed, so each applier also meets members meant for
        // the other and known names at the wrong level. The empty name is filtered out only at the
        // root.
        static const char* const kNames[] = {
            "proxy", "ports", "hosts", "rt_redirection", "host", "port", "user", "password", "ask_proxy_credentials",
            "src", "dst", "interface_size", "max_video_widget", "master", "flip_webcam_dedock_180", "document_format",
            "image_quality", "screen_sharing_quality", "webcam_width", "webcam_height", "audio_min_bitrate",
            "audio_max_bitrate", "audio_bitrate", "webcam_bitrate", "webcam_fps", "video_hd_bitrate", "", "x"};
        return QString::fromLatin1(kNames[m_rng() % (sizeof(kNames) / sizeof(kNames[0]))]);
    }

    // A password member carries a text that must never reach the log; nothing else does.
    QJsonValue Member(const QString& name, int depth)
    {
        // The round number in the text shows which document a logged password came from.
        if (m_passwords && name == QLatin1String("password")) return QJsonValue(QStringLiteral("PWSECRET%1").arg(m_round));
        return Value(depth);
    }

    QJsonValue Value(int depth)
    {
        // Below depth 3 all eight choices are open, and three of them open an array or an object.
        // From depth 3 on only the five simple values remain, which guarantees that the recursion
        // ends.
        switch (m_rng() % (depth < 3 ? 8 : 5)) {
        // Gives -2000 to 137999, so that negative numbers and ports beyond 65535 both turn up.
        case 0: return QJsonValue(double(int(m_rng() % 140000) - 2000));
        // Mostly fractions between 0 and about 142.7. 10/7, for instance, is 1.43, which a flag
        // reads as 1 after cutting the decimals.
        case 1: return QJsonValue(double(m_rng() % 1000) / 7.0);
        case 2: return QJsonValue(bool(m_rng() % 2));
        case 3: return QJsonValue();
        case 4: {
            static const char* const kTexts[] = {"true", "TRUE", "1", "yes", "big", "medium", "png", "h.example",
                                                 "a:1", "", "0", "65536", "\xC3\xA9t\xC3\xA9"};
            return QJsonValue(QString::fromUtf8(kTexts[m_rng() % (sizeof(kTexts) / sizeof(kTexts[0]))]));
        }
        case 5:
        case 6: {
            QJsonArray array;
            // Up to eleven elements, one more than the ten hosts allowed, so lists that are too
            // long occur as well.
            const int n = int(m_rng() % 12);
            for (int i = 0; i < n; ++i) array.append(Value(depth + 1));
            return array;
        }
        default: {
            QJsonObject object;
            const int n = int(m_rng() % 6);
            for (int i = 0; i < n; ++i) {
                const QString name = Name();
                // Goes through Member() at every level, so a nested password gets the marked text
                // just like one at the root.
                object.insert(name, Member(name, depth + 1));
            }
            return object;
        }
        }
    }

    std::mt19937 m_rng;
    // Set anew by each Document() call, so LastInserted() speaks only of the latest document.
    int m_round = 0;
    bool m_passwords = false;
    bool m_inserted = false;
};

// The flag test of "master", worked out on Qt's own reading of the document.
bool ExpectedFlag(const QJsonObject& root, const char* member)
{
    // A missing member gives an undefined value, which matches none of the type tests and ends as
    // false, as null, arrays and objects do.
    const QJsonValue v = root.value(QLatin1String(member));
    if (v.isBool()) return v.toBool();
    // Decimals are cut, not rounded: 1.9 counts as 1 and is true, 0.9 becomes 0 and is false.
    if (v.isDouble()) return std::trunc(v.toDouble()) == 1.0;
    // The text "1" must match exactly, while "true" may be in any case; "yes" is false.
    if (v.isString()) return v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}
}  // namespace

TEST(StartUpConf, FuzzedOverridesNeverBreakTheStore)
{
    C_TScopedTestClock clock;
    C_TMain* main = C_TMain::Create();
    // The full Init() is needed because the network applier also feeds the proxies, and the
    // allowed ports are read below from a back end that this test does not create itself.
    main->Init();
    // A fixed seed, so a failing round comes back with the same documents on every run.
    C_JsonFuzzer fuzzer(20240607u);
    int valid = 0;
    for (int round = 0; round < 400; ++round) {
        // The per-site line counter of LOG1 restarts every hour.
        if (round % 100 == 0) clock->Advance(3600001);
        const QByteArray network = fuzzer.Document(round, true);
        // Has to be read before the next Document() call, which clears the mark for its own text.
        const bool passwordKeysIntact = !fuzzer.LastInserted();
        const QByteArray application = fuzzer.Document(round, false);
        // A failure prints both documents, so the round can be understood without running the
        // fuzzer again.
        SCOPED_TRACE(testing::Message() << "round " << round << "\n" << network.toStdString() << "\n" << application.toStdString());
        WriteCustom("network.conf", network);
        WriteCustom("application.conf", application);
        // Values that say something else, so that an applier that skips its work shows.
        main->SetConfString(QStringLiteral("IS_MASTER"), QStringLiteral("unset"));
        main->SetConfString(QStringLiteral("ROTATE_WEBCAM_180"), QStringLiteral("unset"));
        TestSupport::TakeLogLines();

        main->OverwriteConfNetwork();
        main->OverwriteConfApplication();

        const QStringList lines = TestSupport::TakeLogLines();
        // An inserted byte can turn "password" into another name, whose value may then be logged.
        // Cut texts and wrapped roots keep the name whole and stay under the check.
        if (passwordKeysIntact) {
            for (const QString& line : lines) ASSERT_FALSE(line.contains(QLatin1String("PWSECRET"))) << line.toStdString();
        }
        // The hosts are not reset between rounds, so this must hold whatever the earlier files
        // left: one to ten hosts, none of them empty.
        ASSERT_GE(GetApiHostCount(), 1);
        ASSERT_LE(GetApiHostCount(), 10);
        for (int i = 0; i < GetApiHostCount(); ++i) ASSERT_FALSE(GetApiHost(i).isEmpty());
        for (quint16 port : C_TNoluBE::Get()->GetAllowedPorts()) ASSERT_NE(port, 0);

        const QStringList errors = LevelTexts(lines, QStringLiteral("ERROR"));
        QJsonParseError parse;
        // Qt's parser is the independent judge here. When it accepts an object, the applier must
        // accept it too and both flags must match ExpectedFlag().
        const QJsonDocument doc = QJsonDocument::fromJson(application, &parse);
        if (parse.error == QJsonParseError::NoError && doc.isObject()) {
            // Counts the rounds in which the flags were really compared, for the check after the
            // loop.
            ++valid;
            ASSERT_FALSE(errors.contains(QStringLiteral("OverwriteConfApplication() >  application.conf invalid JSON file.")));
            ASSERT_EQ(main->GetConfString(QStringLiteral("IS_MASTER")),
                      ExpectedFlag(doc.object(), "master") ? QStringLiteral("true") : QStringLiteral("false"));
            ASSERT_EQ(main->GetConfString(QStringLiteral("ROTATE_WEBCAM_180")),
                      ExpectedFlag(doc.object(), "flip_webcam_dedock_180") ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (errors.contains(QStringLiteral("OverwriteConfApplication() >  application.conf invalid JSON file."))) {
            // A rejected file applies nothing at all.
            ASSERT_EQ(main->GetConfString(QStringLiteral("IS_MASTER")), QStringLiteral("unset"));
            // Both flags still hold the text set before the round, which neither a valid file nor
            // a missing one would leave.
            ASSERT_EQ(main->GetConfString(QStringLiteral("ROTATE_WEBCAM_180")), QStringLiteral("unset"));
        }
    }
    // If nearly all documents were rejected, the loop would pass without testing much. More than
    // 100 of the 400 rounds have to contain a valid application file.
    EXPECT_GT(valid, 100) << "the corpus must reach the appliers";
}
