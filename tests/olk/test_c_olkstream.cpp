// The script class "Stream" on the stand-in sources: its initialisers make a new stream
// resource whatever the source says, Start, Stop, Play and Pause reach the source looked up by
// kind and key, the screen share drives the window (messages 56 and 57) and "AppShareStatus",
// and a stream deleted with its resource stops its source first.
#include "c_tbitmapstream.h"
#include "c_tbitmapstreammanager.h"
#include "c_tbitmapstreamprobe.h"
#include "c_tvideocapturedevice.h"
#include "c_tvideocapturedeviceprobe.h"
#include "c_tvideomanager.h"
#include "c_olkstream.h"
#include "c_tcalltracerecorder.h"
#include "c_tluabridgetest.h"
#include "c_tmainmediaprobe.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_ttestanswers.h"
#include "tscripteventtypes.h"

#include <QSize>

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace OlkStreamTest {

class C_TStreamTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();  // the resource, video and bitmap-stream managers
        m_resources = m_main->GetResourceManager();
        ASSERT_NE(m_resources, nullptr);
        ASSERT_TRUE(InitWith("function TInitLocal() end\n"));
        TakeBridgeLog();
        TestSupport::TraceRecorder().Clear();
        m_gui.m_calls.clear();
    }
    void TearDown() override
    {
        TestSupport::Disarm(QStringLiteral("C_TVideoManager::HasDevice"));
        C_TLuaBridgeTest::TearDown();
    }

    // The (code, value) pairs of the window messages 56 and 57, in order.
    QStringList WindowMessages() const
    {
        QStringList out;
        for (const auto& call : m_gui.m_calls)
            if (call.operation == QLatin1String("MessageFromCore")
                && (call.code == TGuiMessage::CORE_SCREEN_SHARE || call.code == TGuiMessage::CORE_SCREEN_SHARE_PLAY))
                out << QStringLiteral("%1,%2,%3").arg(call.code).arg(call.value).arg(call.text);
        return out;
    }
    // The trace entries of the sources and of the posted share status.
    static QStringList SourceCalls()
    {
        QStringList out;
        // The stand-ins' state queries trace too; what a stream asks of its source is left out.
        static const QRegularExpression query(QStringLiteral("::(IsCapturing|GetCaptureWidth|GetCaptureHeight|IsRunning)\\("));
        for (const QString& entry : TestSupport::Trace())
            if (query.match(entry).hasMatch()) continue;
            else if (entry.startsWith(QLatin1String("C_TVideoCaptureDevice::")) || entry.startsWith(QLatin1String("C_TBitmapStream::"))
                || entry == QStringLiteral("C_TEventManager::PostEvent(%1,0)").arg(int(TScriptEvent::AppShareStatus)))
                out << entry;
        TestSupport::TraceRecorder().Clear();
        return out;
    }
    C_OLKStream* Wrapper(quint32 id) const
    {
        C_TResource* resource = m_resources->GetResource(id);
        return resource ? dynamic_cast<C_OLKStream*>(resource->GetObject()) : nullptr;
    }
    quint32 Id(const QByteArray& stream) const { return Eval(stream + ":GetID()").toUInt(); }
    void DeleteResource(quint32 id)
    {
        ASSERT_TRUE(m_resources->DeleteResource(id));
        m_resources->ProcessPendingItems(true);
    }

    I_TResourceManager* m_resources = nullptr;
};

