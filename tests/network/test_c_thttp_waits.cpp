// The HTTP layer's waits against the fake back end: what wakes them (the reply, the deadline,
// a cancel from any thread, the program's stop request), the request that hands its result
// over later, and the window's thread, which keeps its events running through a slow answer.
#include "c_tbackendpeer.h"
#include "c_thttp.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttickgaps.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tloglevellines.h"
#include "tcontrollerreset.h"
#include "c_tsharedbackendpeer.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {
using Result = std::unique_ptr<s_THttpResult>;

// Waits that would hold a case far past its ctest limit unless something else ends them.
constexpr int kLongTimeoutMs = 600000;

}  // namespace

class C_THttpWaits : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    C_THttpWaits() { TestSupport::MarkHome(); }
    ~C_THttpWaits() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        m_http = std::make_unique<C_THttp>();
        TestLogLines::TakeLevelAndText();
    }

    void TearDown() override
    {
        if (m_peer.ControlPort()) {
            m_peer.SetAnswerDelay(0);
            m_peer.Release();
        }
        m_http.reset();
        C_TBackendPeer::RestoreDeployment();
    }

    Result Post(C_THttp& http, const QString& path, int timeoutMs)
    {
        const char* body = path == QLatin1String("users/exists") ? R"({"email":"ann@example.test"})" : "{}";
        s_THttpRequest request(s_THttpRequest::kPost, path, cJSON_Parse(body));
        return Result(http.ExecRequest(request, false, timeoutMs));
    }

    // ExecRequestThen's result, once its done ran; whether done ran inside the call in called.
    Result PostThen(C_THttp& http, const QString& path, int timeoutMs, bool* calledInside = nullptr)
    {
        auto result = std::make_shared<Result>();
        auto called = std::make_shared<bool>(false);
        s_THttpRequest request(s_THttpRequest::kPost, path, cJSON_Parse("{}"));
        http.ExecRequestThen(request, timeoutMs, [result, called](s_THttpResult* r) {
            result->reset(r);
            *called = true;
        });
        if (calledInside) *calledInside = *called;
        EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return *called; }));
        return std::move(*result);
    }

    C_TMain* m_main = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
    std::unique_ptr<C_THttp> m_http;
};

// The program asked to stop ends the waits that nothing else would end for ten minutes; the
// objects stay usable: the stop's own report still goes out and gets its answer.
TEST_F(C_THttpWaits, AStopRequestEndsEveryRunningWaitAtOnce)
{
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}, {"repeat", 3}}})));
    ASSERT_TRUE(m_peer.Script("/assets/ping.txt", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}}), "GET"));
    C_THttp downloader;
    C_THttp pending;
    auto pendingResult = std::make_shared<Result>();
    s_THttpRequest then(s_THttpRequest::kPost, QStringLiteral("x"), cJSON_Parse("{}"));
    pending.ExecRequestThen(then, kLongTimeoutMs, [pendingResult](s_THttpResult* r) { pendingResult->reset(r); });

    int downloadResult = -1;
    // The innermost wait is the download; the stop comes from inside it, once all three wait.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 2; }));
        // Checked from the download's own events: its HEAD goes first, then its GET stalls.
        auto* check = new QTimer(m_http.get());
        QObject::connect(check, &QTimer::timeout, [&, check] {
            if (m_peer.Stalled() != 3) return;
            check->stop();
            m_main->RequestStop();
        });
        check->start(20);
        downloadResult =
            downloader.DownloadFile(m_peer.Url("/assets/ping.txt"), TestSupport::HomeDir() + "/d", false, kLongTimeoutMs);
    });
    EXPECT_EQ(Post(*m_http, QStringLiteral("x"), kLongTimeoutMs)->GetCode(), 666);
    EXPECT_EQ(downloadResult, 666);
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return *pendingResult != nullptr; }));
    EXPECT_EQ((*pendingResult)->GetCode(), 666);
    for (C_THttp* http : {m_http.get(), &downloader, &pending}) {
        EXPECT_FALSE(http->IsCancelled());
        EXPECT_EQ(http->GetRunningCalls(), 0);
    }
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("ERROR C_THttp::DownloadFile() " + m_peer.Url("/assets/ping.txt") + " cancel"));
    EXPECT_FALSE(TestSupport::AnyLineContains(lines, "http timeout"));
    EXPECT_FALSE(IsApiHostFailed(0));

    ASSERT_TRUE(m_peer.Release());
    EXPECT_EQ(Post(*m_http, QStringLiteral("users/exists"), 10000)->GetCode(), 0);

    // While the stop runs, the waits end 1.5 s after its request at the latest, as given up.
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    TestLogLines::TakeLevelAndText();
    EXPECT_EQ(Post(*m_http, QStringLiteral("x"), kLongTimeoutMs)->GetCode(), 666);
    EXPECT_FALSE(TestSupport::AnyLineContains(TestLogLines::TakeLevelAndText(), "http timeout"));
}

// A cancel from another thread wakes the wait at once: the deadline is ten minutes away.
TEST_F(C_THttpWaits, ACancelFromAnotherThreadWakesTheWait)
{
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    std::thread canceller;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 1; }));
        canceller = std::thread([this] { m_http->Cancel(); });
    });
    EXPECT_EQ(Post(*m_http, QStringLiteral("x"), kLongTimeoutMs)->GetCode(), 666);
    canceller.join();
    EXPECT_EQ(m_http->GetRunningCalls(), 0);
}

