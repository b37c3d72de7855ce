// The image provider's upload scheduler: passes paced by the file channel's rate, completion,
// sources that change or fail, a step that hands nothing out, and ranges of a large file.
#include "c_tbandwitdthmanager.h"
#include "c_tgrowingsourcepacketizer.h"
#include "c_tnetworkobserver.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcepacketizer.h"
#include "c_tsharedfileprobe.h"
#include "c_ttestclock.h"
#include "s_taskresourcedata.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_tresourcedata.h"
#include "tpackettesting.h"
#include "tscripteventtypes.h"

#include <QCryptographicHash>

using namespace PacketTesting;

namespace upload_test {

constexpr quint64 kMe = 5;
constexpr quint32 kFileId = 3355450;
constexpr quint32 kPictureId = 3355451;

// Drives the upload scheduler by hand: Step moves the test clock and runs one UpdateUpload, and
// TakePackets shows which packets that step handed out, in order. The scheduler measures the time
// since its last run, so a test calls Start before the first Step whose budget matters. Join is
// needed for messages to reach channel 4. Senders made by Listed belong to m_owned while the
// provider's list only points at them, so the list must be cleared before they go.
class ImageProviderUpload : public C_TResourceManagerWorld
{
protected:
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        ASSERT_NE(Images(), nullptr);
        // The clock's 0 means "never ran": every test starts later than that.
        m_clock->Advance(1000);
        // Events posted during set-up are not the test's. FileEvents starts reading at this index.
        m_postedBefore = Posted().size();
        Log();
    }
    void TearDown() override
    {
        // The list may still point at senders in m_owned, so it is emptied before the base class
        // tears down. Images() is checked because gtest runs TearDown even after a failed ASSERT
        // in SetUp.
        if (Images()) C_TSharedFileProbe::ClearUploads(*Images());
        C_TResourceManagerWorld::TearDown();
    }
    void Join() { C_TResourceManagerWorld::Join(kMe, 0); }
    void SetRate(quint32 bytesPerSecond)
    {
        C_TBandwitdthManager::GetInstance()->GetObserver(C_TBandwitdthManager::kFile)->SetBitrate(bytesPerSecond);
    }
    // One scheduler step after ms milliseconds.
    void Step(qint64 ms = 30)
    {
        // The clock moves first, so the step sees ms as the time passed. At 100000 bytes per
        // second, 30 ms is worth 3000 bytes.
        m_clock->Advance(ms);
        C_TSharedFileProbe::UpdateUpload(*Images());
    }
    // A first step that only records the time.
    void Start() { Step(0); }
    // A sender of n whole packets from memory, listed (it stays the test's).
    C_TResourcePacketizer* Listed(quint32 id, int packets)
    {
        // The length is an exact multiple of 1400, so there is no short last packet, and the id
        // picks the fill value. The returned pointer is good until m_owned is cleared.
        m_owned.push_back(std::make_unique<C_TResourcePacketizer>(id, Data(packets * 1400, int(id % 250))));
        C_TSharedFileProbe::List(*Images(), m_owned.back().get());
        return m_owned.back().get();
    }
    // (id, index) of the RESOURCE_DATA handed to channel 4, and forgets them.
    QList<QPair<quint32, quint32>> TakePackets()
    {
        QList<QPair<quint32, quint32>> out;
        for (S_TMessage* m : Sent(TChannel::kFile, S_TResourceData::kType)) {
            // The cast holds because Sent was asked for this type only.
            auto* data = static_cast<S_TResourceData*>(m);
            out << qMakePair(data->m_resID, data->m_packetIndex);
        }
        // Comes after the loop, since the loop reads the messages this call drops. Messages of
        // other types are dropped too, so check those before calling TakePackets.
        ClearSent();
        return out;
    }
    QList<quint16> SentTypes() { return m_file.Channel().SentTypes(); }
    QList<TEvent> Posted() const { return m_main->GetEventManager()->GetPosted(); }
    // The file events posted since the test began.
    QList<TEvent> FileEvents() const
    {
        QList<TEvent> out;
        const QList<TEvent> all = Posted();
        for (int i = m_postedBefore; i < all.size(); ++i)
            if (all[i].m_fileId != 0) out << all[i];
        return out;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = File(name);
        QFile file(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        // The QFile closes on return, so the bytes are written out before the caller uses the
        // path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static void Append(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }

    C_TScopedTestClock m_clock;
    // Holds only the senders made by Listed. Those a test creates with new and passes to HoldFile
    // or HoldImageData are not in here.
    std::vector<std::unique_ptr<C_TResourcePacketizer>> m_owned;
    int m_postedBefore = 0;
};

// The budget is checked after a whole pass, not after each packet. With 3000 bytes, three
// transfers use 4200 in one pass and stop; one alone stands at 1400, then 2800, and stops at 4200
// after its third. With 4200 bytes, two transfers use 2800, then 5600, so each gets two packets.
TEST_F(ImageProviderUpload, PassesFollowTheRate)
{
    Join();
    struct Case
    {
        const char* what;
        quint32 rate;
        int transfers;
        int perTransfer;  // packets each gets in the step
    };
    // 100000 B/s over 30 ms is a budget of 3000 bytes; each packet counts 1400.
    const Case cases[] = {
        {"three share one pass", 100000, 3, 1},
        {"one alone gets three passes", 100000, 1, 3},
        {"a budget of 0 still gives one", 0, 3, 1},
        {"a larger budget", 140000, 2, 2},
    };
    // Keeps counting across the cases, so no id is used twice and a packet left from an earlier
    // case would show up as a mismatch.
    quint32 base = 3355500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRate(c.rate);
        Start();  // with nothing listed, a step only records the time
        QList<quint32> ids;
        for (int i = 0; i < c.transfers; ++i) {
            ids << ++base;
            // Ten packets are enough: a transfer sends at most three in a step, so none runs out
            // in the two steps of a case.
            Listed(base, 10);
        }
        Step();
        // The order matters too: each pass gives every transfer one packet in list order, so all
        // packets 0 come before the first packet 1.
        QList<QPair<quint32, quint32>> expected;
        for (int round = 0; round < c.perTransfer; ++round)
            for (quint32 id : ids) expected << qMakePair(id, quint32(round));
        EXPECT_EQ(TakePackets(), expected);
        // The next step goes on where this one stopped.
        Step();
        const QList<QPair<quint32, quint32>> next = TakePackets();
        ASSERT_FALSE(next.isEmpty());
        // Shows that a sender keeps its place between steps: the lone transfer sent packets 0 to 2
        // and goes on with 3.
        EXPECT_EQ(next.first(), qMakePair(ids.first(), quint32(c.perTransfer)));
        // Those senders are the test's: the list forgets them before they go.
        C_TSharedFileProbe::ClearUploads(*Images());
        m_owned.clear();
        ClearSent();
    }
}

TEST_F(ImageProviderUpload, TheFirstStepOnlyRecordsTheTime)
{
    Join();
    SetRate(100000);
    Listed(kPictureId, 10);
    // Had this minute counted, the budget would be 6000000 bytes and all ten packets would have
    // gone out. The next 30 ms then give the usual three.
    Step(60000);
    EXPECT_TRUE(TakePackets().isEmpty());
    Step();
    EXPECT_EQ(TakePackets().size(), 3);
}

TEST_F(ImageProviderUpload, CompletionIsLoggedAtTheFirstVisitAfterTheLastPacket)
{
    Join();
    // A budget of 0 still allows one pass, so each step sends exactly one packet per listed entry.
    // Several tests here use this to follow a transfer packet by packet.
    SetRate(0);
    C_TResourcePacketizer* sender = Listed(kPictureId, 2);
    Start();
    Step();
    EXPECT_EQ(TakePackets(), (QList<QPair<quint32, quint32>>{{kPictureId, 0}}));
    Step();
    EXPECT_EQ(TakePackets(), (QList<QPair<quint32, quint32>>{{kPictureId, 1}}));
    EXPECT_TRUE(Log().isEmpty());
    // Both packets are already out. This visit finds nothing left to send, and only then writes
    // the log line and takes the sender off the list.
    Step();
    EXPECT_TRUE(TakePackets().isEmpty());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("LOG1 C_TResourceImageProvider::UpdateUpload() res %1 upload complete.").arg(kPictureId)});
    EXPECT_TRUE(C_TSharedFileProbe::Uploads(*Images()).isEmpty());
    // Reset for a later request: it starts again from packet 0.
    EXPECT_EQ(sender->GetProgressBytes(), 0);
    C_TSharedFileProbe::List(*Images(), sender);
    Step();
    EXPECT_EQ(TakePackets(), (QList<QPair<quint32, quint32>>{{kPictureId, 0}}));
}