TEST_F(C_TStreamTest, InitialisersMakeANewStreamResourceAndLogAMissingSource)
{
    const struct
    {
        const char* call;
        const char* result;
        int kind;
        const char* line;  // "" for none
    } cases[] = {
        {"InitializeFromBitmapDevice(3)", "false", 0,
         "ERROR C_OLKStream::InitializeFromBitmapDevice() No device for source 3"},
        {"InitializeFromBitmapDevice(-1)", "false", 0,
         "ERROR C_OLKStream::InitializeFromBitmapDevice() No device for source -1"},
        {"InitializeFromAppSharing()", "true", I_TResource::TImageStream, ""},
        {"InitializeFromCustomDll()", "true", I_TResource::TImageStream, ""},
        // The device may come later: the stream is made all the same.
        {"InitializeFromVideoDevice(42)", "true", I_TResource::TVideoStream,
         "ERROR C_OLKStream::InitializeFromVideoDevice() No device for source 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Run(QByteArray("s = OLK.Stream(0)")), QString());
        EXPECT_EQ(Eval(QByteArray("s:") + c.call), QLatin1String(c.result));
        const QStringList log = TakeBridgeLog();
        if (*c.line)
            EXPECT_EQ(log.filter(QStringLiteral("C_OLKStream::")), QStringList{QLatin1String(c.line)});
        else
            EXPECT_EQ(log.filter(QStringLiteral("C_OLKStream::")), QStringList());
        const quint32 id = Id("s");
        if (!c.kind) {
            EXPECT_EQ(id, 0u);
            continue;
        }
        ASSERT_NE(id, 0u);
        EXPECT_EQ(Eval("s:GetType()"), QString::number(c.kind));
        EXPECT_EQ(Eval("s:GetLocation()"), QString::number(I_TResource::TLocal));
        // The new resource owns the wrapper.
        EXPECT_NE(Wrapper(id), nullptr);
    }
}

// No resource to be made: the initialisers say so and answer false, kind and source set.
TEST_F(C_TStreamTest, InitialisersLogAResourceThatCannotBeMade)
{
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    C_TResourceManager* resources = C_TMainMediaProbe::SwapResourceManager(*m_main, nullptr);
    ASSERT_EQ(Run("v = OLK.Stream(0) a = OLK.Stream(0)"), QString());
    const QString video = Eval("v:InitializeFromVideoDevice(10)");
    const QString share = Eval("a:InitializeFromAppSharing()");
    const QStringList log = TakeBridgeLog().filter(QStringLiteral("C_OLKStream::"));
    C_TMainMediaProbe::SwapResourceManager(*m_main, resources);
    EXPECT_EQ(video, QStringLiteral("false"));
    EXPECT_EQ(share, QStringLiteral("false"));
    EXPECT_EQ(log, QStringList({"ERROR C_OLKStream::InitializeFromVideoDevice() Create ressource fail 10",
                                "ERROR C_OLKStream::InitializeFromBitmapDevice() Create ressource fail 1"}));
    EXPECT_EQ(Id("v"), 0u);
    // The kind and the source stay: the device answers for the stream, which has nothing to
    // start it on.
    EXPECT_EQ(Run("v:SetWidth(640) v:SetHeight(480) v:Start()"), QString());
    EXPECT_EQ(SourceCalls().filter(QStringLiteral("StartCapture")), QStringList());
}

TEST_F(C_TStreamTest, WithoutAManagerTheInitialisersAnswerFalseWithoutALine)
{
    C_TMainMediaProbe::RemoveVideoManager(*m_main);
    C_TMainMediaProbe::RemoveBitmapStreamManager(*m_main);
    ASSERT_EQ(Run("s = OLK.Stream(0)"), QString());
    EXPECT_EQ(Eval("s:InitializeFromVideoDevice(10)"), QStringLiteral("false"));
    EXPECT_EQ(Eval("s:InitializeFromAppSharing()"), QStringLiteral("false"));
    EXPECT_EQ(TakeBridgeLog().filter(QStringLiteral("C_OLKStream")), QStringList());
    EXPECT_EQ(Id("s"), 0u);
    // Nothing to start or stop, but the share's messages are the window's all the same.
    EXPECT_EQ(Run("s:Start() s:Stop() s:Play() s:Pause()"), QString());
    EXPECT_EQ(Eval("s:IsPlaying()"), QStringLiteral("false"));
    EXPECT_EQ(SourceCalls().filter(QStringLiteral("C_TBitmapStream::")), QStringList());
}

TEST_F(C_TStreamTest, AVideoStreamDrivesItsCaptureDevice)
{
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    ASSERT_EQ(Run("s = OLK.Stream(0) ok = s:InitializeFromVideoDevice(10) s:SetWidth(640) s:SetHeight(480)"), QString());
    EXPECT_EQ(Eval("ok"), QStringLiteral("true"));
    EXPECT_EQ(TakeBridgeLog().filter(QStringLiteral("C_OLKStream")), QStringList());
    const quint32 id = Id("s");
    ASSERT_NE(id, 0u);
    SourceCalls();

    ASSERT_EQ(Run("s:Start()"), QString());
    EXPECT_EQ(SourceCalls(), QStringList{QStringLiteral("C_TVideoCaptureDevice::StartCapture(10,%1,640,480)").arg(id)});
    // Not capturing: the set size and not playing.
    EXPECT_EQ(Eval("s:GetWidth() .. 'x' .. s:GetHeight()"), QStringLiteral("640x480"));
    EXPECT_EQ(Eval("s:IsPlaying()"), QStringLiteral("false"));
    auto* device = dynamic_cast<C_TVideoCaptureDevice*>(C_TMain::Get()->GetVideoManager()->GetDevice(10));
    ASSERT_NE(device, nullptr);
    C_TVideoCaptureDeviceProbe::SetCapturing(*device, true, QSize(1280, 720));
    EXPECT_EQ(Eval("s:GetWidth() .. 'x' .. s:GetHeight()"), QStringLiteral("1280x720"));
    EXPECT_EQ(Eval("s:IsPlaying()"), QStringLiteral("true"));

    ASSERT_EQ(Run("s:OpenConfigureUI() s:Play() s:Pause()"), QString());
    EXPECT_EQ(SourceCalls(), QStringList{QStringLiteral("C_TVideoCaptureDevice::ShowSettingsDialog(10,0,0,60,60)")});
    EXPECT_EQ(WindowMessages(), QStringList());

    // The device leaves: the stream keeps its key and does nothing until it is back.
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{}));
    ASSERT_EQ(Run("s:Start() s:OpenConfigureUI() s:Stop()"), QString());
    EXPECT_EQ(SourceCalls(), QStringList());
    EXPECT_EQ(Eval("s:GetWidth()"), QStringLiteral("640"));
    EXPECT_EQ(Eval("s:IsPlaying()"), QStringLiteral("false"));
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    ASSERT_EQ(Run("s:Stop()"), QString());
    EXPECT_EQ(SourceCalls(), QStringList{QStringLiteral("C_TVideoCaptureDevice::StopCapture(10)")});

    // Deleted with its resource, it stops its device first.
    DeleteResource(id);
    EXPECT_EQ(SourceCalls(), QStringList{QStringLiteral("C_TVideoCaptureDevice::StopCapture(10)")});
    EXPECT_EQ(Eval("s:GetID()").left(5), QStringLiteral("error")) << Eval("s:GetID()").toStdString();
}

