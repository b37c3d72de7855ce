// The controller's session lifecycle in-process: the two halves of a table's start, the end
// by reason, the reset with its reconnection counter and rating state, logout, the pending
// joins and the connector's lifetime. Back-end requests answer at once without being sent
// (unplugged mode); the rows that need the wire are in test_c_tmain_session_backend.cpp.
#include "taudioengine.h"
#include "c_tcontrollertest.h"
#include "c_ttestanswers.h"
#include "tbackendlog.h"

#include "c_taudiomanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tcurrentsave.h"
#include "c_tdesktoprecorder.h"
#include "c_teventmanager.h"
#include "c_tloginmanager.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "c_tpromptrecorder.h"
#include "c_tproperty.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_taudiomuterecorder.h"
#include "c_trecordingvideorender.h"
#include "c_ttracetap.h"
#include "c_troomconnector.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_ttestanswers.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tchannels.h"
#include "tconfoptions.h"
#include "tguimessagecodes.h"
#include "tinstancecounters.h"
#include "tlocalports.h"
#include "tversion.h"
#include "tconcretemanagers.h"
#include "c_ttestseams.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDateTime>
#include <QLocale>
#include <QTcpServer>

namespace {
using TestSupport::ClosedPort;

QList<qint64> Range(qint64 from, qint64 to)
{
    QList<qint64> values;
    for (qint64 v = from; v <= to; ++v) values << v;
    return values;
}

// The recorded GUI calls, for a failure's message.
std::string CallsText(const QList<C_TRecordingAdminGUI::S_TCall>& calls)
{
    QStringList lines;
    for (const C_TRecordingAdminGUI::S_TCall& call : calls)
        lines << QStringLiteral("%1(%2, %3, \"%4\")%5")
                     .arg(call.operation)
                     .arg(call.code)
                     .arg(call.value)
                     .arg(call.text, call.onGuiThread ? QString() : QStringLiteral(" off the GUI thread"));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The network check runs on its own thread whenever it is due (the start's, a re-check) and
// reports to the GUI through posted calls that any later event processing delivers: a check
// of what one action sent to the GUI leaves those reports out.
bool FromTheNetworkCheck(const C_TRecordingAdminGUI::S_TCall& call)
{
    if (!call.operation.startsWith(QLatin1String("MessageFromCore"))) return false;
    switch (call.code) {
    case TGuiMessage::CORE_NETWORK_STATE:
    case TGuiMessage::CORE_PROXY_DETECTED:
    case TGuiMessage::CORE_PROXY_CREDENTIALS:
    case TGuiMessage::CORE_RESTART_NEEDED: return true;
    default: return false;
    }
}

QList<C_TRecordingAdminGUI::S_TCall> BesideTheNetworkCheck(const QList<C_TRecordingAdminGUI::S_TCall>& calls)
{
    QList<C_TRecordingAdminGUI::S_TCall> own;
    for (const C_TRecordingAdminGUI::S_TCall& call : calls)
        if (!FromTheNetworkCheck(call)) own << call;
    return own;
}

s_TRoomInfo Room(const QString& id, const QString& name, qint32 kind = 0)
{
    s_TRoomInfo room;
    room.m_roomId = id;
    room.m_name = name;
    room.m_kind = kind;
    return room;
}
}  // namespace

class C_TMainSessionTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        // The start asks the back end (versions, upgrade) and there is none: the case keeps
        // the access the network check would take away after the first failed request (cases
        // about the network arm their own answer).
        TestSupport::Seams().SetFullAccess(true);
        Attach();
        Start();
        // Every back-end request answers 0 at once and nothing is sent.
        m_main->SetUnpluggedMode(true);
        // The connector answers "nothing joined" without running its steps; the cases that
        // need another answer arm their own.
        TestSupport::Seams().SetJoinAnswer(false);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }

    // Code run inside every join, as the real join runs the event loop while its requests wait.
    static void OnJoin(std::function<void()> call) { TestSupport::Seams().OnJoin(std::move(call)); }

    static C_TProcotolServerManager* Servers() { return ConcreteServersManager(); }
    static C_TPackageManager* Packages() { return ConcretePackageManager(); }
    C_TNetworkManager* Network() const { return m_main->GetNetworkManager(); }

    QList<qint64> Values(qint32 code) const
    {
        QList<qint64> values;
        for (const auto& call : m_gui.Messages(code)) values << call.value;
        return values;
    }

    // A table of the given reason, through its start to the end without asking.
    void RunTable(int reason)
    {
        m_main->SetInTable(true);
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        ASSERT_TRUE(m_main->IsTableRunning());
        m_main->SetPendingEndReason(reason);
        m_main->EndTable(false);
        m_main->Reset();
    }

    void SetToday(int year, int month, int day)
    {
        m_clock->SetWallMs(QDateTime(QDate(year, month, day), QTime(12, 0)).toMSecsSinceEpoch());
    }
};