TEST_F(ImageProviderUpload, ATransferListedTwiceGetsTwoPacketsAPassAndLeavesWhole)
{
    Join();
    SetRate(0);
    C_TResourcePacketizer* twice = Listed(kPictureId, 3);
    // The same pointer stands in the list twice, so both entries share one position: the second
    // visit in a pass sends the packet after the first one's.
    C_TSharedFileProbe::List(*Images(), twice);
    Listed(kPictureId + 1, 5);
    Start();
    Step();
    EXPECT_EQ(TakePackets(), (QList<QPair<quint32, quint32>>{{kPictureId, 0}, {kPictureId, 1}, {kPictureId + 1, 0}}));
    Step();
    // Its last packet, then the second visit finds it done: one line, both entries leave.
    EXPECT_EQ(TakePackets(), (QList<QPair<quint32, quint32>>{{kPictureId, 2}, {kPictureId + 1, 1}}));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("LOG1 C_TResourceImageProvider::UpdateUpload() res %1 upload complete.").arg(kPictureId)});
    // The last sender in m_owned is the neighbour, kPictureId + 1. It keeps its turn in the pass
    // in which the two entries before it leave.
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()), QList<C_TResourcePacketizer*>{m_owned.back().get()});
    // It was Reset once, at its completion, not sent again by the second visit.
    EXPECT_EQ(twice->GetProgressBytes(), 0);
}

