// The option store: reading, writing, the side effects of options and named keys, the
// common keys, option names, the settings message and concurrent use.
#include "taudioengine.h"
#include "c_taudiomanager.h"
#include "c_ttestanswers.h"
#include "c_tbackendpeer.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbandwitdthmanagerprobe.h"
#include "c_teventmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "c_ttestanswers.h"
#include "tchildcase.h"
#include "tconftesthelpers.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"
#include "c_ttestseams.h"
#include "tcontrollerreset.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace ConfTest;
using TestSupport::TraceCount;

namespace {
// A controller with the defaults in and nothing read from disk.
C_TMain* FreshStore()
{
    C_TMain* main = C_TMain::Create();
    main->SetDefaultConf();
    return main;
}

// Counts what the recorder has gathered since m_calls was last emptied, so a case clears m_calls
// right before the write it wants to measure.
int Messages71(const C_TRecordingAdminGUI& gui)
{
    return gui.Messages(TGuiMessage::CORE_MEDIA_OPTION_CHANGED).size();
}
}  // namespace

// Each case's controller ends with the case.
class OptionStore : public ::testing::Test
{
protected:
    // Runs before the test body, so the home is marked before a body creates its controller.
    OptionStore() { TestSupport::MarkHome(); }
    // gtest destroys the fixture even when an ASSERT leaves the body early, so the next case
    // starts without this controller. The body's locals, an attached GUI recorder included, are
    // already gone by then.
    ~OptionStore() override { TestSupport::EndController(); }
};

// Asks for an option and a key that nothing has stored, then looks for them in memory and in the
// saved file. A getter that inserted a default entry on a miss would be caught in both places.
TEST_F(OptionStore, ReadsWithoutAddingKeysAndParsesOptionsAsUnsigned)
{
    C_TMain* main = FreshStore();
    EXPECT_EQ(main->GetConfOption(6), 0u);
    EXPECT_FALSE(main->HasConfOption(6));
    EXPECT_EQ(main->GetConfString(QStringLiteral("x")), QString());
    EXPECT_FALSE(main->HasConf(QStringLiteral("x")));
    // Saving after the reads is what would carry an accidentally added key into the file examined
    // next.
    main->SaveConf();
    for (const auto& entry : ReadConf(ClientPath())) {
        EXPECT_NE(entry.first, QStringLiteral("x"));
        EXPECT_NE(entry.first, QStringLiteral("#6#"));
    }

    // The text put in the store and the number GetConfOption must make of it. 4294967301 is 2^32 +
    // 5 and reads as 5, so the parse has to be wider than 32 bits and cut afterwards; a 32-bit
    // parse would fail and give 0. The row of nines exceeds 64 bits too, so there the parse itself
    // fails.
    struct Case { const char* stored; quint32 read; };
    const Case cases[] = {
        {"5", 5u},
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"4294967301", 5u},  // low 32 bits
        {"-1", 0u},          // negative numbers do not parse as unsigned
        {"abc", 0u},
        {"", 0u},
        {"12abc", 0u},
        {"99999999999999999999999", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Goes in through the string setter under the key form of option 60, because SetConfOption
        // takes a number and could not store texts such as "12abc".
        main->SetConfString(QStringLiteral("#60#"), QString::fromLatin1(c.stored));
        EXPECT_EQ(main->GetConfOption(60), c.read);
    }

    // Written as the signed decimal of the 32-bit value.
    main->SetConfOption(60, -5);
    // Checked as text because the number would not show it: a stored "-5" does not parse as
    // unsigned and reads back as 0.
    EXPECT_EQ(main->GetConfString(QStringLiteral("#60#")), QStringLiteral("-5"));
    main->SetConfOption(60, 123);
    EXPECT_EQ(main->GetConfOption(60), 123u);

    main->RemoveConfOption(60);
    EXPECT_FALSE(main->HasConfOption(60));
    main->RemoveConf(QStringLiteral("not there"));  // nothing to remove: no harm
    EXPECT_FALSE(main->HasConf(QStringLiteral("not there")));
}