TEST_F(C_TStreamTest, TheScreenShareDrivesTheWindowAndPostsItsStatusWhenItStops)
{
    const QString status = QStringLiteral("C_TEventManager::PostEvent(%1,0)").arg(int(TScriptEvent::AppShareStatus));
    ASSERT_EQ(Run("s = OLK.Stream(0) s:InitializeFromAppSharing()"), QString());
    const quint32 id = Id("s");
    ASSERT_NE(id, 0u);
    SourceCalls();
    const struct
    {
        const char* call;
        QStringList sources;
        QStringList messages;
    } steps[] = {
        {"Start", {QStringLiteral("C_TBitmapStream::Start(1,%1)").arg(id)}, {QStringLiteral("56,50,")}},
        {"Pause", {QStringLiteral("C_TBitmapStream::SetState(1,-1)")}, {QStringLiteral("57,0,")}},
        {"Play", {QStringLiteral("C_TBitmapStream::SetState(1,0)")}, {QStringLiteral("57,1,")}},
        {"Stop", {QStringLiteral("C_TBitmapStream::Stop(1)"), status}, {QStringLiteral("56,0,")}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.call);
        ASSERT_EQ(Run(QByteArray("s:") + step.call + "()"), QString());
        EXPECT_EQ(SourceCalls(), step.sources);
        EXPECT_EQ(WindowMessages(), step.messages);
        m_gui.m_calls.clear();
    }
    EXPECT_EQ(Eval("s:IsPlaying()"), QStringLiteral("false"));
    C_TBitmapStreamProbe::SetRunning(*C_TMain::Get()->GetBitmapStreamManager()->GetBitmapStream(C_TBitmapStream::kScreenShare), true);
    EXPECT_EQ(Eval("s:IsPlaying()"), QStringLiteral("true"));

    // Deleting the resource of a started share ends it as Stop does.
    ASSERT_EQ(Run("s:Start()"), QString());
    SourceCalls();
    m_gui.m_calls.clear();
    DeleteResource(id);
    EXPECT_EQ(SourceCalls(), (QStringList{QStringLiteral("C_TBitmapStream::Stop(1)"), status}));
    EXPECT_EQ(WindowMessages(), QStringList{QStringLiteral("56,0,")});
}

