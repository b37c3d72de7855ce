// Channel-4 bodies of every type the image provider takes, made valid for a small table in
// every transfer state and then mutated (bit flips, cuts, duplicated and swapped slices, fields
// from the boundary lists), fed to ReceiveMessage. Seeded and bounded in count; the sanitizer
// twin runs the same file. Nothing crashes, and the owner's own data is never lost.
#include "c_tresourcemanagerprobe.h"
#include "c_tresourcemanagerworld.h"
#include "s_taskresourcedata.h"
#include "s_tasktexture.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_treceivetexture.h"
#include "tprotocolfields.h"
#include "tresourcetransfers.h"

#include <gtest/gtest.h>

#include <random>

// Sets up this user (kMe) and a second one (kOther) whose pictures live at ids from kTheirs up.
// The test fills the provider's table through Arrive and whole messages, then loops: Body turns a
// seed message into bytes, Mutate damages them, and a fresh message of the same type reads them
// back and goes to ReceiveMessage. State carries over from round to round, so a failure can depend
// on the messages fed before it.
class ImageProviderFuzz : public C_TResourceManagerWorld
{
protected:
    static constexpr quint64 kMe = 5;
    static constexpr quint64 kOther = 0x99;
    static constexpr quint32 kTheirs = C_TSynchCommonManager::kItemUserDefined * 2 + 7;

    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        Join(kMe, 0);
        const QString cache = File(QStringLiteral("cache/"));
        ASSERT_TRUE(QDir().mkpath(cache));
        Images()->SetDownloadFolder(cache);
    }
    // Adds a picture record owned by kOther, as if it came from that user. It brings no picture
    // data, so previews, announcements and packets must follow separately. A failed ASSERT ends
    // only this helper, not the test that called it.
    void Arrive(quint32 id)
    {
        C_TResourceImage sent(m_resources, I_TResource::TLocal);
        sent.SetID(id);
        sent.SetPath(QStringLiteral("/their/p.png"));
        sent.SetOwner(kOther);
        sent.SetRect(0, 0, 32, 32);
        ASSERT_TRUE(m_resources->AddItem(sent.ToSynchItem(kOther)));
    }
    // The body bytes of a message, as ChildToByte writes them.
    static QByteArray Body(const S_TMessage& message)
    {
        // The return value of ChildToByte marks the end of what was written. The body is cut from
        // the header's end to that mark, so spare zeros at the end of the frame stay out. An end
        // inside the header gives an empty body, which Mutate accepts.
        QByteArray frame(int(message.GetSize()) + 2, '\0');
        const int end = message.ChildToByte(frame);
        if (end < int(S_TMessage::kHeaderSize)) return QByteArray();
        return frame.mid(int(S_TMessage::kHeaderSize), end - int(S_TMessage::kHeaderSize));
    }
    // Works on its own copy and applies one to three mutations in a row. The engine's numbers are
    // fixed by the standard, but those of uniform_int_distribution are not, so another standard
    // library can give another sequence from the same seed.
    static QByteArray Mutate(QByteArray body, std::mt19937& random)
    {
        std::uniform_int_distribution<int> pick(0, 5);
        const int rounds = 1 + int(random() % 3);
        for (int r = 0; r < rounds; ++r) {
            // Read again in each round, because a cut, an insertion or an append may have changed
            // the length. An old value could put the next index past the end.
            const int size = body.size();
            switch (pick(random)) {
            case 0:  // bit flips
                if (size) {
                    const int at = int(random() % size);
                    body[at] = char(body.at(at) ^ char(1 << (random() % 8)));
                }
                break;
            case 1:  // a cut
                // The new length is 0 to size - 1, so a body that isn't empty loses at least one
                // byte. The test for 0 avoids a modulo by zero.
                body.truncate(size ? int(random() % size) : 0);
                break;
            case 2:  // a slice duplicated
                if (size) {
                    const int at = int(random() % size);
                    // Up to 15 bytes are copied in front of themselves. mid() stops at the end of
                    // the body, so a slice near the end is just shorter.
                    body.insert(at, body.mid(at, int(random() % 16)));
                }
                break;
            case 3:  // two slices swapped
                if (size > 8) {
                    const int a = int(random() % (size / 2));
                    // a falls in the first half and b in the second, with n cut to fit behind b.
                    // For size 10, a = 4 and b = 8 give n = 2. Neighbouring slices may overlap,
                    // which only garbles more; the length stays the same.
                    const int b = size / 2 + int(random() % (size / 2));
                    const int n = qMin(4, size - b);
                    // Must be copied before the first replace, which overwrites these bytes.
                    const QByteArray first = body.mid(a, n);
                    body.replace(a, n, body.mid(b, n));
                    body.replace(b, n, first);
                }
                break;
            case 4:  // a boundary value over four bytes
                if (size >= 4) {
                    static const quint32 values[] = {0, 1, 1399, 1400, 10485759, 10485760, 0x7FFFFFFF, 0xFFFFFFFF};
                    const quint32 v = values[random() % 8];
                    // The highest start is size - 4, so all four bytes fit; a body of four bytes
                    // leaves only 0.
                    const int at = int(random() % (size - 3));
                    // Lowest byte first: 1400 is 0x578 and is written as 78 05 00 00.
                    for (int i = 0; i < 4; ++i) body[at + i] = char((v >> (8 * i)) & 0xFF);
                }
                break;
            default:  // garbage appended
                body.append(QByteArray(int(random() % 32), char(random())));
                break;
            }
        }
        return body;
    }
};