// Option 1 switches the microphone and option 3 the speaker. During a table a write to option 1 is
// either applied at once, with a call to the audio manager and a GUI message, or parked under
// option 54 while option 1 keeps its old value.
TEST_F(OptionStore, MicrophoneAndSpeakerOptionsDuringATable)
{
    C_TMain* main = FreshStore();
    auto* audio = new C_TAudioManager();
    main->SetAudioManager(audio);
    // FreshStore does not run Init, so the regulation object is created by hand before its state
    // can be set through the probe.
    C_TBandwitdthManager::Create();
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    C_TRecordingAdminGUI gui;
    main->AttachGUI(&gui);
    main->SetTableRunning(true);

    // Row "blocked" traced: option 1 holds "1" and 0 is written; "#54#" becomes "0", "#1#" stays
    // "1", and neither EnableMicro nor a message follows. Row "free" makes the same write, which
    // lands in "#1#" with one call and one message.
    struct Case { const char* name; bool micBlocked; int value; const char* stored54; const char* stored1; int enableCalls; int messages; };
    const Case cases[] = {
        // The regulation holds the microphone: the choice waits under 54.
        {"blocked", true, 0, "0", "1", 0, 0},
        {"free", false, 0, "0", "0", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the old value back as plain text, without the option's side effects. Option 54 is
        // dropped as well, or the "0" parked by the first row would still be there when the second
        // expects nothing.
        main->SetConfString(QStringLiteral("#1#"), QStringLiteral("1"));
        main->RemoveConfOption(54);
        C_TBandwitdthManagerProbe::SetMicBlocked(*bandwidth, c.micBlocked);
        // Both records are emptied after the preparation, so the counts below belong to the single
        // write under test.
        TestSupport::TraceClear();
        gui.m_calls.clear();

        main->SetConfOption(1, c.value);
        // A missing key reads as an empty string, which is what the free row expects for 54.
        EXPECT_EQ(main->GetConfString(QStringLiteral("#54#")), c.micBlocked ? QString::fromLatin1(c.stored54) : QString());
        EXPECT_EQ(main->GetConfString(QStringLiteral("#1#")), QString::fromLatin1(c.stored1));
        EXPECT_EQ(TraceCount(QStringLiteral("C_TAudioManager::EnableMicro(false)")), c.enableCalls);
        EXPECT_EQ(Messages71(gui), c.messages);
    }

    // The speaker has no regulation state: always applied during a table.
    C_TBandwitdthManagerProbe::SetMicBlocked(*bandwidth, false);
    TestSupport::TraceClear();
    gui.m_calls.clear();
    main->SetConfOption(3, 0);
    EXPECT_EQ(TraceCount(QStringLiteral("C_TAudioManager::EnableSpeaker(false)")), 1);
    EXPECT_EQ(Messages71(gui), 1);

    // Outside a table only the value and the message.
    main->SetTableRunning(false);
    TestSupport::TraceClear();
    gui.m_calls.clear();
    main->SetConfOption(1, 1);
    main->SetConfOption(3, 1);
    // The whole trace must be empty, not just free of one call: outside a table neither switch may
    // reach the audio manager. The two messages come from the two writes.
    EXPECT_TRUE(TestSupport::Trace().isEmpty()) << TestSupport::Trace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Messages71(gui), 2);
    EXPECT_EQ(main->GetConfOption(1), 1u);
}

