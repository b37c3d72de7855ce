// The controller's media controls against the media stand-ins: the render registry with the
// cached webcam pictures, the snapshot, the audio mutes, the webcam and screen-share
// switches and the video-conference mode.
#include "taudioengine.h"
#include "c_taudiomuterecorder.h"
#include "c_tcontrollertest.h"
#include "c_trecordingvideorender.h"
#include "c_ttempfoldertest.h"
#include "c_ttestanswers.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tbandwitdthmanagerprobe.h"
#include "c_teventmanager.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "s_tnewuserdescription.h"
#include "tconfoptions.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

#include <QBuffer>
#include <QImage>

namespace {
using TestSupport::Arm;

// The picture is encoded in memory. Its size survives the round trip through PNG, so a test can
// tell which picture a render received by comparing sizes alone.
QByteArray Png(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A QImage built from a size has undefined pixels, so the fill makes the encoded bytes the
    // same on every run.
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

class C_TMainMediaTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        Start();
        m_main->SetUnpluggedMode(true);
        m_bandwidth = C_TBandwitdthManager::GetInstance();
        ASSERT_NE(m_bandwidth, nullptr);
        // Cleared last, after creation, attach and start, so that the exact counts and lists in
        // the tests hold only what the test body caused.
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }

    void Enter(quint64 id, quint8 slot)
    {
        S_TNewUserDescription user;
        user.m_user_ids = id;
        user.name = QStringLiteral("U");
        user.slot = slot;
        m_main->GetRoom()->OnNewUser(&user);
    }

    // The user's cached webcam picture, replaced by bytes of the test's choice.
    static void CacheWebcam(quint64 userId, const QByteArray& bytes)
    {
        // Stored in two steps: the valid 2x2 PNG makes the cache create its entry and file name,
        // then the file behind that name is overwritten. Bytes that are no picture can get in this
        // way too. A failed assertion leaves only this helper; the calling test goes on.
        C_TMirelCache* cache = C_TMirelCache::GetInstance();
        ASSERT_TRUE(cache->StoreWebcam(userId, Png(2, 2), QStringLiteral("1")));
        TestSupport::WriteFile(C_TMirelCache::GetCacheFolder() + cache->GetWebcamFile(userId), bytes);
    }

    QString Option(int n) { return m_main->GetConfString(MakeConfKey(n)); }
    void SetOption(int n, const char* value) { m_main->SetConfString(MakeConfKey(n), QString::fromLatin1(value)); }
    // QStringList::filter keeps entries that contain the text anywhere, not just at their start.
    // The class name with its "::" is therefore what keeps other traces out.
    static QStringList TraceOf(const QString& prefix) { return TestSupport::Trace().filter(prefix); }

    C_TBandwitdthManager* m_bandwidth = nullptr;
};

// ---- render registry -------------------------------------------------------------------------