// The request that hands its result over later gives what the synchronous one returns, with
// the same lines, never from inside the call.
TEST_F(C_THttpWaits, ARequestThenGivesTheSynchronousResults)
{
    const struct
    {
        const char* name;
        QJsonObject step;
        int timeoutMs;
        int code;
        bool tree;
        const char* line;
    } cases[] = {
        {"200 with JSON", QJsonObject{{"status", 200}, {"json", QJsonObject{{"a", "b"}}}}, 10000, 0, true,
         " > http result : "},
        {"404", QJsonObject{{"status", 404}, {"json", QJsonObject{}}}, 10000, 404, true, " > http result : "},
        {"slow 200", QJsonObject{{"delay_ms", 300}, {"status", 200}, {"json", QJsonObject{}}}, 10000, 0, true,
         " > http result : "},
        {"never", QJsonObject{{"stall", true}}, 300, 2, false, " > http timeout(300)"},
        {"reset", QJsonObject{{"drop", true}, {"repeat", 5}}, 10000, 1, false, " Error "},
        {"cut off", QJsonObject{{"status", 200}, {"text", QString(1000, 'a')}, {"cut", 21}}, 10000, 1, false, " Error "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({c.step})));
        TestLogLines::TakeLevelAndText();
        bool inside = true;
        const Result result = PostThen(*m_http, QStringLiteral("x"), c.timeoutMs, &inside);
        EXPECT_FALSE(inside);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetCode(), c.code);
        EXPECT_EQ(result->GetJSON() != nullptr, c.tree);
        EXPECT_TRUE(TestSupport::AnyLineContains(TestLogLines::TakeLevelAndText(),
                                                 "C_THttp::ExecRequest() " + m_peer.Url("/api/x") + c.line));
        EXPECT_EQ(m_http->GetRunningCalls(), 0);
        ASSERT_TRUE(m_peer.Release());
        ASSERT_TRUE(m_peer.Reset());
        if (C_TNetworkManager* network = m_main->GetNetworkManager()) network->ResetOK();
    }

    // Known at once: through the events too.
    m_http->Cancel();
    bool inside = true;
    const Result cancelled = PostThen(*m_http, QStringLiteral("x"), 10000, &inside);
    EXPECT_FALSE(inside);
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->GetCode(), 666);
    EXPECT_TRUE(m_peer.Record().isEmpty());
}

// An object deleted while its request is on the way takes the request along: done never runs.
TEST_F(C_THttpWaits, ARequestThenOfAnObjectThatGoesFirstIsNeverAnswered)
{
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    bool called = false;
    {
        C_THttp http;
        s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("x"), cJSON_Parse("{}"));
        http.ExecRequestThen(request, 300, [&called](s_THttpResult* r) {
            delete r;
            called = true;
        });
        ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 1; }));
    }
    ASSERT_TRUE(m_peer.Release());
    // The released answer comes back before this later one: the events it would have ended
    // in run during this wait, and past the 300 ms deadline the request had.
    ASSERT_TRUE(m_peer.SetAnswerDelay(400));
    EXPECT_EQ(Post(*m_http, QStringLiteral("users/exists"), 10000)->GetCode(), 0);
    EXPECT_FALSE(called);
}

// The window's thread runs its timers through a slow answer and a 2 MB upload: no gap over
// 100 ms between two ticks of a 10 ms timer.
TEST_F(C_THttpWaits, TheCallingThreadKeepsTickingThroughASlowAnswer)
{
    ASSERT_TRUE(m_peer.SetAnswerDelay(500));
    C_TTickGaps gaps;
    EXPECT_EQ(Post(*m_http, QStringLiteral("users/exists"), 10000)->GetCode(), 0);
    s_THttpRequest upload(s_THttpRequest::kPost, QStringLiteral("sendlog/"), nullptr);
    upload.SetRawBody(QByteArray(2 * 1024 * 1024, 'a'));
    const Result sent(m_http->ExecRequest(upload, false, 10000, false, true));
    EXPECT_NE(sent->GetCode(), 2);
    EXPECT_GT(gaps.Ticks(), 20);
    EXPECT_LE(gaps.Longest(), 100);
}

// A request given up at its time-out leaves no answer behind for the next one: released late,
// the peer's answer to it must not be read as the answer of the request that follows.
TEST_F(C_THttpWaits, ALateAnswerOfATimedOutRequestIsNobodysAnswer)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{
                                           {"stall", true}, {"status", 200}, {"json", QJsonObject{{"from", "x"}}}}})));
        ASSERT_TRUE(m_peer.Script("y", C_TBackendPeer::Steps({QJsonObject{
                                           {"delay_ms", 300}, {"status", 200}, {"json", QJsonObject{{"from", "y"}}}}})));
        EXPECT_EQ(Post(*m_http, QStringLiteral("x"), 300)->GetCode(), 2);
        // The time-out marked the host and the access: both back, as a re-check would.
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        if (C_TNetworkManager* network = m_main->GetNetworkManager()) network->ResetOK();
        ASSERT_TRUE(m_peer.Release());
        const Result next = Post(*m_http, QStringLiteral("y"), 10000);
        ASSERT_EQ(next->GetCode(), 0);
        ASSERT_NE(next->GetJSON(), nullptr);
        EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(next->GetJSON(), "from")), "y");
        ASSERT_TRUE(m_peer.Reset());
    }
}