// Option 5 follows the same pattern as the microphone, with 53 as the parking place. The webcam
// has two separate reasons to be held, and either one is enough to leave option 5 and the camera
// untouched.
TEST_F(OptionStore, WebcamOptionInsideAndOutsideATable)
{
    C_TMain* main = C_TMain::Create();
    main->Init();  // the video manager
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    ASSERT_NE(bandwidth, nullptr);
    C_TRecordingAdminGUI gui;
    main->AttachGUI(&gui);

    // In the last two rows 0 is written over "1": "#5#" keeps "1", 53 receives 0, and there is no
    // call or message. The first row shows that outside a table the value is stored and announced
    // but the webcam is not switched.
    struct Case { const char* name; bool table; bool stoppedByRtt; bool disabled; int value; const char* stored5; bool stored53; int webcamCalls; int messages; };
    const Case cases[] = {
        {"outside a table", false, false, false, 1, "1", false, 0, 1},
        {"in a table", true, false, false, 0, "0", false, 1, 1},
        {"stopped by the regulation", true, true, false, 0, "1", true, 0, 0},
        {"disabled for another cause", true, false, true, 0, "1", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->SetConfString(QStringLiteral("#5#"), QStringLiteral("1"));
        // Two rows in succession park a value, so without this the fourth would pass on what the
        // third left behind.
        main->RemoveConfOption(53);
        main->SetTableRunning(c.table);
        C_TBandwitdthManagerProbe::SetWebcamStoppedByRtt(*bandwidth, c.stoppedByRtt);
        C_TBandwitdthManagerProbe::SetWebcamDisabled(*bandwidth, c.disabled);
        TestSupport::TraceClear();
        gui.m_calls.clear();

        main->SetConfOption(5, c.value);
        EXPECT_EQ(main->GetConfString(QStringLiteral("#5#")), QString::fromLatin1(c.stored5));
        EXPECT_EQ(main->HasConfOption(53), c.stored53);
        // The presence of 53 is checked first, because an absent option also reads as 0 and would
        // look the same as a parked 0.
        if (c.stored53) {
            EXPECT_EQ(main->GetConfOption(53), quint32(c.value));
        }
        // The expected entry is built from the value, so 0 looks for
        // "C_TMain::EnableWebcam(false,0,0,0)".
        EXPECT_EQ(TraceCount(QStringLiteral("C_TMain::EnableWebcam(%1,0,0,0)").arg(c.value ? "true" : "false")),
                  c.webcamCalls);
        EXPECT_EQ(Messages71(gui), c.messages);
    }
}

TEST_F(OptionStore, PasswordOptionZeroEmptiesTheSavedPassword)
{
    C_TMain* main = FreshStore();
    // The third argument asks for a save, which is needed here because StoredValue looks in the
    // file and not in the store.
    main->SetConfString(QStringLiteral("Pswd"), QStringLiteral("p"), true);
    main->SetConfOption(8, 1, true);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Pswd")), QStringLiteral("p"));

    main->SetConfOption(8, 0, true);
    // A missing key would come back as "<absent>", so the empty string means that the entry is
    // still in the file with its text wiped.
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Pswd")), QString());
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#8#")), QStringLiteral("0"));
}

// Each option's effect: a signal to the audio engine only when one exists, the device
// indexes always, the GUI scale. A handler that reads the store from inside the signal
// neither deadlocks nor sees the new value yet.
TEST_F(OptionStore, AudioSignalsNeedAnEngineAndMayReadTheStore)
{
    C_TMain* main = FreshStore();
    auto* audio = new C_TAudioManager();
    main->SetAudioManager(audio);

    // The handlers capture these locals by reference and are connected without a receiver object,
    // so they run directly inside the emission. The audio manager must not emit once the body has
    // returned.
    QStringList emitted;
    QString readInside;
    QObject::connect(audio, &C_TAudioManager::S_SetMicroVolume, [&](int v) {
        emitted << QStringLiteral("MicroVolume %1").arg(v);
        // Reads one option and one string while SetConfOption is still running. If the store held
        // a non-recursive lock during the emission, the test would hang here.
        readInside = QString::number(main->GetConfOption(2)) + QLatin1Char('/') + main->GetConfString(QStringLiteral("Language"));
    });
    QObject::connect(audio, &C_TAudioManager::S_SetSpeakerVolume, [&](int v) { emitted << QStringLiteral("SpeakerVolume %1").arg(v); });
    QObject::connect(audio, &C_TAudioManager::S_SetRecordingDevice, [&](int v) { emitted << QStringLiteral("RecordingDevice %1").arg(v); });
    QObject::connect(audio, &C_TAudioManager::S_SetPlayingDevice, [&](int v) { emitted << QStringLiteral("PlayingDevice %1").arg(v); });
    QObject::connect(audio, &C_TAudioManager::S_SetAGC, [&](bool v) { emitted << QStringLiteral("AGC %1").arg(v); });
    QObject::connect(audio, &C_TAudioManager::S_SetVAD, [&](bool v) { emitted << QStringLiteral("VAD %1").arg(v); });

    // A null signal marks an option that emits nothing. Option 36 is written as 5 and signalled as
    // "AGC 1": the signal carries a bool while the store keeps the 5.
    struct Case { int n; int value; const char* signal; };
    const Case cases[] = {
        {2, 50, "MicroVolume 50"},  {4, 40, "SpeakerVolume 40"}, {12, 3, "RecordingDevice 3"},
        {13, 2, "PlayingDevice 2"}, {36, 5, "AGC 1"},            {52, 0, "VAD 0"},
        {7, 9, nullptr},            {15, 0, nullptr},
    };
    // The second pass writes the same values again. Option 2 already holds 50 by then and
    // "MicroVolume 50" is still expected, so a signal must not depend on the value having changed.
    for (bool engine : {false, true}) {
        TestSupport::SetAudioEngine(engine);
        // Reset for each pass, otherwise the indexes set without an engine would satisfy the check
        // made with one.
        audio->m_recordingDevice = 0;
        audio->m_playingDevice = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "engine " << engine << " option " << c.n);
            emitted.clear();
            main->SetConfOption(c.n, c.value);
            EXPECT_EQ(main->GetConfOption(c.n), quint32(c.value));
            const QStringList expected = engine && c.signal ? QStringList{QString::fromLatin1(c.signal)} : QStringList();
            EXPECT_EQ(emitted, expected);
        }
        // The indexes are the audio manager's own, engine or not.
        EXPECT_EQ(audio->m_recordingDevice, 3);
        EXPECT_EQ(audio->m_playingDevice, 2);
    }
    // The handler ran inside the signal and saw the value from before the write.
    main->SetConfOption(2, 60);
    // The engine is still on from the last pass and option 2 holds 50 from the table. Writing 60
    // therefore leaves "50/" and the language in readInside, while the store gives 60 afterwards.
    EXPECT_EQ(readInside, QStringLiteral("50/") + main->GetConfString(QStringLiteral("Language")));
    EXPECT_EQ(main->GetConfOption(2), 60u);

    TestSupport::TraceClear();
    main->SetConfOption(29, 2);
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TMain::SetGuiScale(2)")});
    EXPECT_EQ(main->GetConfOption(29), 2u);
}