// A render shows its user's cached picture when it decodes; the video manager rebinds the
// renders in every case.
TEST_F(C_TMainMediaTest, ARegisteredRenderShowsTheCachedWebcamPicture)
{
    // Two users with different ids: 0x1a2b sits in slot 3, and the own user's key is the
    // hexadecimal text of 0x3c4d. Each row caches its picture under one of the two.
    Enter(0x1a2b, 3);
    C_TNoluBE::Get()->SetUserKey(QStringLiteral("3c4d"));
    const struct
    {
        const char* name;
        bool own;              // SetMyVideoRender, else SetVideoRender(3, ...)
        QByteArray cached;     // empty: nothing cached
        QSize shown;           // empty: no picture
    } cases[] = {
        {"a slot's user, a PNG", false, Png(5, 7), QSize(5, 7)},
        {"a slot's user, bytes that do not decode", false, QByteArray("not a picture"), QSize()},
        {"the own render, a PNG", true, Png(9, 4), QSize(9, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CacheWebcam(c.own ? 0x3c4d : 0x1a2b, c.cached);
        C_TRecordingVideoRender render;
        // Cleared after the caching and just before the registration, so that the refresh counted
        // below belongs to the registration alone.
        TestSupport::TraceClear();

        if (c.own) m_main->SetMyVideoRender(&render);
        else m_main->SetVideoRender(3, &render);

        // A default QSize is -1 by -1 and so counts as empty. For bytes that do not decode the
        // render must get no call at all, not a call with a null image.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(render.m_calls.isEmpty());
        } else {
            EXPECT_EQ(render.m_calls, QStringList{"SetDefaultImage"});
            EXPECT_EQ(render.m_defaultImage.size(), c.shown);
        }
        // Counted before the removal further down, which refreshes the renders once more.
        EXPECT_EQ(Count("C_TVideoManager::RefreshRenders"), 1);
        EXPECT_EQ(c.own ? m_main->GetMyVideoRender() : m_main->GetVideoRender(3), &render);
        // The controller keeps the plain pointer, and this render dies at the end of the pass, so
        // it has to be taken out first.
        m_main->RemoveVideoRender(&render);
    }

    // An empty slot has no user, so no picture.
    C_TRecordingVideoRender empty;
    m_main->SetVideoRender(8, &empty);
    EXPECT_TRUE(empty.m_calls.isEmpty());
}

// One render in several places leaves them all; other renders stay.
TEST_F(C_TMainMediaTest, RemovingARenderClearsEveryPlaceItHolds)
{
    C_TRecordingVideoRender r;
    C_TRecordingVideoRender other;
    m_main->SetVideoRender(1, &r);
    m_main->SetVideoRender(2, &r);
    m_main->SetVideoRender(4, &other);
    m_main->SetMyVideoRender(&r);
    // The four registrations above refreshed the renders as well; without this the single refresh
    // expected from the removal could not be told apart.
    TestSupport::TraceClear();

    // The removal goes by pointer, not by slot: slots 1 and 2 and the own render are emptied in
    // one call, with one refresh for all three rather than one each.
    m_main->RemoveVideoRender(&r);

    EXPECT_EQ(m_main->GetVideoRender(1), nullptr);
    EXPECT_EQ(m_main->GetVideoRender(2), nullptr);
    EXPECT_EQ(m_main->GetMyVideoRender(), nullptr);
    EXPECT_EQ(m_main->GetVideoRender(4), &other);
    EXPECT_EQ(Count("C_TVideoManager::RefreshRenders"), 1);
    // Nothing registers a preview render: none for any slot.
    EXPECT_EQ(m_main->GetPreviewRender(0), nullptr);
    EXPECT_EQ(m_main->GetPreviewRender(4), nullptr);
}

TEST_F(C_TMainMediaTest, ASnapshotGoesToTheOwnRender)
{
    m_main->ForwardSnapshot();  // no own render: nothing to do

    C_TRecordingVideoRender own;
    C_TRecordingVideoRender remote;
    m_main->SetMyVideoRender(&own);
    m_main->SetVideoRender(2, &remote);
    m_main->ForwardSnapshot();
    EXPECT_EQ(own.m_calls, QStringList{"OnSnapshot"});
    EXPECT_TRUE(remote.m_calls.isEmpty());

    // After the removal a further snapshot must leave the list at its single entry, which shows
    // that the controller has dropped the pointer.
    m_main->RemoveVideoRender(&own);
    m_main->ForwardSnapshot();
    EXPECT_EQ(own.m_calls, QStringList{"OnSnapshot"});
}

// ---- audio, webcam, screen share ---------------------------------------------------------

TEST_F(C_TMainMediaTest, UpdateAudioMuteFollowsTheOptionsInATable)
{
    // The lists hold the mute values in the order they were set, the reverse of the options: micro
    // "1" and sound "0" give {false} and {true}. Only "1" counts as on, so "2" mutes. Outside a
    // table both are muted whatever the options say. An empty list means that no mute call was
    // made, which differs from a call with false.
    const struct
    {
        const char* name;
        bool engine;
        bool inTable;
        const char* micro;
        const char* sound;
        QList<bool> microMuted;
        QList<bool> speakerMuted;
    } cases[] = {
        {"in a table, microphone on, speaker off", true, true, "1", "0", {false}, {true}},
        {"in a table, both on", true, true, "1", "1", {false}, {false}},
        {"in a table, an option other than 1", true, true, "2", "1", {true}, {false}},
        {"outside a table", true, false, "1", "1", {true}, {true}},
        {"without an engine", false, true, "1", "1", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::SetAudioEngine(c.engine);
        SetOption(TConfOption::MICRO_ENABLE, c.micro);
        SetOption(TConfOption::SOUND_ENABLE, c.sound);
        // Made anew for each row, before the call under test, so its lists start empty.
        C_TAudioMuteRecorder mutes(m_main->GetAudioManager());

        m_main->UpdateAudioMute(c.inTable);

        EXPECT_EQ(mutes.m_microMuted, c.microMuted);
        EXPECT_EQ(mutes.m_speakerMuted, c.speakerMuted);
    }
}

TEST_F(C_TMainMediaTest, EnableWebcamStartsOrStopsTheWebcamDevice)
{
    // In the traces 10 is the device armed below and 7 the second argument of EnableWebcam. One
    // negative dimension turns both into 0: -1 by 480 starts with 0,0. Sizes are judged as signed
    // 16-bit values, so 40000 becomes 40000 - 65536 = -25536 and also gives 0,0. When either
    // bandwidth flag is set, a request to switch on ends in StopCapture.
    const struct
    {
        const char* name;
        bool device;
        bool stoppedByRtt;
        bool disabled;
        bool on;
        int width;
        int height;
        QStringList trace;
    } cases[] = {
        {"a negative width: the device's own size", true, false, false, true, -1, 480,
         {"C_TVideoCaptureDevice::StartCapture(10,7,0,0)"}},
        {"a given size", true, false, false, true, 640, 480, {"C_TVideoCaptureDevice::StartCapture(10,7,640,480)"}},
        {"a size negative in 16 bits", true, false, false, true, 640, 40000,
         {"C_TVideoCaptureDevice::StartCapture(10,7,0,0)"}},
        {"off", true, false, false, false, 640, 480, {"C_TVideoCaptureDevice::StopCapture(10)"}},
        {"webcams stopped by the round trip", true, true, false, true, 640, 480, {"C_TVideoCaptureDevice::StopCapture(10)"}},
        {"webcams disabled", true, false, true, true, 640, 480, {"C_TVideoCaptureDevice::StopCapture(10)"}},
        {"no webcam device", false, false, false, true, 640, 480, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(c.device ? QList<int>{10} : QList<int>{}));
        // Both flags are written in each row, false included, because the bandwidth manager
        // outlives the row and would carry a true into the next one.
        C_TBandwitdthManagerProbe::SetWebcamStoppedByRtt(*m_bandwidth, c.stoppedByRtt);
        C_TBandwitdthManagerProbe::SetWebcamDisabled(*m_bandwidth, c.disabled);
        TestSupport::TraceClear();

        m_main->EnableWebcam(c.on, 7, c.width, c.height);

        EXPECT_EQ(TraceOf("C_TVideoCaptureDevice::"), c.trace);
    }
}

TEST_F(C_TMainMediaTest, SetScreenShareHandsTheStateOverAndReportsAStop)
{
    // The state reaches the stream in every row. The event depends on both fields: with notify, 0
    // posts 1 and -1 posts 2, while 200 posts nothing; without notify, even 0 stays silent.
    const struct
    {
        int state;
        bool notify;
        int event;  // m_value of AppShareStatus, 0 for none
    } cases[] = {
        {200, true, 0},
        {0, true, 1},
        {-1, true, 2},
        {0, false, 0},
    };
    C_TEventManager* events = m_main->GetEventManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.notify);
        TestSupport::TraceClear();
        // Posted events pile up over the rows, so the check below looks only at those added after
        // this point.
        const int before = events->GetPosted().size();

        m_main->SetScreenShare(c.state, c.notify);

        EXPECT_EQ(TraceOf("C_TBitmapStream::"), QStringList{QStringLiteral("C_TBitmapStream::SetState(1,%1)").arg(c.state)});
        QList<int> shares;
        for (const TEvent& event : events->GetPosted().mid(before))
            if (event.m_type == TScriptEvent::AppShareStatus) shares << event.m_value;
        // Whole lists are compared, so a second event, or one with value 0 where none is expected,
        // fails as well.
        EXPECT_EQ(shares, c.event ? QList<int>{c.event} : QList<int>{});
    }
}