// Either order of the two halves starts the table once; progress goes up one message per
// percent, and a value below the last one only moves the mark.
TEST_F(C_TMainSessionTest, BothHalvesOfTheStartInEitherOrderStartTheTableOnce)
{
    const struct
    {
        const char* name;
        bool roomFirst;
        QList<qint64> progress;
    } cases[] = {
        {"room then session", true, Range(85, 94) + Range(90, 99)},
        {"session then room", false, Range(85, 99)},
    };
    // The room's half mutes as the options say: the microphone on, the speaker off.
    TestSupport::SetAudioEngine(true);
    m_main->SetConfString(MakeConfKey(TConfOption::MICRO_ENABLE), QStringLiteral("1"));
    m_main->SetConfString(MakeConfKey(TConfOption::SOUND_ENABLE), QStringLiteral("0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main->Reset();
        m_main->LoadMainPackage();
        m_main->SetProgress(85);
        m_gui.m_calls.clear();
        TestSupport::TraceClear();
        C_TAudioMuteRecorder mutes(m_main->GetAudioManager());

        if (c.roomFirst) {
            m_main->SetRoomReady();
            EXPECT_FALSE(m_main->IsTableRunning());
            m_main->SetSessionReady();
        } else {
            m_main->SetSessionReady();
            EXPECT_FALSE(m_main->IsTableRunning());
            m_main->SetRoomReady();
        }
        EXPECT_EQ(Values(TGuiMessage::CORE_LOADING_PROGRESS), c.progress);
        EXPECT_TRUE(m_main->IsTableRunning());
        EXPECT_TRUE(m_main->IsTableShown());
        EXPECT_TRUE(m_main->GetNetworkState()->m_inTable);
        EXPECT_EQ(Count("C_TProcotolServerManager::SendAckAllTable"), 1);
        EXPECT_EQ(Count("C_TPackage::Start"), 1);
        EXPECT_EQ(mutes.m_microMuted, QList<bool>{false});
        EXPECT_EQ(mutes.m_speakerMuted, QList<bool>{true});
        EXPECT_EQ(Count("C_TVideoManager::CreateMyWebcamResId"), 1);

        // Nothing more from a further start or a repeated half.
        m_gui.m_calls.clear();
        m_main->StartTable();
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        EXPECT_TRUE(Values(TGuiMessage::CORE_LOADING_PROGRESS).isEmpty());
        EXPECT_EQ(Count("C_TProcotolServerManager::SendAckAllTable"), 1);
    }
}

// The progress turns the event loop: a start reached from there while the table starts
// (a channel reporting in) starts nothing a second time.
TEST_F(C_TMainSessionTest, AStartReachedFromTheProgressStartsNothingMore)
{
    struct C_TReenteringGUI : C_TRecordingAdminGUI
    {
        std::function<void(qint32, qint64)> m_onMessage;
        void MessageFromCore(qint32 code, qint64 value, const QString& text) override
        {
            C_TRecordingAdminGUI::MessageFromCore(code, value, text);
            if (m_onMessage) m_onMessage(code, value);
        }
    } gui;
    m_main->AttachGUI(&gui, nullptr, true, false, true);
    bool reentered = false;
    gui.m_onMessage = [this, &reentered](qint32 code, qint64 value) {
        if (code == TGuiMessage::CORE_LOADING_PROGRESS && value == 97 && !reentered) {
            reentered = true;
            m_main->SetRoomReady();
            m_main->SetSessionReady();
            m_main->StartTable();
        }
    };
    m_main->SetProgress(85);
    gui.m_calls.clear();
    m_main->SetSessionReady();
    m_main->SetRoomReady();
    QList<qint64> progress;
    for (const auto& call : gui.Messages(TGuiMessage::CORE_LOADING_PROGRESS)) progress << call.value;
    EXPECT_EQ(progress, Range(85, 99));
    EXPECT_EQ(Count("C_TProcotolServerManager::SendAckAllTable"), 1);
    EXPECT_EQ(m_main->GetProgress(), 100);
}

// A table whose channels are not all ready keeps only the request; the channels ask again.
TEST_F(C_TMainSessionTest, SessionReadyWaitsUntilEveryChannelIsReady)
{
    C_TProcotolServerManager* servers = Servers();
    servers->SetServerConfig(TChannel::kLogical, QStringLiteral("127.0.0.1"), {ClosedPort()});
    servers->ConnectAll(false);
    I_TNetworkServer* first = servers->GetNetwork(TChannel::kLogical);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetStatusValue(), 8);
    m_main->SetRoomReady();
    m_gui.m_calls.clear();

    m_main->SetSessionReady();
    EXPECT_TRUE(m_main->IsSessionReadyRequested());
    EXPECT_FALSE(m_main->IsSessionReady());
    EXPECT_FALSE(m_main->IsTableRunning());
    EXPECT_TRUE(Values(TGuiMessage::CORE_LOADING_PROGRESS).isEmpty());
    EXPECT_EQ(Count("C_TProcotolServerManager::SendAckAllTable"), 0);

    first->SetStatusValue(8);
    m_main->SetSessionReady();
    EXPECT_TRUE(m_main->IsSessionReady());
    EXPECT_TRUE(m_main->IsTableRunning());
    EXPECT_EQ(Count("C_TProcotolServerManager::SendAckAllTable"), 1);
    servers->DisconnectAll();
}

// A table in a save marked as a project gets its autosave worker when it starts.
TEST_F(C_TMainSessionTest, AProjectTableStartsTheAutosave)
{
    for (bool project : {false, true}) {
        SCOPED_TRACE(project);
        m_main->Reset();
        C_TCurrentSave save;
        save->m_project = project;
        TestSupport::TraceClear();
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        EXPECT_EQ(m_main->GetAutoSave() != nullptr, project);
    }
}

TEST_F(C_TMainSessionTest, RequestEndTableKeepsTheFirstLossAndTakesOtherReasonsAtOnce)
{
    Step(30);
    m_main->RequestEndTable(4, false);
    const qint64 first = m_main->GetDisconnectionTime();
    EXPECT_GT(first, 0);
    EXPECT_FALSE(m_main->GetGraceFlag());  // the one report of the table is spent
    Step(1000);
    m_main->RequestEndTable(4, false);
    EXPECT_EQ(m_main->GetDisconnectionTime(), first);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);

    // An immediate request replaces the grace by its reason.
    m_main->RequestEndTable(2, true);
    EXPECT_EQ(m_main->GetPendingEndReason(), 2);

    // A later loss does not move the time while an end is pending.
    m_main->SetDisconnectionTime(0);
    m_main->RequestEndTable(4, false);
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);

    // Other reasons end at the next step and drop the grace.
    m_main->SetPendingEndReason(0);
    m_main->RequestEndTable(4, false);
    ASSERT_NE(m_main->GetDisconnectionTime(), 0);
    m_main->RequestEndTable(7, false);
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);
    EXPECT_EQ(m_main->GetPendingEndReason(), 7);
}