TEST_F(OptionStore, CommonKeysAreWrittenToBothFiles)
{
    C_TMain* main = FreshStore();
    // The common file is given one entry beforehand, so that a later save can be seen to add to it
    // instead of replacing it.
    ASSERT_TRUE(WriteConf(CommonPath(), {{QStringLiteral("#16#"), QStringLiteral("8080")}}));
    // These flags add up to 0664. They are set explicitly so that the mode check after the save
    // does not depend on the umask of the machine running the tests.
    ASSERT_TRUE(QFile::setPermissions(CommonPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                        QFileDevice::ReadOther));
    main->LoadCommonConf();
    EXPECT_EQ(main->GetConfString(QStringLiteral("#16#")), QStringLiteral("8080"));

    main->SetConfString(QStringLiteral("ProxyHost"), QStringLiteral("proxy.example"), true);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("ProxyHost")), QStringLiteral("proxy.example"));
    EXPECT_EQ(StoredValue(CommonPath(), QStringLiteral("ProxyHost")), QStringLiteral("proxy.example"));
    EXPECT_EQ(StoredValue(CommonPath(), QStringLiteral("#16#")), QStringLiteral("8080"));
    // The machine-wide file keeps the mode every user needs; the user's own is private.
    EXPECT_EQ(Mode(CommonPath()), 0664);
    EXPECT_EQ(Mode(ClientPath()), 0600);

    // The complete bytes are kept, so even a rewrite with the same entries in another order would
    // show up below.
    const QByteArray commonBefore = ReadBytes(CommonPath());
    main->SetConfString(QStringLiteral("Login"), QStringLiteral("a@b"), true);
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("Login")), QStringLiteral("a@b"));
    EXPECT_EQ(ReadBytes(CommonPath()), commonBefore) << "a save of another key leaves the common file alone";

    // Without save nothing reaches either file.
    main->SetConfString(QStringLiteral("ProxyUser"), QStringLiteral("u"));
    EXPECT_EQ(ReadBytes(CommonPath()), commonBefore);
    // The value stays in memory: ProxyUser is a common key, but it was set without asking for a
    // save.
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("ProxyUser")), QStringLiteral("<absent>"));

    for (const char* key : {"#15#", "#16#", "#17#", "#30#", "#42#", "ProxyHost", "ProxyUser", "ProxyPswd"})
        EXPECT_TRUE(IsCommonConfKey(QString::fromLatin1(key))) << key;
    // The match is on the exact key: another case, a trailing space, or "#150#", which merely
    // begins like "#15#", does not count as common.
    for (const char* key : {"#18#", "#1#", "proxyhost", "Login", "Pswd", "#150#", "ProxyHost "})
        EXPECT_FALSE(IsCommonConfKey(QString::fromLatin1(key))) << key;
}