TEST_F(ImageProviderUpload, WithoutChannelFourThePacketizersStillAdvance)
{
    // Join is not called here, so there is no channel to send on. Progress is read from the sender
    // itself.
    SetRate(0);
    C_TResourcePacketizer* sender = Listed(kPictureId, 3);
    Start();
    Step();
    Step();
    // Two steps of one packet each: 2 * 1400. The third step sends the last packet and the fourth
    // finds the transfer complete.
    EXPECT_EQ(sender->GetProgressBytes(), 2800);
    Step();
    Step();
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 C_TResourceImageProvider::UpdateUpload() res %1 upload complete.").arg(kPictureId)));
    EXPECT_TRUE(C_TSharedFileProbe::Uploads(*Images()).isEmpty());
}

TEST_F(ImageProviderUpload, APictureFileThatChangedSizeLeavesTheListOnce)
{
    Join();
    SetRate(0);
    const QString path = WriteFile(QStringLiteral("picture.bin"), Data(3 * 1400));
    auto* sender = new C_TResourcePacketizer(kPictureId, 0, path);
    C_TSharedFileProbe::HoldImageData(*Images(), kPictureId, sender);
    C_TSharedFileProbe::List(*Images(), sender);
    Start();
    // The sender was built while the file had 4200 bytes; four more make its known size wrong by
    // the next step.
    Append(path, "more");
    Step();
    // A picture gets a removal only, with no new announcement after it. This is where it differs
    // from a shared file whose content changed.
    ASSERT_EQ(SentTypes(), QList<quint16>{S_TDeleteResourceData::kType});
    auto* removed = static_cast<S_TDeleteResourceData*>(Sent(TChannel::kFile, S_TDeleteResourceData::kType).first());
    EXPECT_EQ(removed->m_resID, kPictureId);
    EXPECT_EQ(removed->m_cause, 1);
    EXPECT_TRUE(C_TSharedFileProbe::Uploads(*Images()).isEmpty());
    ClearSent();
    Step();
    // The sender has left the list, so the removal isn't sent a second time.
    EXPECT_TRUE(SentTypes().isEmpty());
    EXPECT_TRUE(FileEvents().isEmpty());
}