// What ending a running table does, by reason and by whether the user is asked.
TEST_F(C_TMainSessionTest, EndTableByReason)
{
    const struct
    {
        int reason;
        bool ask;
        const char* line;
        QList<qint64> messages21;
        bool runningAfter;
        int destroyed;
        int leftMeeting;
        int stopped;  // capture devices and bitmap streams
    } cases[] = {
        {2, true, "EndByOwner ask true", {2}, true, 0, 1, 0},
        {5, false, "Timeout ask false", {}, false, 1, 1, 1},
        {1, false, "SelfQuit ask false", {}, false, 1, 1, 1},
        {1, true, "SelfQuit ask true", {1}, true, 0, 0, 0},
        {3, true, "KickByOwner ask false", {3}, false, 0, 1, 1},
        {4, true, "Disconnect ask true", {4}, true, 0, 1, 1},
        {6, false, "Max_Time_Reached ask false", {}, false, 0, 1, 1},
        {10, false, "error ask false", {}, false, 0, 1, 1},
    };
    TestSupport::Seams().SetSessionText(QStringLiteral("S1"));
    C_TAudioManager* audio = m_main->GetAudioManager();
    TestSupport::SetAudioEngine(true);
    QList<bool> micro;
    QObject::connect(audio, &C_TAudioManager::S_MuteMicro, [&](bool mute) { micro << mute; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_main->Reset();
        m_main->LoadMainPackage();  // the package with the scripts to tell
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        ASSERT_TRUE(m_main->IsTableRunning());
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        micro.clear();
        const int logged = TestSupport::BackEndLog().size();
        TakeLog();

        m_main->SetPendingEndReason(c.reason);
        m_main->EndTable(c.ask);

        EXPECT_TRUE(TakeLog().contains(QStringLiteral("LOG1 C_TMain::EndTable() > endTable : ") + c.line));
        EXPECT_EQ(Values(TGuiMessage::CORE_TABLE_ENDED), c.messages21);
        EXPECT_EQ(m_main->IsTableRunning(), c.runningAfter);
        EXPECT_EQ(m_main->IsRoomReady(), c.runningAfter);
        EXPECT_FALSE(m_main->GetNetworkState()->m_inTable);
        EXPECT_TRUE(m_main->IsTableEnded());
        EXPECT_FALSE(m_main->IsEndPending());
        EXPECT_EQ(m_main->GetPendingEndReason(), 0);
        EXPECT_EQ(m_main->GetEndDetail(), c.reason);
        EXPECT_EQ(Count(QStringLiteral("C_TLUABridge::SessionError(%1)").arg(c.reason + 100)), 1);
        EXPECT_EQ(Count("C_TProcotolServerManager::DestroySession"), c.destroyed);
        EXPECT_EQ(Count("C_TChatManager::LeaveMeeting"), c.leftMeeting);
        EXPECT_EQ(Count("C_TVideoManager::StopAll"), c.stopped);
        EXPECT_EQ(Count("C_TBitmapStreamManager::StopAll"), c.stopped);
        EXPECT_EQ(micro, c.stopped ? QList<bool>{true} : QList<bool>{});
        const QList<TestSupport::S_TBackEndLogEntry> entries = TestSupport::BackEndLog().mid(logged);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].key, "END_TABLE");
        EXPECT_EQ(entries[0].value, QStringLiteral("S1 ") + QString::fromLatin1(c.line).section(' ', 0, 0));

        // A second end of the same table reports nothing more to the event log.
        if (c.runningAfter) {
            m_main->SetPendingEndReason(c.reason);
            m_main->EndTable(false);
            EXPECT_EQ(TestSupport::BackEndLog().size(), logged + 1);
            EXPECT_FALSE(m_main->IsTableRunning());
        }
    }
}

// Outside a running table only the scripts and the GUI hear of it.
TEST_F(C_TMainSessionTest, EndTableWithoutARunningTable)
{
    const int logged = TestSupport::BackEndLog().size();
    m_main->SetPendingEndReason(4);
    m_main->EndTable(true);
    EXPECT_EQ(Values(TGuiMessage::CORE_TABLE_ENDED), QList<qint64>{4});
    EXPECT_EQ(Count("C_TLUABridge::SessionError(104)"), 1);
    EXPECT_EQ(TestSupport::BackEndLog().size(), logged);
    EXPECT_FALSE(TakeLog().join('\n').contains("C_TMain::EndTable() > endTable"));
    EXPECT_EQ(m_main->GetEndDetail(), 0);
}

// Tables lost by the connection wait for a reconnection instead of going home, ten times in
// a row at most; any other end resets the count.
TEST_F(C_TMainSessionTest, ResetGoesHomeAfterTheEleventhLostTable)
{
    for (int table = 1; table <= 10; ++table) {
        RunTable(4);
        EXPECT_EQ(m_main->GetMeetingReconnectCount(), table);
    }
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 0);
    EXPECT_EQ(Values(TGuiMessage::CORE_ROOM_LEFT).size(), 10);
    RunTable(4);
    EXPECT_EQ(m_main->GetMeetingReconnectCount(), 0);
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 1);

    RunTable(4);
    RunTable(4);
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 1);
    RunTable(1);
    EXPECT_EQ(m_main->GetMeetingReconnectCount(), 0);
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 2);
}

TEST_F(C_TMainSessionTest, ResetReturnsToTheIdleState)
{
    C_TContactServer::CreateMyContactServer("CR-ann", 0x7f000001, {9200});
    C_TRecordingVideoRender recording;
    I_TVideoRender* render = &recording;
    m_main->SetVideoRender(3, render);
    m_main->SetMyVideoRender(render);
    const quint16 property = C_TProperty::GeneratePropertyID(QStringLiteral("custom_colour"));
    ASSERT_EQ(C_TProperty::GetPropertyName(property), "custom_colour");
    m_main->SetPermanentExportNames(QStringLiteral("T"), QStringLiteral("N"));
    m_main->SetInTable(true);
    m_main->SetRoomReady();
    m_main->SetSessionReady();
    m_main->SetPendingEndReason(2);
    m_main->EndTable(true);
    m_main->SetGraceFlag(false);
    TestSupport::TraceClear();
    m_gui.m_calls.clear();
    TakeLog();

    m_main->Reset();
    EXPECT_TRUE(TakeLog().contains("SIGNIFICANT C_TMain::Reset()"));
    EXPECT_FALSE(m_main->IsInTable());
    EXPECT_FALSE(m_main->IsTableRunning());
    EXPECT_FALSE(m_main->IsTableShown());
    EXPECT_FALSE(m_main->IsRoomReady());
    EXPECT_FALSE(m_main->IsSessionReady());
    EXPECT_FALSE(m_main->IsSessionReadyRequested());
    EXPECT_FALSE(m_main->IsTableEnded());
    EXPECT_TRUE(m_main->GetGraceFlag());
    EXPECT_FALSE(m_main->GetNetworkState()->m_inTable);
    EXPECT_EQ(m_main->GetConfString("Touch_Enabled"), "false");
    EXPECT_EQ(m_main->GetVideoRender(3), nullptr);
    EXPECT_EQ(m_main->GetMyVideoRender(), nullptr);
    EXPECT_NE(C_TProperty::GetPropertyName(property), "custom_colour");
    EXPECT_EQ(Values(TGuiMessage::CORE_ROOM_LEFT), QList<qint64>{0});
    EXPECT_TRUE(TraceInOrder({"C_TRoom::Reset", "C_TChatManager::LeaveMeeting", "C_TProcotolServerManager::DisconnectAll",
                              "C_TEventManager::Reset", "C_TVideoManager::ClearPendingItems",
                              "C_TPackageManager::StopPackage", "C_TRendererDisplay::~C_TRendererDisplay",
                              "C_TProcotolServerManager::Reset", "C_TContactServer::SendMyStatus(1)",
                              "C_TPackageManager::Load(Main)"}));
    // "Main" runs again.
    EXPECT_TRUE(m_main->IsMainPackageLoaded());
    EXPECT_TRUE(Packages()->IsPackageRunning());
    // The end was asked, so the export waited for an end without asking; Reset dropped it.
    m_main->SetInTable(true);
    m_main->SetRoomReady();
    m_main->SetSessionReady();
    m_main->SetPendingEndReason(1);
    m_main->EndTable(false);
    for (const QString& entry : TestSupport::Trace())
        EXPECT_FALSE(entry.startsWith("C_TPermaRoomExporter::Export")) << entry.toStdString();
}

