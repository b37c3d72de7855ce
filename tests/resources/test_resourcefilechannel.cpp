// Resource data over the real file channel, against the room-server peer's own packet code:
// the client's packetizer to the peer, and the peer's packets, in any order, repeated or
// damaged, into the client's receivers, its dispatcher included.
#include "../network/c_troomserverfixture.h"
#include "c_tresourcepacketdispatcher.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "i_tsequencerclient.h"
#include "tconnectionstatus.h"
#include "tpackettesting.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <random>

using namespace PacketTesting;

namespace file_channel_test {

// Tests with two receivers use this id and the next one, so that packets of one transfer are not
// taken by the receiver of the other.
constexpr quint32 kResId = 3355460;

// A receiver made from each announcement of one id, fed its packets as they are emitted.
class C_TFileReceiver final : public I_TMessageReceiver
{
public:
    using Make = std::function<std::unique_ptr<I_TUnPacketizer>(const s_TPacketDescription&)>;
    // Subscribing here means the receiver must exist before the peer starts to send, or it would
    // miss the announcement.
    C_TFileReceiver(quint32 resId, Make make) : m_resId(resId), m_make(std::move(make))
    {
        I_TMessageEmitter::Get()->Subscribe(this, S_TNewResourceData::kType);
        I_TMessageEmitter::Get()->Subscribe(this, S_TResourceData::kType);
    }
    // The emitter outlives this object and would otherwise go on calling a destroyed receiver.
    ~C_TFileReceiver() override { I_TMessageEmitter::Get()->Unsubscribe(this); }

    // Messages of other resource ids are ignored, because the emitter hands every subscriber all
    // messages of the subscribed types.
    void ReceiveMessage(S_TMessage* message) override
    {
        if (auto* d = dynamic_cast<S_TNewResourceData*>(message); d && d->m_resID == m_resId) {
            m_description = FromMessage(*d);
            // A repeated announcement replaces the receiver, and what the previous one had
            // collected is lost.
            m_receiver = m_make(m_description);
            ++m_announcements;
        } else if (auto* p = dynamic_cast<S_TResourceData*>(message); p && p->m_resID == m_resId) {
            ++m_packets;
            // A packet that comes before any announcement is counted and its index kept, but it
            // adds no result. m_results can therefore be shorter than m_indices.
            if (m_receiver) m_results << m_receiver->AddPacket(p);
            m_indices << p->m_packetIndex;
            // Called after AddPacket, so the callback already finds this packet in the receiver.
            if (m_onPacket) m_onPacket();
        }
    }

    quint32 m_resId;
    Make m_make;
    s_TPacketDescription m_description;
    std::unique_ptr<I_TUnPacketizer> m_receiver;
    int m_announcements = 0;
    int m_packets = 0;
    QList<bool> m_results;
    QList<quint32> m_indices;
    std::function<void()> m_onPacket;
};

class ResourceFileChannel : public C_TRoomServerFixture
{
protected:
    // Brings the client to a running table with the file channel connected, then writes the noise
    // picture that all tests send. Each step needs the one before it, so a failed assertion ends
    // the set-up.
    void SetUp() override
    {
        C_TRoomServerFixture::SetUp();
        m_oldTemp = qgetenv("TMPDIR");
        // Qt takes its temporary directory from this variable on Unix, so temporary files created
        // from here on land in a folder that is removed with the fixture.
        qputenv("TMPDIR", m_temp.path().toUtf8());
        ASSERT_TRUE(StartPeer());
        ASSERT_TRUE(m_servers->ConnectAll(false));
        ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
        // Authentication completes through messages, so the loop has to run until every connection
        // is in the table and the first description has been handled.
        ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));
        ASSERT_EQ(Connection(TChannel::kFile)->GetStatus(), TConnectionStatus::kInTable);