TEST_F(C_TStreamTest, TheModuleStreamSendsNoShareMessageAndNeverPlays)
{
    C_TBitmapStreamProbe::SetRunning(*C_TMain::Get()->GetBitmapStreamManager()->GetBitmapStream(C_TBitmapStream::kModule), true);
    ASSERT_EQ(Run("m = OLK.Stream(0) m:InitializeFromCustomDll() m:Start()"), QString());
    const quint32 id = Id("m");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(SourceCalls(), QStringList{QStringLiteral("C_TBitmapStream::Start(2,%1)").arg(id)});
    EXPECT_EQ(Eval("m:IsPlaying()"), QStringLiteral("false"));
    ASSERT_EQ(Run("m:Pause() m:Stop()"), QString());
    EXPECT_EQ(SourceCalls(), (QStringList{QStringLiteral("C_TBitmapStream::SetState(2,-1)"), QStringLiteral("C_TBitmapStream::Stop(2)")}));
    EXPECT_EQ(WindowMessages(), QStringList{QStringLiteral("57,0,")});

    // A stream without resource or source is silent.
    ASSERT_EQ(Run("z = OLK.Stream(0) z:Start() z:Stop() z:Play() z:OpenConfigureUI()"), QString());
    EXPECT_EQ(Eval("z:IsPlaying()"), QStringLiteral("false"));
    EXPECT_EQ(Eval("z:GetID() .. z:GetType() .. z:GetLocation() .. z:GetWidth()"), QStringLiteral("0000"));
    EXPECT_EQ(SourceCalls(), QStringList());
}

// Each initialiser moves the wrapper to its new resource: the earlier one no longer names it,
// so deleting that resource leaves the wrapper whole, and the wrapper made on an id keeps the
// resource's kind.
TEST_F(C_TStreamTest, AnInitialiserMovesTheWrapperToItsNewResource)
{
    ASSERT_EQ(Run("s = OLK.Stream(0) s:InitializeFromCustomDll()"), QString());
    const quint32 first = Id("s");
    ASSERT_EQ(Run("s:InitializeFromAppSharing()"), QString());
    const quint32 second = Id("s");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    C_TResource* earlier = m_resources->GetResource(first);
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->GetObject(), nullptr);
    ASSERT_NE(Wrapper(second), nullptr);
    DeleteResource(first);
    EXPECT_EQ(Id("s"), second);

    ASSERT_EQ(Run(QByteArray("t = OLK.Stream(") + QByteArray::number(second) + ")"), QString());
    EXPECT_EQ(Eval("t:GetType()"), QString::number(I_TResource::TImageStream));
    // The later wrapper took the resource over; the first stays usable.
    EXPECT_EQ(Id("s"), second);
    ASSERT_EQ(Run("t:Start()"), QString());
    // A stream built on an id has no source until an initialiser gives one.
    EXPECT_EQ(SourceCalls().filter(QStringLiteral("Start")), QStringList());
    SourceCalls();
    m_bridge.reset();  // the first wrapper goes with its state, the second with its resource
    DeleteResource(second);
}

}  // namespace OlkStreamTest