// The export folder opens only after a report was written; the exporter's own answer (as
// in the program) writes none.
TEST_F(C_TMainSessionTest, AnEndWithoutAskingRunsThePermanentRoomExport)
{
    const struct
    {
        const char* name;
        bool armed;
        bool exported;
    } cases[] = {{"exported", true, true}, {"export failed", true, false}, {"the exporter's own answer", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_TDesktopRecorder desktop;
        if (c.armed) TestSupport::Arm(QStringLiteral("C_TPermaRoomExporter::Export"), c.exported);
        else TestSupport::Disarm(QStringLiteral("C_TPermaRoomExporter::Export"));
        m_main->Reset();
        TestSupport::TraceClear();
        m_main->SetPermanentExportNames(QStringLiteral("Title"), QStringLiteral("Name"));
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        m_main->SetPendingEndReason(1);
        TakeLog();
        m_main->EndTable(false);
        const QString folder = C_TPathManager::GetInstance()->GetExportFolder();
        EXPECT_EQ(m_main->GetExportPath(), folder);
        EXPECT_EQ(Count("C_TPermaRoomExporter::Export(" + folder + ",Title,Name)"), 1);
        EXPECT_EQ(desktop.m_urls, c.exported ? QList<QUrl>{QUrl::fromLocalFile(folder)} : QList<QUrl>());
        EXPECT_EQ(TakeLog().contains("ERROR C_TPermaRoomExporter::Export() > Title not exported: no exporter"),
                  !c.exported);
    }
}

// The rating prompt comes on the first and the fifth table after a version change, and
// whenever the last prompt is 30 days old; only tables that ended normally count.
TEST_F(C_TMainSessionTest, RatingState)
{
    // English names whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    SetToday(2026, 12, 16);
    const struct
    {
        int reason;
        quint32 count;
        const char* prompt;
    } tables[] = {{1, 1, "true"}, {2, 2, "false"}, {4, 2, "false"}, {1, 3, "false"},
                  {5, 3, "false"}, {2, 4, "false"}, {1, 5, "true"},  {1, 6, "false"}};
    int table = 0;
    for (const auto& t : tables) {
        SCOPED_TRACE(++table);
        m_main->SetConfString(QStringLiteral("RateMeeting"), QStringLiteral("unset"));
        RunTable(t.reason);
        EXPECT_EQ(m_main->GetConfString("RateVersion"), TVersion::kText);
        EXPECT_EQ(m_main->GetConfOption(27), t.count);
        EXPECT_EQ(m_main->GetConfString("RateMeeting"), t.reason <= 2 ? t.prompt : "unset");
    }
    EXPECT_EQ(m_main->GetConfString("RateDate"), "Wed Dec 16 2026");

    // The date of the last prompt, then a version change.
    const struct
    {
        const char* rateDate;
        const char* version;
        const char* prompt;
        quint32 count;
    } dates[] = {{"Mon Nov 16 2026", TVersion::kText, "true", 7}, {"Tue Nov 17 2026", TVersion::kText, "false", 8},
                 {"not a date", TVersion::kText, "false", 9}, {"Tue Nov 17 2026", "1.6.7.1", "true", 1}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.rateDate);
        m_main->SetConfString(QStringLiteral("RateDate"), QString::fromLatin1(d.rateDate));
        m_main->SetConfString(QStringLiteral("RateVersion"), QString::fromLatin1(d.version));
        RunTable(2);
        EXPECT_EQ(m_main->GetConfString("RateMeeting"), d.prompt);
        EXPECT_EQ(m_main->GetConfOption(27), d.count);
        if (QLatin1String(d.prompt) == QLatin1String("true")) {
            EXPECT_EQ(m_main->GetConfString("RateDate"), "Wed Dec 16 2026");
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(C_TMainSessionTest, LoadPackage)
{
    // "Main" runs: the load answers at once and loads nothing; the package is stopped
    // earlier, by Reset, Stop or a theme reload.
    ASSERT_TRUE(Packages()->IsPackageRunning());
    const int made = GetInstanceCreatedCount(QStringLiteral("C_TResource"));
    EXPECT_TRUE(m_main->LoadPackage(QStringLiteral("P1")));
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TResource")), made) << "no system resources made";
    EXPECT_EQ(Count("C_TPackageManager::Load(P1)"), 0);
    EXPECT_EQ(Count("C_TPackageManager::StopPackage"), 0);
    EXPECT_TRUE(m_main->IsMainPackageLoaded());

    // The system resources are made again first, once, then the package loads. "P1" has no
    // bundle: its scripts do not start, and it runs all the same.
    auto* resources = static_cast<C_TResourceManager*>(m_main->GetResourceManager());
    Packages()->StopPackage();
    EXPECT_EQ(resources->GetResourceCount(), 0) << "the stop reset the manager";
    m_main->SetEndPending(false);
    m_main->SetRendererReady(false);
    TestSupport::TraceClear();
    int atLoad = -1;
    bool providerAtLoad = false;
    const int before = GetInstanceCreatedCount(QStringLiteral("C_TResource"));
    {
        C_TTraceTap tap(QStringLiteral("C_TPackageManager::Load(P1)"), [&] {
            atLoad = resources->GetResourceCount();
            providerAtLoad = resources->GetProvider(C_TResource::TBitmap) != nullptr;
        });
        EXPECT_FALSE(m_main->LoadPackage(QStringLiteral("P1")));
        EXPECT_EQ(tap.Hits(), 1);
    }
    // The two placeholders and the 28 fonts, there when the package loads.
    EXPECT_EQ(atLoad, 30);
    EXPECT_TRUE(providerAtLoad);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TResource")) - before, 30) << "made once";
    EXPECT_EQ(resources->GetResourceCount(), 30);
    EXPECT_TRUE(resources->HasResource(C_TResourceManager::kPlaceholder));
    EXPECT_TRUE(Packages()->IsPackageRunning());
    EXPECT_TRUE(m_main->IsEndPending());
    EXPECT_TRUE(m_main->IsRendererReady());
    EXPECT_TRUE(m_main->IsPackageLoaded());
    EXPECT_FALSE(m_main->IsMainPackageLoaded());

    // A package whose scripts start.
    Packages()->StopPackage();
    EXPECT_TRUE(m_main->LoadPackage(QStringLiteral("Main")));
}

TEST_F(C_TMainSessionTest, LoadMainPackage)
{
    // "Main" runs already: only the home page.
    ASSERT_TRUE(m_main->IsMainPackageLoaded());
    m_main->LoadMainPackage();
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 0);
    EXPECT_EQ(Values(TGuiMessage::CORE_PANEL_MODE), QList<qint64>{6});

    // Another package runs: it must be stopped first, as Reset does.
    Packages()->StopPackage();
    m_main->LoadPackage(QStringLiteral("P1"));
    ASSERT_FALSE(m_main->IsMainPackageLoaded());
    TestSupport::TraceClear();
    m_main->LoadMainPackage();
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 0);
    EXPECT_FALSE(m_main->IsMainPackageLoaded());

    Packages()->StopPackage();
    TestSupport::TraceClear();
    m_gui.m_calls.clear();
    m_main->LoadMainPackage();
    EXPECT_TRUE(TraceInOrder({"C_TMain::UpdateCustoPackage", "C_TPackageManager::Load(Main)", "C_TMain::UnloadPackageFiles"}));
    EXPECT_EQ(Calls("SelectFirstSavedMeeting"), 1);
    EXPECT_TRUE(m_main->IsMainPackageLoaded());

    // A save to reopen after a restart becomes the next meeting instead.
    {
        C_TCurrentSave save;
        save->m_reopenAfterRestart = true;
        save->m_package = QStringLiteral("P2");
        Packages()->StopPackage();
        m_main->LoadPackage(QStringLiteral("P1"));
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        m_main->LoadMainPackage();
        EXPECT_EQ(m_main->GetMeetingRequestPackage(), "P2");
        EXPECT_EQ(Values(TGuiMessage::CORE_PANEL_MODE), QList<qint64>{5});
        EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 0);
    }

    // Nothing once the program stops.
    m_main->RequestStop();
    m_gui.m_calls.clear();
    m_main->LoadMainPackage();
    EXPECT_TRUE(BesideTheNetworkCheck(m_gui.m_calls).isEmpty()) << CallsText(m_gui.m_calls);
    EXPECT_EQ(Count("C_TPackageManager::Load(Main)"), 0);
}