        // Noise in every channel, alpha too, so that the PNG cannot shrink below 200 packets.
        m_image = QImage(320, 240, QImage::Format_ARGB32);
        // The fixed seed gives the same pixels on every run, and so a repeatable packet count.
        std::mt19937 random(320240);
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x) m_image.setPixel(x, y, random());
        QBuffer buffer(&m_png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(m_image.save(&buffer, "PNG"));
        // The tests below address packets 42 and 100 by index, so the file must have clearly more
        // packets than that.
        ASSERT_GT(s_TResourcePacket::CountFor(quint32(m_png.size())), 200);
        ASSERT_NE(m_png.size() % 1400, 0);  // the last packet is short
        m_path = m_files.filePath(QStringLiteral("noise.png"));
        ASSERT_TRUE(WriteFile(m_path, m_png));
        // Drops the log lines of the set-up, so that a test sees only the lines it caused itself.
        TakeLines();
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the change must not reach later tests.
        qputenv("TMPDIR", m_oldTemp);
        C_TRoomServerFixture::TearDown();
    }

    // The peer sends the file; true once every packet of the plan has been emitted.
    bool PeerSends(C_TFileReceiver& receiver, C_TRoomServerPeer::S_TFileSend send)
    {
        // The path and id are filled in here, so callers set only the order, the seed and any
        // damage.
        send.m_path = m_path;
        send.m_resId = receiver.m_resId;
        // The returned list holds the packet indices in sending order, a repeated packet included,
        // so its size is the number of arrivals to wait for. An empty list means that the peer
        // could not send.
        const QList<int> order = m_peer.SendFile(send);
        if (order.isEmpty()) {
            ADD_FAILURE() << m_peer.ErrorText().toStdString();
            return false;
        }
        m_order = order;
        // Counts packets emitted to the receiver, not packets it accepted. A rejected packet
        // therefore does not stall the wait, and tests check m_results themselves.
        return Tick([&] { return receiver.m_packets >= order.size(); });
    }

    QTemporaryDir m_temp;
    QTemporaryDir m_files;
    QByteArray m_oldTemp;
    QImage m_image;
    QByteArray m_png;
    QString m_path;
    QList<int> m_order;
};

TEST_F(ResourceFileChannel, TheClientsPacketsReachThePeerWhole)
{
    C_TResourcePacketizer sender(kResId, 1, m_path);
    ASSERT_EQ(sender.GetState(), 0);
    I_TSequencerClient* file = m_servers->GetSequencerClient(TChannel::kFile);
    ASSERT_NE(file, nullptr);
    S_TNewResourceData announce = ToMessage(sender.GetDescription());
    // The announcement goes out on the same channel ahead of the data, so the peer knows the size
    // and digest before the first packet arrives.
    ASSERT_TRUE(file->TSendMessage(&announce));
    s_TResourcePacket packet;
    int sent = 0;
    while (sender.GetNextPacket(packet)) {
        S_TResourceData message = Message(packet, kResId);
        ASSERT_TRUE(file->TSendMessage(&message));
        ++sent;
    }
    ASSERT_EQ(sent, sender.GetPacketCount());
    // Sending only queues data for the peer, so the test polls the peer's count before it asks for
    // the full report.
    ASSERT_TRUE(Tick([&] { return m_peer.FileReport(kResId).m_packets >= sent; }));
    // This report also names the original file, which gives the peer something to compare the
    // received bytes with.
    const C_TRoomServerPeer::S_TFileReport report = m_peer.FileReport(kResId, m_path);
    ASSERT_TRUE(report.m_ok);
    // Packets received, distinct indices and expected packets must all equal the number sent. A
    // lost packet together with a repeated one would keep the first number right but not the
    // second.
    EXPECT_EQ(report.m_packets, sent);
    EXPECT_EQ(report.m_indices, sent);
    EXPECT_EQ(report.m_expectedPackets, sent);
    EXPECT_TRUE(report.m_missing.isEmpty());
    EXPECT_TRUE(report.m_repeated.isEmpty());
    EXPECT_TRUE(report.m_outside.isEmpty());
    EXPECT_TRUE(report.m_equal);
    EXPECT_EQ(report.m_size, m_png.size());
    const QString md5 = QString::fromLatin1(sender.GetDescription().m_md5.toHex());
    EXPECT_EQ(report.m_md5, md5);
    EXPECT_EQ(report.m_announcements, 1);
    EXPECT_EQ(report.m_announcedMd5, md5);
    EXPECT_EQ(report.m_announcedSize, m_png.size());
    EXPECT_EQ(report.m_announcedType, 1);
}