// Writing a "Video_Type" key through SetConfString posts an event as a side effect: "1" for
// configured, "0" for disabled. The number at the end of the key travels as the event's value.
TEST_F(OptionStore, VideoTypeSettingsPostCaptureEvents)
{
    C_TMain* main = C_TMain::Create();
    main->Init();  // the event manager
    C_TEventManager* events = main->GetEventManager();
    ASSERT_NE(events, nullptr);

    // A type of 0 means that no event is expected. "Video_Type12" must give 12, so the whole
    // suffix is read and not just one digit; other values, a suffix that is no number and a
    // differently cased key post nothing.
    struct Case { const char* key; const char* value; int type; int kind; };
    const Case cases[] = {
        {"Video_Type3", "1", TScriptEvent::SourceConfigured, 3},
        {"Video_Type3", "0", TScriptEvent::SourceDisabled, 3},
        {"Video_Type3", "2", 0, 0},
        {"Video_Type12", "1", TScriptEvent::SourceConfigured, 12},
        {"Video_TypeX", "1", 0, 0},
        {"video_type3", "1", 0, 0},
        {"Video_DID3", "1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        // The posted events pile up over the rows, so the count taken before the write marks where
        // this row's own events begin.
        const int before = events->GetPosted().size();
        main->SetConfString(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        const QList<TEvent> posted = events->GetPosted().mid(before);
        if (!c.type) {
            EXPECT_TRUE(posted.isEmpty());
            continue;
        }
        // An ASSERT, because the next two lines index the list and must not run when it is empty.
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].m_type, c.type);
        EXPECT_EQ(posted[0].m_value, c.kind);
    }
}