TEST_F(ImageProviderFuzz, MutatedBodiesCrashNothingAndLeaveTheOwnersData)
{
    // The table: one picture of this user, three of another user (complete, half received, only
    // previewed) and one announced without a resource.
    const quint32 mine = m_resources->CreateResource(1, 4, Png(QStringLiteral("mine.png"), 48, 48), QString(), true, false, 1, 0);
    // Zero would mean that no picture was made, and the closing checks on the owner's data would
    // have nothing to look at.
    ASSERT_NE(mine, 0u);
    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Noise(48, 48), "PNG");
    const QByteArray jpg = ResourceTestFiles::Encode(ResourceTestFiles::Filled(12, 12, Qt::red), "JPG");
    for (quint32 i = 0; i < 3; ++i) {
        Arrive(kTheirs + i);
        Images()->ReceiveMessage(ResourceTransfers::Preview(kTheirs + i, jpg).get());
    }
    // The three pictures part ways here: the first gets all its data, the second an announcement
    // and one packet, the third stays at its preview. The id kTheirs + 9 is announced without a
    // call to Arrive.
    ResourceTransfers::Deliver(*Images(), kTheirs, data);
    Images()->ReceiveMessage(ResourceTransfers::Announce(kTheirs + 1, data).get());
    const auto packets = ResourceTransfers::Packets(kTheirs + 1, data);
    Images()->ReceiveMessage(packets.first().get());
    Images()->ReceiveMessage(ResourceTransfers::Announce(kTheirs + 9, data).get());

    // Valid bodies of each type.
    QList<std::shared_ptr<S_TMessage>> seeds;
    // Seven messages for each of five ids give 35 seeds, so each type meets each transfer state
    // before mutation even changes an id.
    for (quint32 id : {mine, kTheirs, kTheirs + 1, kTheirs + 2, kTheirs + 9}) {
        seeds << std::shared_ptr<S_TMessage>(ResourceTransfers::Preview(id, jpg).release());
        seeds << std::shared_ptr<S_TMessage>(ResourceTransfers::Announce(id, data).release());
        auto ask = std::make_shared<S_TAskTexture>();
        ask->m_resID = id;
        ask->m_fullRes = id == mine;
        seeds << ask;
        auto received = std::make_shared<S_TReceiveTexture>();
        received->m_resID = id;
        seeds << received;
        auto file = std::make_shared<S_TAskResourceData>();
        file->m_resID = id;
        seeds << file;
        auto remove = std::make_shared<S_TDeleteResourceData>();
        remove->m_resID = id;
        seeds << remove;
        auto part = std::make_shared<S_TAskUploadResourceData>();
        part->m_resID = id;
        part->m_nbPacket = 2;
        seeds << part;
    }
    for (const auto& packet : packets) seeds << packet;
    // Data packets aimed at the picture this user owns. If one of them made a receiver take its
    // place, the check on GetKind at the end would fail.
    for (const auto& packet : ResourceTransfers::Packets(mine, data)) seeds << packet;

    std::mt19937 random(20261228);
    constexpr int kRounds = 3000;
    int fed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const S_TMessage& seed = *seeds[int(random() % seeds.size())];
        const QByteArray body = Mutate(Body(seed), random);
        std::unique_ptr<S_TMessage> message(S_TMessage::CreateMessage(seed.GetType()));
        ASSERT_NE(message, nullptr);
        // ChildFromByte starts reading at the offset kHeaderSize, so zeros stand in for the header
        // and only the body is under test.
        const QByteArray frame = QByteArray(int(S_TMessage::kHeaderSize), '\0') + body;
        // A body that can't be read never reaches the provider and isn't counted. It also skips
        // the upkeep below for that round.
        if (message->ChildFromByte(frame, int(S_TMessage::kHeaderSize)) == kFieldFailed) continue;
        Images()->ReceiveMessage(message.get());
        ++fed;
        // Receivers a mutated announcement made for ids outside the table go again, so that
        // memory stays bounded.
        if (round % 20 == 0)
            for (quint32 id : C_TResourceImageProviderProbe::EntryIds(*Images()))
                if (id != mine && (id < kTheirs || id > kTheirs + 9)) Images()->RemoveImageData(id);
        // Empties the log and the sent messages so they don't pile up over 3000 rounds, and lets
        // Update run on whatever state the mutated messages left.
        if (round % 100 == 0) {
            Log();
            ClearSent();
            Images()->Update();
        }
        // Only the tables' own packetizers are listed for upload.
        for (C_TResourcePacketizer* upload : C_TResourceImageProviderProbe::Uploads(*Images()))
            ASSERT_EQ(C_TResourceImageProviderProbe::Entry(*Images(), upload->GetDescription().m_resID), upload);
    }
    // More than 750 of the 3000 bodies must have been read. Without this the test could pass while
    // nearly all of them were turned away before ReceiveMessage.
    EXPECT_GT(fed, kRounds / 4) << "most mutations still read as a body";
    Log();
    ASSERT_NE(C_TResourceImageProviderProbe::Entry(*Images(), mine), nullptr);
    EXPECT_EQ(C_TResourceImageProviderProbe::Entry(*Images(), mine)->GetKind(), I_TPacketizer::kPacketizer);
    EXPECT_TRUE(Images()->CanGiveResource(Image(mine), true)) << "the owner still serves its picture";
}
