// The video streams belong to the GUI thread: the video channel hands them its packets and
// stream announcements there. Reached from another thread each entry writes its ERROR line.
#include "c_tcalltracerecorder.h"
#include "c_tresourcestreamvideoprovider.h"
#include "s_trtpheader.h"
#include "s_tvideostream.h"
#include "testsupport.h"
#include "tloglevellines.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Drives a video stream provider directly and checks two separate records of it: the call trace
// and the log. The thread tests send the same kinds of call once from the test's own thread and
// once from a worker, and count the lines filtered out here. The later tests look at stream
// lookup, counting and removal, down to the lines written on destruction. Taking log lines empties
// the log, so each check sees only what came since the last take, and a test drains it before the
// step it measures.
QStringList OffGuiLines()
{
    QStringList out;
    // The text between the two fixed ends names the entry and varies, so only the ends are
    // matched. Lines that fail the match are dropped for good, as the take has already removed
    // them.
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.startsWith(QStringLiteral("ERROR ")) && line.endsWith(QStringLiteral(" called off the GUI thread")))
            out << line;
    return out;
}

TEST(VideoStreamProviderThreads, OnTheGuiThreadNothingIsReported)
{
    C_TResourceStreamVideoProvider provider;
    // Both records are emptied after construction, so the exact comparisons below start with the
    // first message.
    TestSupport::TakeLogLines();
    TestSupport::TraceClear();
    S_TVideoStream start;
    start.m_resID = 5;
    start.m_width = 640;
    start.m_height = 480;
    // The codec is traced first in NewVideoStream(2,5,640,480), while Init(0,640,480) carries 0 in
    // that place for the same stream.
    start.m_codec = 2;
    start.m_start = true;
    provider.OnVideoStreamMessage(start);
    S_TRtpHeader header;
    header.m_ssrc = 9;
    header.m_sequenceNumber = 3;
    const quint8 payload[4] = {1, 2, 3, 4};
    provider.RtpData(payload, 4, header, 0);
    // Only the flag changes; the kept id 5 is what leads the second message to RemoveResource(5).
    start.m_start = false;
    provider.OnVideoStreamMessage(start);
    EXPECT_TRUE(OffGuiLines().isEmpty());
    // The stream's decoder is bound, started and stopped; the packet of stream 9, which has
    // none, only counts.
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceStreamVideoProvider::NewVideoStream(2,5,640,480)",
                                                 "C_TWRTCVideoDecoder::UpdateRender(5)",
                                                 "C_TWRTCVideoDecoder::Init(0,640,480)",
                                                 "C_TResourceStreamVideoProvider::RtpData(4,9,3)",
                                                 "C_TResourceStreamVideoProvider::RemoveResource(5)",
                                                 "C_TWRTCVideoDecoder::Stop(5)",
                                                 "C_TWRTCVideoDecoder::UpdateRender(5)"}));
}

TEST(VideoStreamProviderThreads, EachEntryReachedFromAnotherThreadWritesItsErrorLine)
{
    C_TResourceStreamVideoProvider provider;
    TestSupport::TakeLogLines();
    std::thread worker([&] {
        S_TVideoStream start;
        start.m_start = true;
        provider.OnVideoStreamMessage(start);
        S_TRtpHeader header;
        provider.RtpData(nullptr, 0, header, 0);
        provider.RemoveResource(1);
    });
    // The join must come before the log is read: it makes the worker's lines complete and keeps
    // the provider alive while the lambda uses it by reference.
    worker.join();
    // An entry goes on after its ERROR line, which is why three direct calls give four lines.
    const QStringList lines = OffGuiLines();
    // OnVideoStreamMessage, NewVideoStream (which it calls), RtpData and RemoveResource.
    EXPECT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

namespace {

TEST(VideoStreamProviderManagerCalls, KnowsNoStreamAndRecordsWhatTheManagerAsks)
{
    C_TResourceStreamVideoProvider provider;
    // This 5 is the provider's kind; in the calls below 5 is a stream id.
    EXPECT_EQ(provider.GetKind(), 5);
    EXPECT_FALSE(provider.HasResource(5));
    EXPECT_EQ(provider.GetResourceCount(), 0);
    TestSupport::TraceClear();
    provider.CheckMemory();
    provider.RemoveResource(5);
    // Leaves no trace entry, so three calls give two entries. Removing the unknown stream 5 is
    // traced too, but with no decoder stop after it.
    provider.CleanCacheFolder();
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceStreamVideoProvider::CheckMemory",
                                                 "C_TResourceStreamVideoProvider::RemoveResource(5)"}));
}

// Only a local stream with a capture kind is a resource of the provider; every local stream
// counts, and ending one forgets it with its LOG1 line. The destructor ends the others.
TEST(VideoStreamProviderLocalStreams, HasResourceOnlyForACapturingLocalStream)
{
    TestSupport::TakeLogLines();
    {
        C_TResourceStreamVideoProvider provider;
        std::thread capture([&] {
            provider.SetLocalStream(5, 10);
            provider.SetLocalStream(6, C_TResourceStreamVideoProvider::kNoCapture);
            provider.SetLocalStream(7, 0);
        });
        capture.join();
        EXPECT_TRUE(provider.HasResource(5));
        EXPECT_FALSE(provider.HasResource(6));
        EXPECT_TRUE(provider.HasResource(7)) << "kind 0 is a capture kind";
        EXPECT_FALSE(provider.HasResource(8));
        EXPECT_EQ(provider.GetLocalStream(5), 10);
        // Unknown stream 8 reads as the value set for stream 6, so this getter cannot show that 6
        // is held; the count of 3 does.
        EXPECT_EQ(provider.GetLocalStream(8), C_TResourceStreamVideoProvider::kNoCapture);
        EXPECT_EQ(provider.GetResourceCount(), 3);
        // Discards the lines so far, leaving the removal's line alone in the next comparison.
        TestLogLines::TakeLevelAndText();
        provider.RemoveResource(5);
        EXPECT_FALSE(provider.HasResource(5));
        EXPECT_EQ(provider.GetResourceCount(), 2);
        EXPECT_EQ(TestLogLines::TakeLevelAndText(),
                  QStringList({"LOG1 C_TResourceStreamVideoProvider() > End video Stream 5"}));
        provider.RemoveResource(5);
        EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty()) << "ended once";
    }
    // Read after the inner scope has destroyed the provider. Stream 5 is absent because it was
    // ended earlier, and the list comparison also fixes the order, 6 before 7.
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList({"LOG1 C_TResourceStreamVideoProvider() > End video Stream 6",
                           "LOG1 C_TResourceStreamVideoProvider() > End video Stream 7"}));
}

}  // namespace