TEST_F(OptionStore, OptionNamesAndKeys)
{
    struct Case { int n; const char* name; };
    // Names are compared letter for letter, so a respelling in GetConfOptionName breaks this
    // table. Numbers without a name share one error text: the gap at 19, the parking options 53
    // and 54, zero, negatives and numbers beyond the list.
    const Case cases[] = {
        {1, "MICRO_ENABLE"},     {9, "CLOSE_PROPERLY"},      {18, "DEV_MODE"},
        {19, "!Error_Unknwon_Key!"}, {20, "THEME_CUSTOM"},   {22, "ALREADY_CREATE_EMPTY_MEETING"},
        {38, "REMEBER_HELP_VISIO"}, {44, "ROOM_PASWD_KEEP"}, {48, "TCONF_MICRO_DEVICE_COUNT"},
        {51, "TCONF_LOG_SESSION_ID"}, {52, "TCONF_ENABLE_VAD"}, {53, "!Error_Unknwon_Key!"},
        {54, "!Error_Unknwon_Key!"}, {0, "!Error_Unknwon_Key!"}, {-1, "!Error_Unknwon_Key!"},
        {1000, "!Error_Unknwon_Key!"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetConfOptionName(c.n), QString::fromLatin1(c.name)) << c.n;
    EXPECT_EQ(MakeConfKey(15), QStringLiteral("#15#"));
    EXPECT_EQ(MakeConfKey(0), QStringLiteral("#0#"));
}

// Run only as a child process with the locale environment of a case (see below).
TCHILD_CASE(PrintsTheDefaultLanguage)
{
    C_TMain* main = FreshStore();
    // The line break at the end belongs to what the parent searches for, so "en" cannot match the
    // start of a longer value.
    printf("LANGUAGE=%s\n", qPrintable(main->GetConfString(QStringLiteral("Language"))));
    // Output to a pipe is buffered, so the line is pushed out here and does not depend on how the
    // child ends.
    fflush(stdout);
}

// The default comes from the locale environment a process starts with, so each row runs this test
// program again as a child with its own LANG and reads the answer from its output.
TEST_F(OptionStore, DefaultLanguageFollowsTheSystemLocale)
{
    struct Case { const char* lang; const char* language; };
    // The region plays no part, as "fr_CA" gives "fr". German falls back to "en" as a default,
    // although "de" can be set by hand.
    const Case cases[] = {{"de_DE.UTF-8", "en"}, {"fr_FR.UTF-8", "fr"}, {"fr_CA", "fr"}, {"C", "en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Variables such as LC_ALL take precedence over LANG, so values inherited from the
        // developer's shell would hide the row's locale.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    TestSupport::ChildCaseArguments("PrintsTheDefaultLanguage"));
        // Fails both when the child could not start and when it takes longer than two minutes.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("LANGUAGE=") + QString::fromLatin1(c.language) + QLatin1Char('\n')))
            << out.toStdString();
    }
}

// Walks through three states in order: before the online start a language change calls nothing,
// online without a login it tells the plug-ins, and with a login it first asks for the account
// update and then tells the plug-ins.
TEST_F(OptionStore, LanguageChangeWhileOnlineReachesTheBackEndAndThePlugIns)
{
    C_TMain* main = C_TMain::Create();
    main->Init();
    const QString update = QStringLiteral("C_TNoluBE::UpdateAccount(,%1,,,,,)");
    const QString notify = QStringLiteral("C_TAppInterface::SendLanguage(%1)");

    TestSupport::TraceClear();
    main->SetConfString(QStringLiteral("Language"), QStringLiteral("fr"));
    EXPECT_TRUE(TestSupport::Trace().isEmpty()) << "not online yet";

    // The online start's requests find no back end: the network check keeps its answer.
    TestSupport::Seams().SetFullAccess(true);
    main->StartOnline();
    // StartOnline may leave entries of its own, so the trace is emptied before the write whose
    // complete trace is compared.
    TestSupport::TraceClear();
    main->SetConfString(QStringLiteral("Language"), QStringLiteral("en"));
    EXPECT_EQ(TestSupport::Trace(), QStringList{notify.arg("en")}) << "nobody logged in: no account update";

    TestSupport::Seams().SetLoggedIn(true);
    // The account update is the back end's own business; here only that it is asked.
    C_TBackendPeer backEnd;
    ASSERT_TRUE(backEnd.StartAsApiHost()) << backEnd.ErrorText().toStdString();
    // The peer answers the PUT with 200 and an empty object; the number of such requests is
    // checked at the end.
    ASSERT_TRUE(backEnd.Script(QStringLiteral("users"), C_TBackendPeer::Steps({{{"status", 200}, {"json", QJsonObject()}}}),
                               QStringLiteral("PUT")));
    TestSupport::TraceClear();
    main->SetConfString(QStringLiteral("Language"), QStringLiteral("de"));
    // Another key is written in the same stretch to show that it adds nothing: the trace below
    // still holds just the two entries for "de".
    main->SetConfString(QStringLiteral("Login"), QStringLiteral("a@b"));
    EXPECT_EQ(TestSupport::Trace(), QStringList({update.arg("de"), notify.arg("de")}));
    EXPECT_EQ(main->GetConfString(QStringLiteral("Language")), QStringLiteral("de"));
    EXPECT_EQ(backEnd.Requests(QStringLiteral("users"), QStringLiteral("PUT")).size(), 1);
    C_TBackendPeer::RestoreDeployment();
}

TEST_F(OptionStore, SettingsMessageListsItsFieldsInOrder)
{
    C_TMain* main = FreshStore();
    const QList<QPair<const char*, const char*>> stored = {
        {"Login", "a@b"},  {"Pseudo", "ann"}, {"Phone", "06"},  {"Pswd", "pw"},    {"#8#", "0"},
        {"#2#", "11"},     {"#4#", "12"},     {"#12#", "3"},    {"#13#", "4"},     {"Language", "de"},
        {"#21#", "0"},     {"#15#", "0"},     {"#17#", "1"},    {"ProxyHost", "h"}, {"#16#", "-5"},
        {"ProxyUser", "u"}, {"ProxyPswd", "pp"}, {"#23#", "0"}, {"#24#", "0"},     {"#25#", "0"},
        {"#33#", "0"},     {"#26#", "1"},     {"#30#", "8443"},
    };
    // Set as plain text before the GUI is attached. "#8#" becomes "0" after the password is
    // stored, yet "pw" still appears in the message, because wiping the password belongs to
    // SetConfOption and not to this setter.
    for (const auto& entry : stored) main->SetConfString(QString::fromLatin1(entry.first), QString::fromLatin1(entry.second));

    C_TRecordingAdminGUI gui;
    main->AttachGUI(&gui);
    // Attaching the GUI is what sends the message. The ASSERT also protects the access to
    // m_calls[0] that follows.
    ASSERT_TRUE(gui.FirstCallIsSettingsMessage());
    // The separator after the last field makes split return 25 parts, the last one empty. The
    // fifth field is empty too and comes from none of the 23 stored keys.
    const QStringList fields = gui.m_calls[0].text.split(QStringLiteral("#|:|~"));
    // 24 fields, each followed by the separator; a negative option reads as 0.
    const QStringList expected = {"a@b", "ann", "06", "pw", "", "0", "11", "12", "3", "4", "de", "0", "0",
                                  "1",   "h",   "0",  "u",  "pp", "0", "0", "0", "0", "1", "8443", ""};
    EXPECT_EQ(fields, expected);
}

TEST_F(OptionStore, FourThreadsUseTheStoreDuringSaves)
{
    C_TMain* main = FreshStore();
    constexpr int kRounds = 150;
    // The threads only raise flags and the checks wait until they have been joined; atomics make
    // the flags readable across threads.
    std::atomic<bool> orderBroken{false};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Counts up to and including 150 and saves every round, so the last save of this thread
        // carries the final value.
        for (int i = 0; i <= kRounds; ++i) main->SetConfString(QStringLiteral("T0"), QString::number(i), true);
    });
    // Option 60 written as the store holds it: an option's side effects (SetConfOption) are
    // the GUI thread's.
    threads.emplace_back([&] {
        for (int i = 0; i <= kRounds; ++i)
            main->SetConfString(MakeConfKey(60), QString::number(i), i % 3 == 0 || i == kRounds);
    });
    // Values only grow: a reader never sees an older one after a newer one.
    threads.emplace_back([&] {
        quint32 last = 0;
        while (!done) {
            // Only the second thread writes option 60, and its numbers rise, so a smaller number
            // than the last one read would mean that a stale or half-written value was seen.
            const quint32 now = main->GetConfOption(60);
            if (now < last) orderBroken = true;
            last = now;
            main->HasConfOption(61);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; !done; ++i) {
            // Keeps entries coming and going under the other threads. "scratch3" is written in
            // round 3 and removed in round 7, where (7 + 3) % 7 is 3, so the set of keys changes
            // while others read and save.
            main->SetConfString(QStringLiteral("scratch%1").arg(i % 7), QStringLiteral("x"));
            main->RemoveConf(QStringLiteral("scratch%1").arg((i + 3) % 7));
            main->GetConfString(QStringLiteral("T0"));
            main->SendConfToGUI();  // no window: the text is built and dropped
            if (i % 50 == 0) main->SaveConf();
        }
    });
    // The two counting threads end by themselves and are joined first. The other two loop until
    // done is set, so joining either of them before that line would never return.
    threads[0].join();
    threads[1].join();
    done = true;
    threads[2].join();
    threads[3].join();

    EXPECT_FALSE(orderBroken);
    EXPECT_EQ(main->GetConfOption(60), quint32(kRounds));
    // Saves from three threads overlapped, so the file must end with the final numbers; a save
    // that wrote an older copy of the store last would leave a smaller one.
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("T0")), QString::number(kRounds));
    EXPECT_EQ(StoredValue(ClientPath(), QStringLiteral("#60#")), QString::number(kRounds));
}