TEST_F(ImageProviderUpload, ASharedFileThatChangedIsAnnouncedAgainAndRestarts)
{
    Join();
    // Worth 30000 bytes per step, far more than the file. The step that finds the change therefore
    // ends because nothing was handed out, not because the budget ran out.
    SetRate(1000000);
    const QByteArray before = Data(3 * 1400 + 10);
    const QString path = WriteFile(QStringLiteral("shared.bin"), before);
    ASSERT_TRUE(Images()->ShareFile(kFileId, path));
    S_TAskResourceData ask;
    ask.m_resID = kFileId;
    // The upload is listed by a request, as a peer would make it, and not through the probe's
    // List.
    C_TSharedFileProbe::Receive(*Images(), ask);
    ASSERT_EQ(C_TSharedFileProbe::Uploads(*Images()).size(), 1);
    Start();
    ClearSent();
    Append(path, "grown");
    Step();
    // One pass handed nothing out: the step ends there, with one of each.
    ASSERT_EQ(SentTypes(), (QList<quint16>{S_TDeleteResourceData::kType, S_TNewResourceData::kType}));
    EXPECT_EQ(static_cast<S_TDeleteResourceData*>(Sent(TChannel::kFile, S_TDeleteResourceData::kType).first())->m_cause, 1);
    auto* again = static_cast<S_TNewResourceData*>(Sent(TChannel::kFile, S_TNewResourceData::kType).first());
    EXPECT_EQ(again->m_resID, kFileId);
    EXPECT_EQ(again->m_type, 1);
    // 4210 bytes before and 5 appended make 4215. The hash below must likewise cover the new
    // content.
    EXPECT_EQ(again->m_dataSize, quint32(before.size() + 5));
    EXPECT_EQ(again->m_md5, QCryptographicHash::hash(before + "grown", QCryptographicHash::Md5));
    ClearSent();
    // Still listed, from packet 0 of the new content.
    Step();
    const QList<QPair<quint32, quint32>> packets = TakePackets();
    // Three full packets and one of 15 bytes. At 1400 each they count 5600, so all fit into one
    // step's budget.
    ASSERT_EQ(packets.size(), 4);
    EXPECT_EQ(packets.first(), qMakePair(kFileId, 0u));
    EXPECT_TRUE(FileEvents().isEmpty());
}

TEST_F(ImageProviderUpload, ASourceThatChangesAtEveryCheckEndsTheStepAfterOnePass)
{
    Join();
    // About 128 MB for 30 ms, against a file of 7000 bytes. Only the rule that an empty pass ends
    // the step can stop this one.
    SetRate(0xFFFFFFFFu);  // a budget no pass reaches
    const QString path = WriteFile(QStringLiteral("being-written.bin"), Data(5 * 1400));
    auto* sender = new C_TGrowingSourcePacketizer(kFileId, 1, path);
    C_TSharedFileProbe::HoldFile(*Images(), kFileId, sender);
    C_TSharedFileProbe::List(*Images(), sender);
    Start();
    {
        // Its scope covers just the one step, so a scheduler that kept looping over this source
        // would be reported and not hang the run.
        C_TTestWatchdog watchdog(std::chrono::seconds(20), "an upload step over a source that keeps changing");
        Step();
    }
    EXPECT_EQ(SentTypes(), (QList<quint16>{S_TDeleteResourceData::kType, S_TNewResourceData::kType}));
    ClearSent();
    Step();
    // The limit is one removal and one announcement per step: a source that is still changing is
    // announced again in the next step and stays listed.
    EXPECT_EQ(SentTypes(), (QList<quint16>{S_TDeleteResourceData::kType, S_TNewResourceData::kType}));
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()), QList<C_TResourcePacketizer*>{sender});
}