// ---- video-conference mode -------------------------------------------------------------------

// Outside a table the mode only writes the options, unsaved, and tells the window; in a table
// it also switches the devices, except those the regulation holds, which it only remembers.
TEST_F(C_TMainMediaTest, SetVisioModeSwitchesMicrophoneSpeakerAndWebcamOn)
{
    // A held device shows in a pair of options: with the microphone blocked, option 1 stays "0"
    // and 54 becomes "1"; with the webcam stopped, 5 stays "0" and 53 becomes "1". The stopped
    // webcam gets no capture call, not even the StopCapture that EnableWebcam would give.
    const struct
    {
        const char* name;
        bool table;
        bool micBlocked;
        bool webcamBlocked;
        QList<bool> microMuted;
        QList<bool> speakerMuted;
        QStringList capture;
        QMap<int, QString> options;
        // One message for each device option switched on: three for options 1, 3 and 5, two when
        // one of them is held back.
        int messages71;
    } cases[] = {
        {"outside a table", false, false, false, {}, {}, {},
         {{46, "2"}, {47, "2"}, {1, "1"}, {3, "1"}, {5, "1"}, {53, "0"}, {54, "0"}}, 3},
        {"in a table", true, false, false, {false}, {false}, {"C_TVideoCaptureDevice::StartCapture(10,0,0,0)"},
         {{46, "2"}, {47, "2"}, {1, "1"}, {3, "1"}, {5, "1"}, {53, "0"}, {54, "0"}}, 3},
        {"in a table, the microphone blocked", true, true, false, {}, {false},
         {"C_TVideoCaptureDevice::StartCapture(10,0,0,0)"},
         {{46, "2"}, {47, "2"}, {1, "0"}, {3, "1"}, {5, "1"}, {53, "0"}, {54, "1"}}, 2},
        {"in a table, webcams stopped", true, false, true, {false}, {false}, {},
         {{46, "2"}, {47, "2"}, {1, "1"}, {3, "1"}, {5, "0"}, {53, "1"}, {54, "0"}}, 2},
    };
    TestSupport::SetAudioEngine(true);
    Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to "0" and saved before each row: otherwise a "1" from the row before would satisfy
        // the check, and the file would be no known starting point.
        for (int n : {1, 3, 5, 46, 47, 53, 54}) SetOption(n, "0");
        m_main->SaveConf();
        const QByteArray onDisk = TestSupport::ReadFile(m_main->GetClientConf().GetPath());
        m_main->SetTableRunning(c.table);
        C_TBandwitdthManagerProbe::SetMicBlocked(*m_bandwidth, c.micBlocked);
        C_TBandwitdthManagerProbe::SetWebcamStoppedByRtt(*m_bandwidth, c.webcamBlocked);
        C_TAudioMuteRecorder mutes(m_main->GetAudioManager());
        TestSupport::TraceClear();
        m_gui.m_calls.clear();

        m_main->SetVisioMode();

        EXPECT_TRUE(m_main->IsVisioMode());
        const auto visio = m_gui.Messages(TGuiMessage::CORE_VISIO_MODE);
        // Must stop the test here, since the next lines index the first message.
        ASSERT_EQ(visio.size(), 1);
        EXPECT_EQ(visio[0].value, 5);
        EXPECT_EQ(visio[0].text, "");
        const auto media = m_gui.Messages(TGuiMessage::CORE_MEDIA_OPTION_CHANGED);
        EXPECT_EQ(media.size(), c.messages71);
        for (const auto& message : media) EXPECT_EQ(message.value, 0);
        for (auto it = c.options.begin(); it != c.options.end(); ++it) EXPECT_EQ(Option(it.key()), it.value()) << it.key();
        EXPECT_EQ(mutes.m_microMuted, c.microMuted);
        EXPECT_EQ(mutes.m_speakerMuted, c.speakerMuted);
        EXPECT_EQ(TraceOf("C_TVideoCaptureDevice::"), c.capture);
        // The options have changed in memory by now, so an identical file proves that the mode did
        // not save them.
        EXPECT_EQ(TestSupport::ReadFile(m_main->GetClientConf().GetPath()), onDisk);
    }
    // The last row ran in a table; the fixture is taken down outside one.
    m_main->SetTableRunning(false);
}