TEST_F(ResourceFileChannel, ThePeersShuffledPacketsRebuildThePictureInEitherReceiver)
{
    for (bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "in a temporary file");
        // Each round uses its own id, so both transfers run over one connection without mixing.
        C_TFileReceiver receiver(kResId + (inMemory ? 1 : 0), [&](const s_TPacketDescription& d) {
            return std::make_unique<C_TResourceUnPacketizer>(d, inMemory);
        });
        C_TRoomServerPeer::S_TFileSend send;
        send.m_order = QStringLiteral("shuffled");
        send.m_seed = 17;
        ASSERT_TRUE(PeerSends(receiver, send));
        EXPECT_EQ(receiver.m_announcements, 1);
        ASSERT_NE(receiver.m_receiver, nullptr);
        // The factory above makes only this type, so the static cast holds.
        auto* unpacketizer = static_cast<C_TResourceUnPacketizer*>(receiver.m_receiver.get());
        EXPECT_EQ(unpacketizer->IsInMemory(), inMemory);
        EXPECT_EQ(unpacketizer->GetState(), 0);
        EXPECT_FALSE(receiver.m_results.contains(false));
        // Guards the test itself: if the peer had sent the packets in ascending order, a correct
        // result would say nothing about reordering.
        EXPECT_NE(m_order, [&] {
            QList<int> sorted = m_order;
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }());
        EXPECT_EQ(receiver.m_description.m_dataSize, quint32(m_png.size()));
        EXPECT_EQ(receiver.m_description.m_md5, Md5(m_png));
        EXPECT_TRUE(unpacketizer->IsValid());
        const QByteArray data = unpacketizer->GetData();
        EXPECT_EQ(data, m_png);
        EXPECT_EQ(unpacketizer->GetProgressBytes(), m_png.size());
        // QImage compares the format as well as the pixels, so the decoded picture is first
        // brought to the format of the original.
        QImage decoded = QImage::fromData(data, "PNG").convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(decoded, m_image);
        // The full data makes a picture resource of the same size.
        auto* manager = dynamic_cast<C_TResourceManager*>(m_main->GetResourceManager());
        ASSERT_NE(manager, nullptr);
        auto picture = std::make_unique<C_TResourceImage>(manager, I_TResource::TLocal);
        picture->SetID(receiver.m_resId);
        picture->LoadFromData(data, true);
        ASSERT_NE(picture->GetTexture(), nullptr);
        EXPECT_FALSE(picture->IsPreview());
        EXPECT_EQ(picture->GetWidth(), 320);
        EXPECT_EQ(picture->GetHeight(), 240);
    }
    // Neither receiver may have logged an error in the whole run.
    EXPECT_TRUE(TakeLines("ERROR").isEmpty());
}