// Entering a meeting from the home package resets the controller first; from a room's
// package it only marks the meeting. Either way the in-a-meeting flag is set, and the
// controller's reset clears it again.
TEST_F(C_TMainSessionTest, SetInAMeetingResetsFromTheHomePackageAndMarksTheMeeting)
{
    const struct
    {
        const char* name;
        bool home;
    } cases[] = {{"home", true}, {"room package", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main->SetInTable(false);
        Packages()->StopPackage();
        ASSERT_EQ(m_main->LoadPackage(c.home ? QStringLiteral("Main") : QStringLiteral("P1")), c.home);
        TakeLog();
        TestSupport::TraceClear();
        m_main->SetInAMeeting();
        EXPECT_TRUE(m_main->IsInTable());
        const QStringList log = TakeLog();
        EXPECT_EQ(log.count(QStringLiteral("LOG1  C_TMain::SetInAMeeting() reset main.lua")), c.home ? 1 : 0);
        EXPECT_EQ(log.count(QStringLiteral("SIGNIFICANT C_TMain::Reset()")), c.home ? 1 : 0);
    }
    m_main->Reset();
    EXPECT_FALSE(m_main->IsInTable());
}

// Without a back end to ask, the join's package update goes on with what is installed and
// the customisation update installs nothing. A new save takes its id from the clock and goes
// with ForgetCurrentSave.
TEST_F(C_TMainSessionTest, PackageUpdatesWithoutABackEndAndANewSave)
{
    bool updated = false;
    EXPECT_TRUE(m_main->UpdatePackage(QStringLiteral("P7"), &updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(Count("C_TMain::UpdatePackage(P7)"), 1);
    EXPECT_FALSE(m_main->UpdateCustoPackage());
    m_gui.m_calls.clear();

    C_TSaveManager* saves = m_main->GetSaveManager();
    ASSERT_EQ(saves->GetCurrentSave(), nullptr);
    m_clock->SetWallMs(1700000123456LL);
    saves->CreateNewSave(QStringLiteral("n"));
    C_TSave* save = saves->GetCurrentSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->m_id, 1700000123456ULL);
    EXPECT_EQ(save->m_name, "n");
    saves->ForgetCurrentSave();
    EXPECT_EQ(saves->GetCurrentSave(), nullptr);
}

TEST_F(C_TMainSessionTest, PendingJoinsRunInOrderAndEachTakesThePassword)
{
    m_main->SetRoomToJoin(Room("7", "Room 7"), QStringLiteral("P7"), QStringLiteral("pw-room"));
    m_main->SetInTable(true);
    m_main->SetPendingJoinCode(QStringLiteral("CODE1"));
    m_main->ProcessPendingJoins();
    // In a table only the room join runs; the link and the code wait.
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(7,P7,)"), 1);
    ASSERT_NE(m_main->GetRoomConnector(), nullptr);
    EXPECT_EQ(m_main->GetRoomConnector()->m_password, "pw-room");
    EXPECT_TRUE(m_main->GetRoomToJoin().m_name.isEmpty());
    EXPECT_TRUE(m_main->GetRoomToJoinPackage().isEmpty());
    EXPECT_EQ(m_main->GetPendingJoinCode(), "CODE1");

    m_main->SetInTable(false);
    m_main->SetLinkToJoin(QStringLiteral("https://link/1"), QStringLiteral("pw-link"));
    TestSupport::TraceClear();
    m_gui.m_calls.clear();
    m_main->ProcessPendingJoins();
    EXPECT_TRUE(TraceInOrder({"C_TRoomConnector::C_TRoomConnector(,,https://link/1)", "C_TRoomConnector::JoinTheRoom",
                              "C_TRoomConnector::CreateFromCode(CODE1)"}));
    EXPECT_EQ(Count("C_TRoomConnector::JoinTheRoom"), 2);
    EXPECT_EQ(Calls("AskShowFocusUI"), 2);
    EXPECT_TRUE(m_main->GetPendingLink().isEmpty());
    EXPECT_TRUE(m_main->GetPendingJoinCode().isEmpty());
    EXPECT_TRUE(m_main->GetJoinPassword().isEmpty());
    // The code came after the link had taken the password.
    EXPECT_EQ(m_main->GetRoomConnector()->m_password, "");
    EXPECT_EQ(m_main->GetRoomConnector()->m_code, "CODE1");

    // Nothing pending: nothing joined.
    TestSupport::TraceClear();
    m_main->ProcessPendingJoins();
    EXPECT_EQ(Count("C_TRoomConnector::JoinTheRoom"), 0);
}

// A link handed over while a join runs its requests is joined in the next step, not
// cleared unseen after the join returns.
TEST_F(C_TMainSessionTest, ALinkSetDuringAJoinIsJoinedNext)
{
    m_main->SetRoomToJoin(Room("7", "Room 7"), QString(), QString());
    int hooks = 0;
    OnJoin([&] {
        if (++hooks == 1) m_main->SetLinkToJoin(QStringLiteral("https://link/2"), QStringLiteral("pw2"));
    });
    m_main->ProcessPendingJoins();
    // The link joins in the same pass, after the room, with its own password.
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(,,https://link/2)"), 1);
    EXPECT_EQ(m_main->GetRoomConnector()->m_password, "pw2");

    // Set inside the join of a link: waits for the next pass.
    hooks = 0;
    OnJoin([&] {
        if (++hooks == 1) m_main->SetLinkToJoin(QStringLiteral("https://link/3"), QStringLiteral("pw3"));
    });
    m_main->SetLinkToJoin(QStringLiteral("https://link/A"), QStringLiteral("pwA"));
    m_main->ProcessPendingJoins();
    EXPECT_EQ(m_main->GetRoomConnector()->m_password, "pwA");
    EXPECT_EQ(m_main->GetPendingLink(), "https://link/3");
    EXPECT_EQ(m_main->GetJoinPassword(), "pw3");
    OnJoin(nullptr);
    m_main->ProcessPendingJoins();
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(,,https://link/3)"), 1);
    EXPECT_EQ(m_main->GetRoomConnector()->m_password, "pw3");
    EXPECT_TRUE(m_main->GetPendingLink().isEmpty());

    // Through the update step of a signed-in user: the next step joins it.
    TestSupport::Seams().SetLoggedIn(true);
    hooks = 0;
    OnJoin([&] {
        if (++hooks == 1) m_main->SetLinkToJoin(QStringLiteral("https://link/5"), QStringLiteral("pw5"));
    });
    m_main->SetLinkToJoin(QStringLiteral("https://link/4"), QStringLiteral("pw4"));
    Step(30);
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(,,https://link/4)"), 1);
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(,,https://link/5)"), 0);
    Step(30);
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(,,https://link/5)"), 1);
    EXPECT_EQ(m_main->GetRoomConnector()->m_password, "pw5");
}

// A code handed over while a join runs: the room and link joins come before the code's, so
// their pass joins it; one that arrives inside the code's own join waits, still pending, for
// the next step.
TEST_F(C_TMainSessionTest, ACodeSetDuringAJoinIsJoinedInTheSameOrTheNextStep)
{
    TestSupport::Seams().SetLoggedIn(true);
    const struct
    {
        const char* name;
        std::function<void()> pending;
        bool sameStep;
    } cases[] = {
        {"inside a room join", [&] { m_main->SetRoomToJoin(Room("7", "Room 7"), QString(), QString()); }, true},
        {"inside a link join", [&] { m_main->SetLinkToJoin(QStringLiteral("https://link/1"), QString()); }, true},
        {"inside a code join", [&] { m_main->SetPendingJoinCode(QStringLiteral("C1")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int hooks = 0;
        OnJoin([&] {
            if (++hooks == 1) m_main->SetPendingJoinCode(QStringLiteral("C2"));
        });
        c.pending();
        TestSupport::TraceClear();
        Step(30);
        EXPECT_EQ(Count("C_TRoomConnector::CreateFromCode(C2)"), c.sameStep ? 1 : 0);
        EXPECT_EQ(m_main->GetPendingJoinCode(), c.sameStep ? "" : "C2");
        OnJoin(nullptr);
        Step(30);
        EXPECT_EQ(Count("C_TRoomConnector::CreateFromCode(C2)"), 1);
        EXPECT_TRUE(m_main->GetPendingJoinCode().isEmpty());
        ASSERT_NE(m_main->GetRoomConnector(), nullptr);
        EXPECT_EQ(m_main->GetRoomConnector()->m_code, "C2");
    }
}

// A join asked for while another one runs (the join turns the event loop, and the update
// step can be entered from there) waits, pending, until the running join returned; the
// connector it replaces is deleted only after its own join, through the event loop.
TEST_F(C_TMainSessionTest, AJoinAskedForInsideAJoinWaitsForIt)
{
    m_main->SetRoomToJoin(Room("7", "Room 7"), QString(), QString());
    bool nested = false;
    OnJoin([&] {
        if (nested) return;
        nested = true;
        C_TRoomConnector* connector = m_main->GetRoomConnector();
        m_main->SetRoomToJoin(Room("8", "Room 8"), QString(), QString());
        m_main->ProcessPendingJoins();  // the update step entered again from the event loop
        EXPECT_EQ(m_main->GetRoomConnector(), connector);
        EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(8,,)"), 0);
        m_main->RejoinRoom(QStringLiteral("#room_reconnect#"));
        EXPECT_TRUE(m_main->IsRejoinPending());
        EXPECT_EQ(Count("C_TRoomConnector::JoinTheRoom"), 1);
    });
    m_main->ProcessPendingJoins();
    // The outer pass had passed its room join: room 8 is still pending.
    EXPECT_EQ(m_main->GetRoomToJoin().m_roomId, "8");
    EXPECT_EQ(m_main->GetRoomConnector()->m_room.m_roomId, "7");
    C_TRoomConnector* first = m_main->GetRoomConnector();

    // The next pass: the reconnection of room 7 first, then room 8.
    OnJoin(nullptr);
    TestSupport::TraceClear();
    m_main->ProcessPendingJoins();
    EXPECT_FALSE(m_main->IsRejoinPending());
    EXPECT_TRUE(first->m_reconnecting);  // replaced, not deleted yet
    EXPECT_TRUE(TraceInOrder({"C_TMain::RejoinRoom(#room_reconnect#)", "C_TRoomConnector::JoinTheRoom",
                              "C_TRoomConnector::C_TRoomConnector(8,,)"}));
    EXPECT_EQ(m_main->GetRoomConnector()->m_room.m_roomId, "8");
    EXPECT_TRUE(m_main->GetRoomToJoin().m_name.isEmpty());
    EXPECT_EQ(Count("C_TRoomConnector::~C_TRoomConnector"), 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Count("C_TRoomConnector::~C_TRoomConnector"), 1);
}

TEST_F(C_TMainSessionTest, SetRoomToJoinTakesTheDeveloperPackage)
{
    m_main->SetConfString(QStringLiteral("CurrentPackagECustom"), QStringLiteral("Dev1"));
    const struct
    {
        qint32 kind;
        int devMode;
        int customPackage;
        const char* package;
    } cases[] = {{0, 1, 1, "Dev1"}, {1, 1, 1, "P"}, {0, 0, 1, "P"}, {0, 1, 0, "P"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << c.devMode << c.customPackage);
        m_main->SetConfOption(18, c.devMode);
        m_main->SetConfOption(34, c.customPackage);
        m_main->SetRoomToJoin(Room("7", "Room 7", c.kind), QStringLiteral("P"), QStringLiteral("pw"));
        EXPECT_EQ(m_main->GetRoomToJoinPackage(), c.package);
        EXPECT_EQ(m_main->GetJoinPassword(), "pw");
        m_main->ProcessPendingJoins();
        ASSERT_NE(m_main->GetRoomConnector(), nullptr);
        EXPECT_EQ(m_main->GetRoomConnector()->m_packageKey, c.package);
    }
}

TEST_F(C_TMainSessionTest, RejoinRoom)
{
    // Without a connector, another reference or in a table: nothing.
    m_main->RejoinRoom(QStringLiteral("#room_reconnect#"));
    EXPECT_EQ(Count("C_TRoomConnector::JoinTheRoom"), 0);
    m_main->SetRoomToJoin(Room("7", "Room 7"), QString(), QString());
    m_main->ProcessPendingJoins();
    C_TRoomConnector* connector = m_main->GetRoomConnector();
    ASSERT_NE(connector, nullptr);
    const struct
    {
        const char* reference;
        bool inTable;
        bool answer;
        bool network;
        int joins;
        int home;
    } cases[] = {
        {"7", false, true, true, 0, 0},
        {"#room_reconnect#", true, true, true, 0, 0},
        {"#room_reconnect#", false, true, true, 1, 0},
        {"#room_reconnect#", false, false, true, 2, 1},
        {"#room_reconnect#", false, false, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference << c.inTable << c.answer << c.network);
        connector->m_reconnecting = false;
        connector->m_password = QStringLiteral("pw-stored");
        m_main->SetInTable(c.inTable);
        TestSupport::Seams().SetJoinAnswer(c.answer);
        TestSupport::Seams().SetFullAccess(c.network);
        TestSupport::TraceClear();
        m_main->RejoinRoom(QString::fromLatin1(c.reference));
        EXPECT_EQ(Count("C_TRoomConnector::JoinTheRoom"), c.joins);
        EXPECT_EQ(Count("C_TMain::LoadMainPackage"), c.home);
        if (c.joins) {
            EXPECT_TRUE(connector->m_reconnecting);
            EXPECT_EQ(connector->m_password, "pw-stored");
        }
    }
}

// The connector answers that nothing was joined: the rejoin tries again while the network is
// up, then falls back to the home page.
TEST_F(C_TMainSessionTest, ARejoinThatJoinsNothingFallsBackToTheHomePage)
{
    m_main->SetRoomToJoin(Room("7", "Room 7"), QString(), QString());
    m_main->ProcessPendingJoins();
    ASSERT_NE(m_main->GetRoomConnector(), nullptr);
    TestSupport::TraceClear();
    m_gui.m_calls.clear();
    m_main->RejoinRoom(QStringLiteral("#room_reconnect#"));
    EXPECT_EQ(Count("C_TRoomConnector::JoinTheRoom"), 2);
    EXPECT_EQ(Count("C_TMain::LoadMainPackage"), 1);
    const QStringList trace = TestSupport::Trace();
    EXPECT_LT(trace.lastIndexOf(QStringLiteral("C_TRoomConnector::JoinTheRoom")),
              trace.indexOf(QStringLiteral("C_TMain::LoadMainPackage")));
    EXPECT_EQ(Values(TGuiMessage::CORE_PANEL_MODE), QList<qint64>{6});
}

// The developer right of the account decides the developer options after a sign-in.
TEST_F(C_TMainSessionTest, LoginOKAppliesTheDeveloperRight)
{
    const struct
    {
        qint32 right;
        int devMode;
        int themeCustom;
        int packageCustom;
        quint32 devModeAfter;
        bool quits;
    } cases[] = {
        {0, 1, 0, 0, 0, false}, {0, 0, 0, 0, 0, false}, {0, 1, 1, 0, 0, true},
        {0, 0, 0, 1, 0, true},  {2, 0, 1, 1, 2, false},
    };
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    backEnd->SetContactRoom(QStringLiteral("CR-ann"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << c.devMode << c.themeCustom << c.packageCustom);
        C_TPromptRecorder prompt;
        m_main->SetConfOption(18, c.devMode);
        m_main->SetConfOption(20, c.themeCustom);
        m_main->SetConfOption(34, c.packageCustom);
        m_main->SetPendingEndReason(3);
        m_main->SetOwnContactRoomId(QString());
        backEnd->SetDevMode(c.right);
        // A dump of an earlier run, crash reports not authorised: the sign-in asks about it.
        const QString dump = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Crash/Qellan-1.dmp");
        QDir().mkpath(QFileInfo(dump).absolutePath());
        {
            QFile file(dump);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("dump");
        }
        m_main->SetConfOption(21, 0);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();

        m_main->LoginOK();
        const QStringList log = TakeLog();
        EXPECT_EQ(m_main->GetConfOption(18), c.devModeAfter);
        EXPECT_EQ(m_main->GetOwnContactRoomId(), "CR-ann");
        EXPECT_EQ(m_main->GetPendingEndReason(), 0);
        EXPECT_FALSE(m_main->IsLoggedOut());
        EXPECT_EQ(Count("C_TMain::TestCrash(false,false)"), 1);
        EXPECT_EQ(Values(TGuiMessage::CORE_CRASH_FOUND), QList<qint64>{0});
        EXPECT_TRUE(QFileInfo::exists(dump));
        EXPECT_EQ(Count("C_TMain::ExtractCusto(false)"), c.right != 0 ? 1 : 0);
        EXPECT_EQ(Values(TGuiMessage::CORE_QUIT), c.quits ? QList<qint64>{0} : QList<qint64>{});
        EXPECT_EQ(log.contains("ERROR /!\\ /!\\ /!\\ Exit Application because developer mode is not allowed on this account"),
                  c.quits);
        if (c.quits) {
            ASSERT_EQ(prompt.m_critical.size(), 1);
            EXPECT_EQ(prompt.m_critical[0].first, "Restarting application");
            EXPECT_EQ(prompt.m_critical[0].second,
                      "Developer mod is not allowed on this account, application must be restarted.");
        } else {
            EXPECT_TRUE(prompt.m_critical.isEmpty());
        }
    }
}

// A logout that drops the credentials during a table waits for the table's reset.
TEST_F(C_TMainSessionTest, LogoutDuringATableCompletesAfterTheReset)
{
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@example.test"));
    m_main->SetConfString(QStringLiteral("Pswd"), QStringLiteral("Secret12"));
    m_main->SetConfOption(8, 1);
    C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
    m_main->SetInTable(true);
    m_main->SetRoomReady();
    m_main->SetSessionReady();
    m_gui.m_calls.clear();
    TestSupport::TraceClear();

    m_main->Logout(false);
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].code, TGuiMessage::CORE_QUIT_TABLE);
    EXPECT_EQ(C_TNoluBE::Get()->GetAuthToken(), "tok-1");
    EXPECT_EQ(m_main->GetConfString("Login"), "ann@example.test");

    m_main->SetPendingEndReason(1);
    m_main->EndTable(false);
    m_gui.m_calls.clear();
    m_main->Reset();
    EXPECT_EQ(Values(TGuiMessage::CORE_LOGGED_OUT), QList<qint64>{0});
    EXPECT_EQ(Calls("RestartApp"), 1);
    EXPECT_EQ(m_main->GetConfString("Login"), "");
    EXPECT_EQ(m_main->GetConfString("Pswd"), "");
    EXPECT_EQ(m_main->GetConfOption(8), 0u);
    EXPECT_TRUE(C_TNoluBE::Get()->GetAuthToken().isEmpty());
    EXPECT_FALSE(m_main->IsLoggedOut());
    // The option store was saved with them.
    C_TConfFile reread;
    reread.SetPath(C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("nolu.client.conf"));
    ASSERT_TRUE(reread.Load());
    EXPECT_TRUE(reread.Contains(QStringLiteral("Login")));
    EXPECT_EQ(reread.Value(QStringLiteral("Pswd")), "");
    EXPECT_EQ(reread.Value(QStringLiteral("#8#")), "0");
}

TEST_F(C_TMainSessionTest, LogoutKeepingTheCredentials)
{
    // A sign-in in unplugged mode holds without a back end.
    ASSERT_TRUE(m_main->IsUnpluggedMode());
    C_TLoginManager::GetInstance()->RequestLogin(QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));
    ASSERT_TRUE(C_TLoginManager::GetInstance()->IsLoggedIn());
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@example.test"));
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    backEnd->SetAuthToken(QStringLiteral("tok-1"));
    backEnd->SetDeviceToken(QStringLiteral("dev-1"));
    C_TContactServer::CreateMyContactServer("CR-ann", 0x7f000001, {9200});
    const int deletedBefore = GetInstanceDeletedCount("C_TContactServer");
    m_main->SetContactServerJoined(true);
    m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
    C_TContactManager* contacts = m_main->GetContactManager();
    m_main->SetConfString("NB_INVITE", "1");
    m_main->SetConfString("INVITE_1", "bob@example.test");
    contacts->ContactsLoaded();
    contacts->AddContactRecord("CR-carl", C_TContactManager::S_TContact());
    ASSERT_EQ(contacts->GetInvitations().size(), 1);
    m_gui.m_calls.clear();
    TestSupport::TraceClear();

    m_main->Logout(true);
    EXPECT_TRUE(backEnd->GetAuthToken().isEmpty());
    EXPECT_TRUE(backEnd->GetDeviceToken().isEmpty());
    EXPECT_FALSE(C_TLoginManager::GetInstance()->IsLoggedIn());
    EXPECT_EQ(Count("C_TEventManager::PostEvent(66,0)"), 1);
    // Gone at once for every caller, deleted by the event loop after the step.
    EXPECT_EQ(C_TContactServer::GetInstance(), nullptr);
    EXPECT_EQ(GetInstanceDeletedCount("C_TContactServer"), deletedBefore);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(GetInstanceDeletedCount("C_TContactServer"), deletedBefore + 1);
    EXPECT_FALSE(m_main->IsContactServerJoined());
    EXPECT_TRUE(m_main->GetOwnContactRoomId().isEmpty());
    EXPECT_TRUE(contacts->GetInvitations().isEmpty());
    EXPECT_TRUE(contacts->GetContacts().isEmpty());
    EXPECT_FALSE(contacts->IsEnabled());
    EXPECT_TRUE(BesideTheNetworkCheck(m_gui.m_calls).isEmpty()) << CallsText(m_gui.m_calls);
    EXPECT_EQ(m_main->GetConfString("Login"), "ann@example.test");
}

// The sign-in from stored credentials runs: with nothing stored it asks for them, and
// without the network it reports that it could not try.
TEST_F(C_TMainSessionTest, StartOnlineSignsInAndReportsTheCoreOnline)
{
    const struct
    {
        bool network;
        qint32 loginMessage;
        qint64 loginValue;
    } cases[] = {{true, 4, 0}, {false, 5, 777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        TestSupport::Seams().SetFullAccess(c.network);
        m_gui.m_calls.clear();
        m_main->StartOnline();
        EXPECT_EQ(Values(c.loginMessage), QList<qint64>{c.loginValue});
        EXPECT_EQ(m_main->IsOnlineStarted(), c.network);
        EXPECT_EQ(Values(TGuiMessage::CORE_STARTED), QList<qint64>{1});
        // Message 2 comes once the sign-in has been started.
        EXPECT_EQ(m_gui.m_calls.last().code, TGuiMessage::CORE_STARTED);
    }
}