TEST_F(ImageProviderUpload, AnUnreadableSharedFileIsRemoved)
{
    Join();
    SetRate(0);
    s_TPacketDescription description;
    description.m_md5 = QByteArray(16, 'm');
    description.m_dataSize = 5000;
    description.m_resID = kFileId;
    description.m_type = 1;
    // The folder "gone" is never made, so the path can't be opened. Size and hash come from the
    // description, and the state is checked before the sender is listed.
    auto* sender = new C_TResourcePacketizer(description, File(QStringLiteral("gone/file.bin")));
    ASSERT_EQ(sender->GetState(), 2);
    C_TSharedFileProbe::HoldFile(*Images(), kFileId, sender);
    C_TSharedFileProbe::List(*Images(), sender);
    // Another transfer listed beside it stays.
    Listed(kPictureId, 2);
    Start();
    Log();
    Step();
    ASSERT_EQ(Sent(TChannel::kFile, S_TDeleteResourceData::kType).size(), 1);
    auto* removed = static_cast<S_TDeleteResourceData*>(Sent(TChannel::kFile, S_TDeleteResourceData::kType).first());
    EXPECT_EQ(removed->m_resID, kFileId);
    // Cause 0 goes with a source that can't be read; the tests with changed files expect 1.
    EXPECT_EQ(removed->m_cause, 0);
    EXPECT_FALSE(C_TSharedFileProbe::HoldsFile(*Images(), kFileId));
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()), QList<C_TResourcePacketizer*>{m_owned.back().get()});
    const QList<TEvent> events = FileEvents();
    // Unlike a change of content, the loss of a shared file is posted as an event, exactly once,
    // with the file's id and an item id of 0.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].m_type, TScriptEvent::OnRemoved);
    EXPECT_EQ(events[0].m_fileId, kFileId);
    EXPECT_EQ(events[0].m_itemId, 0u);
}

TEST_F(ImageProviderUpload, APartOfALargeFileIsReadAsItIsSent)
{
    Join();
    SetRate(0);
    const QString path = File(QStringLiteral("sparse.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 3000000000 is above the largest signed 32-bit value, 2147483647, but fits the unsigned
        // size field. Offsets kept in a signed int would go wrong here.
        ASSERT_TRUE(file.resize(3000000000LL));  // sparse: no data blocks
        // Marks the second packet only. The first lies in the hole, which reads as zeros, so the
        // two packets checked below can't be mistaken for each other.
        ASSERT_TRUE(file.seek(1400));
        file.write(Data(1400, 9));
    }
    s_TPacketDescription description;
    description.m_md5 = QByteArray(16, 'm');
    description.m_dataSize = 3000000000u;
    description.m_resID = kFileId;
    description.m_type = 1;
    C_TSharedFileProbe::HoldFile(*Images(), kFileId, new C_TResourcePacketizer(description, path));
    S_TAskUploadResourceData part;
    part.m_resID = kFileId;
    part.m_offset = 0;
    // 3000000000 / 1400 is a little over 2142857, so one more packet carries the last 200 bytes.
    part.m_nbPacket = 2142858;  // every packet of the file
    {
        // Reading the whole range while handling the request would take far longer than queuing
        // it; the time limit is there to notice that.
        C_TTestWatchdog watchdog(std::chrono::seconds(5), "a part request over a whole large file");
        C_TSharedFileProbe::Receive(*Images(), part);
    }
    ASSERT_EQ(C_TSharedFileProbe::Parts(*Images()).size(), 1);
    C_TResourcePacketizer* range = C_TSharedFileProbe::Parts(*Images()).first();
    // The request gets a sender of its own, kept among the parts, and it is this one that is
    // listed, not the one held for the whole file.
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()), QList<C_TResourcePacketizer*>{range});
    EXPECT_EQ(range->GetPacketCount(), 2142858);
    Start();
    Step();
    Step();
    const QList<S_TMessage*> sent = Sent(TChannel::kFile, S_TResourceData::kType);
    // Nothing was cleared between the two steps, so both packets are still there, one from each
    // step.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(static_cast<S_TResourceData*>(sent[0])->m_packetIndex, 0u);
    EXPECT_EQ(static_cast<S_TResourceData*>(sent[0])->m_buff, QByteArray(1400, '\0'));
    EXPECT_EQ(static_cast<S_TResourceData*>(sent[1])->m_packetIndex, 1u);
    EXPECT_EQ(static_cast<S_TResourceData*>(sent[1])->m_buff, Data(1400, 9));
}
}  // namespace upload_test