TEST_F(ResourceFileChannel, ARepeatedPacketIsWarnedOnceAndAFlippedBitFailsTheDigest)
{
    {
        C_TFileReceiver receiver(kResId, [](const s_TPacketDescription& d) {
            return std::make_unique<C_TResourceUnPacketizer>(d, false);
        });
        C_TRoomServerPeer::S_TFileSend send;
        send.m_order = QStringLiteral("shuffled");
        send.m_seed = 5;
        // Packet 42 is sent twice, so one more packet arrives than the file has.
        send.m_repeat = 42;
        ASSERT_TRUE(PeerSends(receiver, send));
        EXPECT_EQ(receiver.m_packets, s_TResourcePacket::CountFor(quint32(m_png.size())) + 1);
        EXPECT_EQ(TakeLines("WARNING C_TResourceUnPacketizer"),
                  QStringList{"WARNING C_TResourceUnPacketizer::AddPacket > packet 42 was not missing"});
        // The repeated packet must change neither the data nor the progress, which would exceed
        // the file size if its bytes were counted twice.
        EXPECT_TRUE(receiver.m_receiver->IsValid());
        EXPECT_EQ(receiver.m_receiver->GetData(), m_png);
        EXPECT_EQ(receiver.m_receiver->GetProgressBytes(), m_png.size());
    }
    {
        C_TFileReceiver receiver(kResId + 1, [](const s_TPacketDescription& d) {
            return std::make_unique<C_TResourceUnPacketizer>(d, true);
        });
        C_TRoomServerPeer::S_TFileSend send;
        send.m_order = QStringLiteral("reversed");
        send.m_flipIndex = 100;
        // Bit 333 lies in byte 41 of packet 100, inside its data. The packet keeps its index and
        // length, so only the digest over the whole data can reveal the change.
        send.m_flipBit = 333;
        ASSERT_TRUE(PeerSends(receiver, send));
        EXPECT_FALSE(receiver.m_results.contains(false));  // each packet looked right
        // Clears the log first, so the lines taken next come from the validity check alone.
        TakeLines();
        EXPECT_FALSE(receiver.m_receiver->IsValid());
        EXPECT_EQ(TakeLines("ERROR"), QStringList{"ERROR C_TResourceUnPacketizer() invalid md5 - data corrupted"});
        // The failed check also moves the receiver to state 3.
        EXPECT_EQ(receiver.m_receiver->GetState(), 3);
        quint32 first = 0, count = 0;
        // Every packet did arrive, so there is no missing range to report even though the data is
        // wrong.
        EXPECT_FALSE(receiver.m_receiver->GetMissing(first, count));
    }
}

TEST_F(ResourceFileChannel, ADispatcherHandsTwoUsersEveryPacketInOrder)
{
    // Declared before the receiver, whose callback refers to it, so it is destroyed after the
    // receiver.
    QMap<quint32, QList<s_TResourcePacket>> handed;
    C_TFileReceiver receiver(kResId, [](const s_TPacketDescription& d) {
        return std::make_unique<C_TResourcePacketDispatcher>(d);
    });
    // After every arrival each user takes what it can.
    receiver.m_onPacket = [&] {
        auto* dispatcher = static_cast<C_TResourcePacketDispatcher*>(receiver.m_receiver.get());
        // Without an announcement there is no dispatcher yet, and the callback still runs for each
        // packet.
        if (!dispatcher) return;
        s_TResourcePacket packet;
        // Each user is drained until its next packet in index order has not arrived. If packets
        // come as 2, 0, 1, nothing is handed out after 2, packet 0 after 0, and packets 1 and 2
        // after 1.
        for (quint32 user : {7u, 8u})
            while (dispatcher->GetNextPacketFor(packet, user)) handed[user] << packet;
    };
    C_TRoomServerPeer::S_TFileSend send;
    send.m_order = QStringLiteral("shuffled");
    send.m_seed = 99;
    ASSERT_TRUE(PeerSends(receiver, send));
    auto* dispatcher = static_cast<C_TResourcePacketDispatcher*>(receiver.m_receiver.get());
    ASSERT_NE(dispatcher, nullptr);
    const int count = dispatcher->GetPacketCount();
    for (quint32 user : {7u, 8u}) {
        SCOPED_TRACE(user);
        // Each user must get the full set: taking a packet for one user does not use it up for the
        // other.
        ASSERT_EQ(handed[user].size(), count);
        QByteArray joined;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(handed[user][i].m_index, quint32(i));
            joined += handed[user][i].m_data;
        }
        EXPECT_EQ(joined, m_png);
        EXPECT_TRUE(dispatcher->IsCompleteFor(user));
    }
    EXPECT_TRUE(dispatcher->IsValid());
}
}  // namespace file_channel_test
