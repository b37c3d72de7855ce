// The image provider at a receiver and at an owner: messages of channel 4 fed to it as the
// room server delivers them, what it sends back, its cache folder, the registration of local
// pictures and the memory check.
#include "c_tcalltracerecorder.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourceunpacketizer.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "i_tmessageemitter.h"
#include "s_tasktexture.h"
#include "s_treceivetexture.h"
#include "tloglevellines.h"
#include "tresourcetransfers.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>


// Feeds message objects straight into the image provider of a running resource manager and checks
// what it sends back, logs, writes to the cache folder and keeps in memory. The fixture joins a
// room as kMe and offers three starting points: Arrive for another user's picture, Share for a
// published one of this user, and Named for a local one without a file. Feed then plays the room
// server, and Entry shows which packetizer the provider holds for an id. Log() returns the lines
// recorded since its last call and ClearSent() empties the list of sent messages, so both are
// called before a step whose output is compared exactly.
class ImageProvider : public C_TResourceManagerWorld
{
protected:
    // The user id SetUp joins with. A picture counts as this client's own when its owner is this
    // id, which decides whether the provider may announce and upload it.
    static constexpr quint64 kMe = 5;
    // The default owner of pictures made by Arrive. It has to differ from kMe, or the tests of the
    // receiving side would run into the owner checks.
    static constexpr quint64 kOther = 0x99;
    // A shared id of slot 1's block: another user's picture.
    static constexpr quint32 kTheirs = C_TSynchCommonManager::kItemUserDefined * 2 + 7;

    // Encoded bytes for a preview message. Different sizes or colours give different bytes, which
    // lets a test tell one preview from another.
    static QByteArray Jpg(int width, int height, const QColor& colour = Qt::red)
    {
        return ResourceTestFiles::Encode(ResourceTestFiles::Filled(width, height, colour), "JPG");
    }
    // InitSystemResources makes a new image provider, so the download folder has to be set after
    // it. If an ASSERT fails here, googletest skips the test body.
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        Join(kMe, 0);
        // The trailing slash is needed: file names are appended to this string directly, here and
        // in the paths the tests expect.
        m_cache = File(QStringLiteral("cache/"));
        ASSERT_TRUE(QDir().mkpath(m_cache));
        Images()->SetDownloadFolder(m_cache);
        // Drops the start-up lines, so that a test can compare its first Log() with an exact list.
        Log();
        ClearSent();
    }
    // Another user's picture arrives from the room (it asks for its preview).
    C_TResourceImage* Arrive(quint32 id, quint64 owner = kOther, int width = 64, int height = 64)
    {
        // A throwaway object standing for the sender's copy. ToSynchItem turns it into an item,
        // AddItem makes the manager's own picture from that, and the pointer returned is the
        // manager's, not this local.
        C_TResourceImage sent(m_resources, I_TResource::TLocal);
        sent.SetID(id);
        // A path that does not exist on this machine. Tests rely on it being replaced by the cache
        // path once the data is complete.
        sent.SetPath(QStringLiteral("/on/their/machine/photo.png"));
        sent.SetOwner(owner);
        sent.SetRect(0, 0, width, height);
        EXPECT_TRUE(m_resources->AddItem(sent.ToSynchItem(owner)));
        return Image(id);
    }
    // This user's shared picture of a PNG file: registered and published.
    quint32 Share(const QString& name, int width = 64, int height = 48)
    {
        // Tests compare the returned id with 0 before using it. Registration also puts a copy of
        // the file in the cache folder and makes that copy the picture's path.
        return m_resources->CreateResource(1, 4, Png(name, width, height, Qt::blue), QString(), true, false, 1, 0);
    }
    // A named local picture without a file, as registration finds one.
    quint32 Named(const QString& name)
    {
        // The empty path leaves the resource without preview and data, so that the tests can call
        // the provider's registration methods on its id themselves.
        return m_resources->CreateResource(1, 4, QString(), name, true, false, 1, 0);
    }
    // The message stays the caller's: tests pass the address of a local and change its fields
    // between two calls.
    void Feed(S_TMessage* message) { Images()->ReceiveMessage(message); }
    // Overload for the messages built by the transfer helpers. It lends out the pointer, so the
    // same packet can be fed a second time.
    template <class T>
    void Feed(const std::unique_ptr<T>& message)
    {
        Images()->ReceiveMessage(message.get());
    }
    // Null when the provider holds no data for the id. The kind tells the two roles apart:
    // kUnPacketizer is still collecting packets, kPacketizer has complete data. The pointer goes
    // stale when the entry is replaced or removed.
    I_TPacketizer* Entry(quint32 id) { return C_TResourceImageProviderProbe::Entry(*Images(), id); }
    // The name under which complete data is stored: the id in base 36, '#', then the MD5 of the
    // bytes in hex. A changed picture therefore gets another name under the same id prefix.
    QString CacheName(quint32 id, const QByteArray& data) const
    {
        return m_cache + QString::number(id, 36) + QLatin1Char('#') + QString::fromLatin1(ResourceTransfers::Md5(data).toHex());
    }
    // Gives an empty array for a file that cannot be opened, so a comparison with real data fails
    // for a missing file instead of stopping the test.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A large picture of one colour that is quick to write and to read.
    QString FlatPng(const QString& name, int width, int height)
    {
        // One byte a pixel instead of four: 10000 x 5000 takes about 50 MB here rather than 200
        // MB.
        QImage picture(width, height, QImage::Format_Indexed8);
        // The colour table needs an entry before index 0 can be given a colour; the fill then
        // points each pixel at that entry.
        picture.setColorCount(1);
        picture.setColor(0, qRgb(0, 100, 0));
        picture.fill(0);
        const QString path = File(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    // The room removes a picture (its form and its resource).
    void Leave(quint32 id)
    {
        // A failing ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(m_resources->RemoveItem(id));
        m_resources->ProcessPendingItems(true);
    }

    // Ends with a slash. It is set in SetUp and read by CacheName, so a test that gives the
    // provider another folder has to build the expected path itself.
    QString m_cache;
};

TEST_F(ImageProvider, ConstructionClearsHighMemoryAndEveryTypeArrivesThroughTheEmitter)
{
    // Switched on before the provider is made again, so that the check after InitSystemResources
    // shows the constructor clearing it.
    m_main->SetHighMemoryMode(true);
    ASSERT_TRUE(m_resources->InitSystemResources());
    EXPECT_FALSE(m_main->IsHighMemoryMode());
    Images()->SetDownloadFolder(m_cache);
    // A preview and a request reach the new provider (the old one is gone from the emitter).
    I_TMessageEmitter* emitter = I_TMessageEmitter::Get();
    ASSERT_NE(emitter, nullptr);
    // Emit delivers before it returns: the temporary message dies at the end of this statement,
    // and the next line already finds the preview.
    emitter->Emit(ResourceTransfers::Preview(kTheirs, Jpg(4, 4)).get());
    EXPECT_TRUE(Images()->HasResource(kTheirs));
    // The system resources, fonts among them, add nothing to the provider's count.
    EXPECT_EQ(Images()->GetResourceCount(), 1);
    const quint32 id = Share(QStringLiteral("mine.png"));
    // Sharing sends messages of its own. They are dropped so that the single TEXTURE_BUFFER
    // counted below is the answer to the request.
    ClearSent();
    S_TAskTexture ask;
    ask.m_resID = id;
    emitter->Emit(&ask);
    EXPECT_EQ(Sent(TChannel::kFile, S_TTextureBuffer::kType).size(), 1);
    emitter->Emit(ResourceTransfers::Announce(kTheirs, QByteArray(20, 'x')).get());
    ASSERT_NE(Entry(kTheirs), nullptr);
    EXPECT_EQ(Entry(kTheirs)->GetKind(), I_TPacketizer::kUnPacketizer);
}

TEST_F(ImageProvider, GiveResourceAnswersWhatThisClientHolds)
{
    const quint32 font = m_resources->GetResourceByName(QStringLiteral("Serif_6"))->GetID();
    ASSERT_EQ(m_resources->GetMappedResource(font)->GetType(), I_TResource::TText);
    // Three foreign pictures are brought into three states: the first has nothing, the second a
    // preview, the third a preview and completely received data.
    Arrive(kTheirs);
    Arrive(kTheirs + 1);
    Arrive(kTheirs + 2);
    Feed(ResourceTransfers::Preview(kTheirs + 1, Jpg(16, 16)));
    Feed(ResourceTransfers::Preview(kTheirs + 2, Jpg(16, 16)));
    ResourceTransfers::Deliver(*Images(), kTheirs + 2, Jpg(64, 64));
    Log();
    ClearSent();
    struct Case
    {
        const char* name;
        quint32 id;
        bool full;
        bool result;
        // The whole log output expected of the call: a second line, or none, fails the case as
        // well.
        QString line;
        int previewsSent;
    };
    // A true result does not mean that something was sent. "Received data only" returns true and
    // sends nothing, because this client is not the owner. The two preview cases send the preview
    // and still log an error, since the full data cannot be offered with it.
    const Case cases[] = {
        {"a font", font, false, false,
         QStringLiteral("ERROR C_TResourceImageProvider::GiveResource() no resource id %1 (null or not bitmap)").arg(font), 0},
        {"no preview", kTheirs, false, false,
         QStringLiteral("ERROR C_TResourceImageProvider::GiveResource() Don't have resource id %1").arg(kTheirs), 0},
        {"received data only", kTheirs + 2, true, true,
         QStringLiteral("ERROR C_TResourceImageProvider::GiveResource() Don't own resource id %1").arg(kTheirs + 2), 0},
        {"preview without data", kTheirs + 1, false, true,
         QStringLiteral("ERROR C_TResourceImageProvider::GiveResource() Don't have hd resource id %1").arg(kTheirs + 1), 1},
        {"preview with received data", kTheirs + 2, false, true,
         QStringLiteral("ERROR C_TResourceImageProvider::GiveResource() Don't own hd resource id %1").arg(kTheirs + 2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSent();
        EXPECT_EQ(Images()->GiveResource(c.id, c.full), c.result);
        EXPECT_EQ(Log(), QStringList{c.line});
        EXPECT_EQ(Sent(TChannel::kFile, S_TTextureBuffer::kType).size(), c.previewsSent);
        EXPECT_TRUE(Sent(TChannel::kFile, S_TNewResourceData::kType).isEmpty()) << "only an owner announces data";
        // Holding the received data is not enough to queue an upload; that is left to the owner.
        EXPECT_TRUE(C_TResourceImageProviderProbe::Uploads(*Images()).isEmpty());
    }
    // The preview sent is the one held, flag 0.
    ClearSent();
    Images()->GiveResource(kTheirs + 1, false);
    // value(0) gives a null pointer for an empty list, where first() would not be allowed, so the
    // ASSERT below can report the failure.
    auto* sent = static_cast<S_TTextureBuffer*>(Sent(TChannel::kFile, S_TTextureBuffer::kType).value(0));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_buff, Images()->GetPreview(kTheirs + 1));
    EXPECT_FALSE(sent->m_fullRes);
}

TEST_F(ImageProvider, TheOwnerAnswersAskTextureAndReceiveTexture)
{
    const quint32 id = Share(QStringLiteral("mine.png"));
    ASSERT_NE(id, 0u);
    // A second upload is needed to see the order of the queue further down.
    const quint32 other = Share(QStringLiteral("other.png"));
    ClearSent();
    // The preview: the announcement of the full data, then TEXTURE_BUFFER.
    S_TAskTexture ask;
    ask.m_resID = id;
    Feed(&ask);
    ASSERT_EQ(Sent(TChannel::kFile, S_TNewResourceData::kType).size(), 1);
    auto* announce = static_cast<S_TNewResourceData*>(Sent(TChannel::kFile, S_TNewResourceData::kType).first());
    EXPECT_EQ(announce->m_resID, id);
    // Type 0 is the one a receiver acts on; the announcement test shows types 2 and 255 being
    // passed over.
    EXPECT_EQ(announce->m_type, 0);
    // The digest is that of the file as it lies on disk, so a small PNG is offered byte for byte
    // and not encoded anew.
    EXPECT_EQ(announce->m_md5, ResourceTransfers::Md5(Read(File(QStringLiteral("mine.png")))));
    EXPECT_EQ(Sent(TChannel::kFile, S_TTextureBuffer::kType).size(), 1);

    // The full data: the packetizer goes to the front, once per request.
    ask.m_fullRes = true;
    // The queue grows at its front: the request for other gives [other], the first for id gives
    // [id, other], and the second gives [id, id, other]. A repeated request is not merged with the
    // earlier one.
    ask.m_resID = other;
    Feed(&ask);
    ask.m_resID = id;
    Feed(&ask);
    Feed(&ask);
    const QList<C_TResourcePacketizer*> uploads = C_TResourceImageProviderProbe::Uploads(*Images());
    ASSERT_EQ(uploads.size(), 3);
    EXPECT_EQ(uploads[0], Entry(id));
    EXPECT_EQ(uploads[1], Entry(id));
    EXPECT_EQ(uploads[2], Entry(other));

    // A font, a sub-picture's unknown id and nothing at all: ignored without a line.
    Log();
    ClearSent();
    // m_fullRes is still true from the step above, so the ids that follow are refused for full
    // data.
    ask.m_resID = m_resources->GetResourceByName(QStringLiteral("Serif_6"))->GetID();
    Feed(&ask);
    ask.m_resID = 999999999;
    Feed(&ask);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(Sent(TChannel::kFile, S_TTextureBuffer::kType).isEmpty());

    // RECEIVE_TEXTURE ends the in-use mark of the published picture.
    ASSERT_TRUE(Image(id)->IsInUse());
    S_TReceiveTexture received;
    received.m_resID = id;
    Feed(&received);
    // The release can be taken once: the first call returns true and clears it, the second finds
    // nothing.
    EXPECT_TRUE(Image(id)->TakeRelease());
    EXPECT_FALSE(Image(id)->TakeRelease());
    // An unknown id has to be passed over; the check here is that the call returns.
    received.m_resID = 999999999;
    Feed(&received);
}

TEST_F(ImageProvider, InHighMemoryModeTheOwnersFullTextureCountsAsItsData)
{
    const quint32 id = Share(QStringLiteral("mine.png"));
    C_TResourceImage* theirs = Arrive(kTheirs);
    Feed(ResourceTransfers::Preview(kTheirs, Jpg(4, 4)));
    // Gives the foreign picture a full texture too, so that ownership is what separates it from
    // the shared one in the checks below.
    theirs->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Filled(16, 16, Qt::red), "PNG"), true);
    // Drops the data entry but not the texture. That is the state in which the high-memory rule
    // matters: with no data object, the loaded texture has to stand in for it.
    Images()->RemoveImageData(id);
    ASSERT_NE(Image(id)->GetTexture(), nullptr);
    EXPECT_FALSE(Images()->CanGiveResource(Image(id), true)) << "no data object";
    m_main->SetHighMemoryMode(true);
    EXPECT_TRUE(Images()->CanGiveResource(Image(id), true));
    EXPECT_FALSE(Images()->CanGiveResource(theirs, true)) << "only the owner's picture";
    // A null picture is refused even in high-memory mode, for the full data and for the preview
    // alike.
    EXPECT_FALSE(Images()->CanGiveResource(nullptr, true));
    EXPECT_FALSE(Images()->CanGiveResource(nullptr, false));
}

TEST_F(ImageProvider, PreviewsArriveAsTextureBuffers)
{
    C_TResourceImage* picture = Arrive(kTheirs, kOther, 640, 480);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(m_resources->GetResource(kTheirs), Image(2)) << "placeholder 2 until the preview";
    Log();
    // The last argument sets the full-resolution flag. Such a message is refused as a whole: its
    // bytes are not kept as a preview either.
    Feed(ResourceTransfers::Preview(kTheirs, Jpg(160, 120), true));
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceImageProvider::Ret_TextureBuffer() Full res texture not managed anymore - must transfert by packet"});
    EXPECT_FALSE(Images()->HasResource(kTheirs));
    Feed(ResourceTransfers::Preview(kTheirs, Jpg(160, 120)));
    // With a preview held, the lookup stops returning the placeholder and gives the picture
    // itself.
    EXPECT_EQ(m_resources->GetResource(kTheirs), picture);
    EXPECT_TRUE(picture->IsPreview());
    // The size stays the one the sender declared, 640 x 480, although the texture shown is 160 x
    // 120. Layout therefore does not jump when the full data replaces the preview.
    EXPECT_EQ(picture->GetWidth(), 640);
    EXPECT_EQ(picture->GetHeight(), 480);
    // An id without a resource keeps its preview; garbage bytes crash nothing.
    Feed(ResourceTransfers::Preview(kTheirs + 40, QByteArray("not a picture")));
    EXPECT_TRUE(Images()->HasResource(kTheirs + 40));
    Arrive(kTheirs + 41);
    // Bytes that no decoder accepts, then an empty buffer. The provider keeps an entry for the id
    // all the same.
    Feed(ResourceTransfers::Preview(kTheirs + 41, QByteArray(5000, '\xff')));
    Feed(ResourceTransfers::Preview(kTheirs + 41, QByteArray()));
    EXPECT_TRUE(Images()->HasResource(kTheirs + 41));
}

TEST_F(ImageProvider, AnnouncementsMakeReceiversOrFindTheCache)
{
    C_TMain* main = m_main;
    struct Case
    {
        const char* name;
        quint32 size;
        bool highMemory;
        bool inMemory;
    };
    // The limit is 10 x 1024 x 1024 = 10485760 bytes and is itself outside: 10485759 is collected
    // in memory, 10485760 is not. High-memory mode keeps even 1000 bytes out of memory. The last
    // row is the largest value the 32-bit size field can hold.
    const Case cases[] = {
        {"below 10 MiB", 10485759, false, true},
        {"10 MiB", 10485760, false, false},
        {"small, in high-memory mode", 1000, true, false},
        {"the largest size", 0xFFFFFFFFu, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->SetHighMemoryMode(c.highMemory);
        S_TNewResourceData announce;
        announce.m_resID = kTheirs;
        announce.m_dataSize = c.size;
        // No cache file carries this digest, so the announcement has to end in a receiver.
        announce.m_md5 = QByteArray(16, '\x01');
        Feed(&announce);
        ASSERT_NE(Entry(kTheirs), nullptr);
        EXPECT_EQ(Entry(kTheirs)->GetKind(), I_TPacketizer::kUnPacketizer);
        EXPECT_EQ(Entry(kTheirs)->IsInMemory(), c.inMemory);
        EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty()) << "nothing is asked";
        // Without this the next case would meet an existing entry and take the replacing path
        // tested below.
        Images()->RemoveImageData(kTheirs);
    }
    main->SetHighMemoryMode(false);
    Log();
    // A second one replaces the receiver.
    Feed(ResourceTransfers::Announce(kTheirs, QByteArray(3000, 'a')));
    I_TPacketizer* first = Entry(kTheirs);
    // One packet makes the progress non-zero, so that the 0 expected after the second announcement
    // proves a new receiver.
    Feed(ResourceTransfers::Packets(kTheirs, QByteArray(3000, 'a')).first().get());
    Feed(ResourceTransfers::Announce(kTheirs, QByteArray(3000, 'a')));
    // This Log() also empties the log for the loop below, whose first case compares it exactly.
    EXPECT_TRUE(Log().contains(QStringLiteral("WARNING C_TResourceImageProvider::Ret_NewResourceData already have this texture %1").arg(kTheirs)));
    EXPECT_NE(Entry(kTheirs), nullptr);
    EXPECT_EQ(Entry(kTheirs)->GetProgressBytes(), 0) << "packets received before are lost";
    (void)first;

    // Descriptions that cannot be data, and other types: nothing is made.
    Images()->RemoveImageData(kTheirs);
    struct Bad
    {
        quint8 type;
        quint32 size;
        int md5;
        bool logged;
    };
    // An MD5 has 16 bytes, so 0, 15 and 17 are refused, as is a size of 0, each with an error
    // line. The last two rows have a valid size and digest and fail on the type alone, without a
    // line.
    for (const Bad& b : {Bad{0, 0, 16, true}, Bad{0, 10, 0, true}, Bad{0, 10, 15, true}, Bad{0, 10, 17, true},
                         Bad{2, 10, 16, false}, Bad{255, 10, 16, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << int(b.type) << " size " << b.size << " md5 " << b.md5);
        S_TNewResourceData announce;
        announce.m_resID = kTheirs;
        announce.m_type = b.type;
        announce.m_dataSize = b.size;
        announce.m_md5 = QByteArray(b.md5, 'm');
        Feed(&announce);
        EXPECT_EQ(Entry(kTheirs), nullptr);
        const QStringList expected =
            b.logged ? QStringList{QStringLiteral("ERROR C_TResourceImageProvider::Ret_NewResourceData() invalid description %1").arg(kTheirs)}
                     : QStringList();
        EXPECT_EQ(Log(), expected);
    }
}

// The owner check has to come before the rest of the handling. Otherwise the announcement could
// replace the owner's sending entry by an empty receiver, and nobody could be served the picture
// any more.
TEST_F(ImageProvider, TheOwnersOwnAnnouncementFedBackLeavesItsData)
{
    const quint32 id = Share(QStringLiteral("mine.png"));
    ASSERT_NE(id, 0u);
    I_TPacketizer* entry = Entry(id);
    ASSERT_NE(entry, nullptr);
    const QString cached = Image(id)->GetPath();
    ASSERT_TRUE(QFileInfo(cached).isFile());
    ClearSent();
    S_TAskTexture ask;
    ask.m_resID = id;
    Feed(&ask);
    ASSERT_EQ(Sent(TChannel::kFile, S_TNewResourceData::kType).size(), 1);
    Log();
    Feed(static_cast<S_TNewResourceData*>(Sent(TChannel::kFile, S_TNewResourceData::kType).first()));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceImageProvider::Ret_NewResourceData() owner of res %1 - ignored").arg(id)});
    // The same object, not just an equal one: uploads in the queue point at this entry.
    EXPECT_EQ(Entry(id), entry);
    EXPECT_TRUE(QFileInfo(cached).isFile()) << "its cache copy stays";
    EXPECT_TRUE(Images()->CanGiveResource(Image(id), true));
    // Its preview coming back, or another one, leaves the one it gives.
    const QByteArray preview = Images()->GetPreview(id);
    Feed(ResourceTransfers::Preview(id, Jpg(2, 2)));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceImageProvider::Ret_TextureBuffer() owner of res %1 - ignored").arg(id)});
    EXPECT_EQ(Images()->GetPreview(id), preview);
    // Packets for data this client sends are refused.
    Feed(ResourceTransfers::Packets(id, Read(cached)).first().get());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceImageProvider::Ret_ResourceData() already owner of res %1").arg(id)});
}

TEST_F(ImageProvider, TheCacheFolderCompletesAnAnnouncementAtOnce)
{
    // In base 36 this id is 1zx2s: 3355444 = 1 x 36^4 + 35 x 36^3 + 33 x 36^2 + 2 x 36 + 28, and
    // the digits 35, 33 and 28 are written z, x and s.
    const quint32 id = 3355444;
    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Filled(64, 32, Qt::green), "PNG");
    const QString cached = CacheName(id, data);
    ASSERT_TRUE(cached.endsWith(QStringLiteral("/1zx2s#") + QString::fromLatin1(ResourceTransfers::Md5(data).toHex())));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(cached, data));
    // The same id prefix with another digest, as an earlier version of the picture would leave
    // behind.
    const QString older = m_cache + QStringLiteral("1zx2s#00000000000000000000000000000000");
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(older, "old"));
    C_TResourceImage* picture = Arrive(id, kOther, 64, 32);
    Feed(ResourceTransfers::Preview(id, Jpg(16, 8)));
    ASSERT_TRUE(picture->IsPreview());
    Feed(ResourceTransfers::Announce(id, data));
    EXPECT_EQ(picture->GetPath(), cached);
    EXPECT_EQ(picture->GetLocation(), I_TResource::TLocal);
    EXPECT_TRUE(QFileInfo(older).isFile()) << "deleted only when the new file is missing";
    ASSERT_NE(Entry(id), nullptr);
    // A cache hit skips the receiver: the entry is at once of the kind that holds complete data,
    // without a packet having arrived.
    EXPECT_EQ(Entry(id)->GetKind(), I_TPacketizer::kPacketizer);
    EXPECT_TRUE(picture->IsPreview()) << "no texture is loaded here";
    // The picture asks for its data: loaded at once, nothing sent.
    ClearSent();
    // The data comes from the cache file behind the entry, which is why no request goes out.
    picture->RequestData();
    EXPECT_FALSE(picture->IsPreview());
    EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty());

    // Another MD5: the older files of the id go, and a receiver is made.
    const QByteArray other = ResourceTestFiles::Encode(ResourceTestFiles::Filled(64, 32, Qt::red), "PNG");
    // Red pixels instead of green give another digest. No file matches it, so the files with this
    // id's prefix are removed, the one the picture's path pointed to included.
    Feed(ResourceTransfers::Announce(id, other));
    EXPECT_FALSE(QFileInfo(older).isFile());
    EXPECT_FALSE(QFileInfo(cached).isFile());
    EXPECT_EQ(Entry(id)->GetKind(), I_TPacketizer::kUnPacketizer);
}

TEST_F(ImageProvider, AShortCacheFileIsDownloadedAgain)
{
    const quint32 id = kTheirs;
    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Noise(40, 40), "PNG");
    const QString cached = CacheName(id, data);
    // The name carries the digest of the whole data while the content lacks its last byte, so a
    // lookup by name alone would accept it.
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(cached, data.left(data.size() - 1)));
    C_TResourceImage* picture = Arrive(id);
    Feed(ResourceTransfers::Preview(id, Jpg(10, 10)));
    Log();
    Feed(ResourceTransfers::Announce(id, data));
    EXPECT_EQ(Log(), QStringList{"WARNING C_TResourceImageProvider::Ret_NewResourceData() bad cache file " + cached});
    ASSERT_NE(Entry(id), nullptr);
    EXPECT_EQ(Entry(id)->GetKind(), I_TPacketizer::kUnPacketizer);
    // A full delivery overwrites the damaged file under the same name, and the picture then takes
    // it as its path.
    for (const auto& packet : ResourceTransfers::Packets(id, data)) Feed(packet.get());
    EXPECT_EQ(Read(cached), data);
    EXPECT_EQ(picture->GetPath(), cached);
    EXPECT_FALSE(picture->IsPreview());
}

TEST_F(ImageProvider, TheLastPacketCompletesThePicture)
{
    // Noise hardly compresses, so the PNG is long. With data that fits in one packet, the loop
    // feeding all but the last would feed nothing.
    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Noise(64, 64), "PNG");
    ASSERT_GT(data.size(), 2800);
    C_TResourceImage* root = Arrive(kTheirs, kOther, 64, 64);
    // A sub-picture of it, as the room makes one.
    {
        // The block ends the life of the local sub-picture before the same name is used for the
        // manager's own object.
        C_TResourceImage sub(m_resources, root);
        sub.SetID(kTheirs + 1);
        sub.SetRect(0, 0, 8, 8);
        ASSERT_TRUE(m_resources->AddItem(sub.ToSynchItem(kOther)));
    }
    C_TResourceImage* sub = Image(kTheirs + 1);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->GetParent(), root);
    // Reported once per change, as the manager's sub-pictures are.
    sub->SetChangeOnce();
    // Takes the mark left by the creation, so that the next true comes from the preview of the
    // root.
    sub->TakeChanged();
    ASSERT_FALSE(sub->TakeChanged());
    Feed(ResourceTransfers::Preview(kTheirs, Jpg(16, 16)));
    EXPECT_TRUE(sub->TakeChanged()) << "its root's preview arrived";
    EXPECT_FALSE(sub->TakeChanged());
    Feed(ResourceTransfers::Announce(kTheirs, data));
    const auto packets = ResourceTransfers::Packets(kTheirs, data);
    Log();
    // Stops one short of the end: with the last packet missing, the picture has to stay on its
    // preview and nothing may be logged.
    for (int i = 0; i + 1 < packets.size(); ++i) Feed(packets[i].get());
    EXPECT_TRUE(root->IsPreview());
    EXPECT_TRUE(Log().isEmpty());
    Feed(packets.last().get());
    const QString cached = CacheName(kTheirs, data);
    // The order matters: the download is complete, the cache file becomes the path, and then the
    // texture is loaded.
    EXPECT_EQ(Log(), QStringList({QStringLiteral("LOG1 C_TResourceImageProvider::Ret_ResourceData() res %1 download complete.").arg(kTheirs),
                                  QStringLiteral("LOG1 C_TResourceImageProvider::Ret_ResourceData() > res %1 is now %2").arg(kTheirs).arg(cached),
                                  QStringLiteral("LOG1 Updating to high res texture %1").arg(kTheirs)}));
    EXPECT_FALSE(root->IsPreview());
    EXPECT_TRUE(sub->TakeChanged()) << "its root's full data arrived";
    EXPECT_FALSE(sub->TakeChanged());
    EXPECT_EQ(Read(cached), data);
    EXPECT_EQ(root->GetPath(), cached);
    // Another user owns it, yet complete data is enough for this question. Whether it is really
    // uploaded is decided in GiveResource.
    EXPECT_TRUE(Images()->CanGiveResource(root, true));
    // A packet again after completion changes nothing.
    Feed(packets.first().get());
    EXPECT_TRUE(Log().filter(QStringLiteral("download complete")).isEmpty());

    // A seen picture keeps its preview until it asks; unknown ids are refused.
    C_TResourceImage* seen = Arrive(kTheirs + 2);
    Feed(ResourceTransfers::Preview(kTheirs + 2, Jpg(16, 16)));
    // A picture not marked seen, like root above, switches to the full data as soon as it is
    // complete. A marked one waits until RequestData is called, although the data is already held.
    seen->MarkSeen();
    ResourceTransfers::Deliver(*Images(), kTheirs + 2, data);
    EXPECT_TRUE(seen->IsPreview());
    EXPECT_TRUE(Log().filter(QStringLiteral("Updating to high res")).isEmpty());
    seen->RequestData();
    EXPECT_FALSE(seen->IsPreview());
    Log();
    // No announcement came before this packet, so neither size nor digest is known. The packet is
    // refused and leaves no entry behind.
    Feed(ResourceTransfers::Packets(kTheirs + 3, data).first().get());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("ERROR C_TResourceImageProvider::Ret_ResourceData() Unknown res %1").arg(kTheirs + 3)});
    EXPECT_EQ(Entry(kTheirs + 3), nullptr);
    // Data complete for an id with no resource: it stays held.
    ResourceTransfers::Deliver(*Images(), kTheirs + 4, data);
    EXPECT_TRUE(Log().contains(QStringLiteral("ERROR C_TResourceImageProvider::Ret_ResourceData() resource NULL")));
    EXPECT_NE(Entry(kTheirs + 4), nullptr);
}

TEST_F(ImageProvider, DataThatFailsItsDigestOrItsPacketsNeverCompletes)
{
    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Noise(40, 40), "PNG");
    struct Case
    {
        const char* name;
        bool wrongDigest;
        bool shortPacket;
    };
    const Case cases[] = {{"another digest", true, false}, {"a packet one byte short", false, true}};
    // Each case runs on its own id, so that entries and previews of the first do not reach the
    // second.
    quint32 id = kTheirs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C_TResourceImage* picture = Arrive(id);
        Feed(ResourceTransfers::Preview(id, Jpg(10, 10)));
        auto announce = ResourceTransfers::Announce(id, data);
        // The packets stay correct and the announced digest is changed, so it is the comparison at
        // the end that has to fail.
        if (c.wrongDigest) announce->m_md5 = ResourceTransfers::Md5("other bytes");
        Feed(announce);
        auto packets = ResourceTransfers::Packets(id, data);
        // One byte less in the first packet means that the announced total cannot be reached with
        // the packets given.
        if (c.shortPacket) packets.first()->m_buff.chop(1);
        Log();
        for (const auto& packet : packets) Feed(packet.get());
        // Sent again whole, bytes of another digest still do not pass.
        if (c.wrongDigest)
            for (const auto& packet : ResourceTransfers::Packets(id, data)) Feed(packet.get());
        EXPECT_TRUE(Log().filter(QStringLiteral("download complete")).isEmpty());
        EXPECT_TRUE(picture->IsPreview()) << "it keeps its preview";
        EXPECT_FALSE(Images()->CanGiveResource(picture, true));
        EXPECT_FALSE(QFileInfo(CacheName(id, data)).exists());
        ++id;
    }
}

TEST_F(ImageProvider, ACacheFileThatCannotBeWrittenKeepsThePath)
{
    // A plain file where a folder is expected: nothing can be created beneath it, whatever rights
    // the user running the tests has.
    const QString blocker = File(QStringLiteral("plain"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(blocker, "x"));
    Images()->SetDownloadFolder(blocker + QStringLiteral("/cache/"));
    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Noise(32, 32), "PNG");
    C_TResourceImage* picture = Arrive(kTheirs);
    Feed(ResourceTransfers::Preview(kTheirs, Jpg(8, 8)));
    // Taken before the delivery. The path must not point to a cache file that was not written.
    const QString path = picture->GetPath();
    Log();
    ResourceTransfers::Deliver(*Images(), kTheirs, data);
    const QString cached = blocker + QStringLiteral("/cache/") + QString::number(kTheirs, 36) + QLatin1Char('#')
                           + QString::fromLatin1(ResourceTransfers::Md5(data).toHex());
    EXPECT_TRUE(Log().contains("ERROR C_TResourceImageProvider::Ret_ResourceData() cannot write " + cached));
    EXPECT_EQ(picture->GetPath(), path);
    EXPECT_FALSE(picture->IsPreview()) << "the data is loaded all the same";
}

TEST_F(ImageProvider, MissingDataIsAskedForEveryFifteenSeconds)
{
    // Has to exist before the provider is made again below, because the 15000 ms are counted from
    // a start time read from this clock.
    C_TScopedTestClock clock;
    // A provider that started on the test clock.
    ASSERT_TRUE(m_resources->InitSystemResources());
    const QByteArray data = QByteArray(100, 'd');
    // Gives 12 previews and 11 data entries; index 5 is the gap the check has to find.
    for (int i = 0; i < 12; ++i) {
        Arrive(kTheirs + i);
        Feed(ResourceTransfers::Preview(kTheirs + i, Jpg(4, 4)));
        // Every one but the 6th has its data announced.
        if (i != 5) Feed(ResourceTransfers::Announce(kTheirs + i, data));
    }
    Feed(ResourceTransfers::Announce(kTheirs + 30, data));  // data without a preview: the counts are equal
    ClearSent();
    // The interval has passed, but the extra entry makes it 12 against 12, and equal counts end
    // the check before it looks for gaps. The check still restarts the interval; otherwise the one
    // after the next 15000 ms would already ask.
    clock->Advance(15001);
    Images()->Update();
    EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty()) << "12 previews and 12 data entries";

    // Now 12 previews stand against 11 data entries, so the next due check has a reason to search.
    Images()->RemoveImageData(kTheirs + 30);
    clock->Advance(15000);
    Images()->Update();
    EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty()) << "not more than 15000 ms";
    // 15001 ms since the last check: the interval must be exceeded, not just reached.
    clock->Advance(1);
    Images()->Update();
    ASSERT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1);
    auto* ask = static_cast<S_TAskTexture*>(Sent(TChannel::kFile, S_TAskTexture::kType).first());
    EXPECT_EQ(ask->m_resID, kTheirs + 5);
    EXPECT_TRUE(ask->m_fullRes);
    // The next checks hand over the same id, which the manager asks only once.
    clock->Advance(15001);
    Images()->Update();
    // Still the one request from before, as the list was not cleared in between.
    EXPECT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1);
    // A preview arriving moves the check 15000 ms on.
    Leave(kTheirs + 5);
    Arrive(kTheirs + 5);
    // Arriving sends a request for the preview, which is the same message type as the one counted
    // below.
    ClearSent();
    clock->Advance(10000);
    Feed(ResourceTransfers::Preview(kTheirs + 5, Jpg(4, 4)));
    // 15001 ms after the last check but 5001 ms after the preview, so nothing is due. The next
    // 10000 ms bring it to 15001 ms after the preview.
    clock->Advance(5001);
    Images()->Update();
    EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty());
    clock->Advance(10000);
    Images()->Update();
    EXPECT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1);
    // None in high-memory mode.
    m_main->SetHighMemoryMode(true);
    Leave(kTheirs + 5);
    Arrive(kTheirs + 5);
    Feed(ResourceTransfers::Preview(kTheirs + 5, Jpg(4, 4)));
    ClearSent();
    clock->Advance(15001);
    Images()->Update();
    EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty());
}

TEST_F(ImageProvider, CleaningTheCacheKeepsNamesWithoutAnIdPrefixAndHeldIds)
{
    // The announcement alone makes the id a held one; no data has to arrive.
    Feed(ResourceTransfers::Announce(kTheirs, QByteArray(10, 'q')));
    // What follows the '#' is not a digest on purpose: a file is kept for the id in front of it.
    const QString held = m_cache + QString::number(kTheirs, 36) + QStringLiteral("#abc");
    // "abc" has no '#' and "#x" nothing before it, so both stay. "zz#1" reads as id 35 x 36 + 35 =
    // 1295, which is not held, and goes. "a!b#1" goes too, although '!' is no base-36 digit.
    for (const QString& name : {QStringLiteral("abc"), QStringLiteral("#x"), QStringLiteral("zz#1"), QStringLiteral("a!b#1")})
        ASSERT_TRUE(ResourceTestFiles::WriteBytes(m_cache + name, "x"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(held, "x"));
    // A folder whose name looks like a cache file of an id not held. Cleaning removes files and
    // leaves it.
    ASSERT_TRUE(QDir().mkpath(m_cache + QStringLiteral("zy#2")));
    Images()->CleanCacheFolder();
    QStringList left = QDir(m_cache).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected{QStringLiteral("#x"), QStringLiteral("abc"), QStringLiteral("zy#2"), QFileInfo(held).fileName()};
    expected.sort();
    EXPECT_EQ(left, expected);
}

// ---- registration and memory ----------------------------------------------------------------

TEST_F(ImageProvider, RegistrationCapsLargePicturesAndReadsThePreviewFile)
{
    struct Case
    {
        int width;
        int height;
        quint32 outWidth;
        quint32 outHeight;
    };
    // The longer side is brought down to 4096 and the other follows in proportion: 5000 x 4096 /
    // 10000 = 2048. A picture of exactly 4096 is left as it is.
    const Case cases[] = {{10000, 5000, 4096, 2048}, {5000, 10000, 2048, 4096}, {4096, 4096, 4096, 4096}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const quint32 id = Named(QStringLiteral("big%1").arg(++n));
        const QString path = FlatPng(QStringLiteral("big%1.png").arg(n), c.width, c.height);
        C_TResourceImage* image = Image(id);
        ASSERT_NE(image, nullptr);
        // Set beforehand, so that the branch at the end can tell a path left alone from one
        // changed to the cache copy.
        image->SetPath(path);
        quint32 width = 0;
        quint32 height = 0;
        // The empty second argument means that there is no preview file, so the preview is made
        // from the picture itself.
        ASSERT_TRUE(Images()->GenerateTextureFromfiles(id, QString(), path, width, height, false));
        EXPECT_EQ(width, c.outWidth);
        EXPECT_EQ(height, c.outHeight);
        const QImage preview = QImage::fromData(Images()->GetPreview(id));
        // A quarter of the capped size on each side, not of the file's: 4096 x 2048 gives 1024 x
        // 512.
        EXPECT_EQ(preview.size(), QSize(int(c.outWidth / 4), int(c.outHeight / 4)));
        EXPECT_EQ(image->GetWidth(), int(c.outWidth)) << "the texture shows the capped picture";
        // The data offered to others is the capped picture, so it is no longer the bytes of the
        // file.
        EXPECT_EQ(QImage::fromData(Entry(id)->GetData()).size(), QSize(int(c.outWidth), int(c.outHeight)));
        if (c.width > 4096 || c.height > 4096)
            EXPECT_EQ(image->GetPath(), path) << "the file stays its path";
        else
            EXPECT_TRUE(image->GetPath().startsWith(m_cache)) << "the cache copy is its path";
    }
    // A readable preview file is the preview; the out sizes stay as they were.
    const QString small = File(QStringLiteral("p_s.jpg"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(small, Jpg(4, 4)));
    const quint32 id = Named(QStringLiteral("pair"));
    // Values no picture here has, so that a write to either out parameter would show.
    quint32 width = 7;
    quint32 height = 9;
    ASSERT_TRUE(Images()->GenerateTextureFromfiles(id, small, Png(QStringLiteral("p_b.png"), 32, 16), width, height, false));
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 9u);
    // The bytes of the preview file are taken over as they are, without decoding and encoding them
    // again.
    EXPECT_EQ(Images()->GetPreview(id), Jpg(4, 4));
}

TEST_F(ImageProvider, RegistrationRefusesWhatIsNotAPicture)
{
    const quint32 id = Named(QStringLiteral("refused"));
    const QString text = File(QStringLiteral("a.png"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(text, "just some text, not a picture"));
    const QString empty = File(QStringLiteral("empty.png"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(empty, QByteArray()));
    const QString gone = File(QStringLiteral("gone.png"));
    // The header claims 65535 x 65535 and nothing follows it.
    const QString crafted = File(QStringLiteral("big.png"));
    // Decoded at four bytes a pixel, 65535 x 65535 would need about 17 GB, so this has to be
    // refused without such a buffer being filled.
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(crafted, ResourceTestFiles::CraftedPngHeader(65535, 65535)));
    struct Case
    {
        QString path;
        QString line;
    };
    const Case cases[] = {
        {gone, QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : %1 does not exist").arg(gone)},
        {empty, QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : %1 is empty").arg(empty)},
        {text, QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : %1 is not a picture").arg(text)},
        {crafted, QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : %1 is not a picture").arg(crafted)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        quint32 width = 0;
        quint32 height = 0;
        Log();
        EXPECT_FALSE(Images()->GenerateTextureFromfiles(id, QString(), c.path, width, height, false));
        EXPECT_EQ(Log(), QStringList{c.line});
        // A refused file leaves nothing behind: no preview, no data and, as the next line shows,
        // no bytes in the memory count.
        EXPECT_FALSE(Images()->HasResource(id));
        EXPECT_EQ(C_TResourceImageProviderProbe::LoadedBytes(*Images()), 0u);
    }
}

TEST_F(ImageProvider, RegisteringTheCacheCopyAgainKeepsIt)
{
    const quint32 id = Share(QStringLiteral("mine.png"));
    ASSERT_NE(id, 0u);
    const QString cached = Image(id)->GetPath();
    ASSERT_TRUE(cached.startsWith(m_cache)) << cached.toStdString();
    // Read before the call, because source and target of the copy are one file here. Clearing the
    // target first would destroy the only copy.
    const QByteArray bytes = Read(cached);
    quint32 width = 0;
    quint32 height = 0;
    ASSERT_TRUE(Images()->GenerateTextureFromfiles(id, QString(), cached, width, height, false));
    EXPECT_EQ(Read(cached), bytes);
    EXPECT_EQ(Image(id)->GetPath(), cached);
    EXPECT_TRUE(Images()->CanGiveResource(Image(id), true));
}

TEST_F(ImageProvider, PicturesInMemoryArePngOnlyWithAlphaAndSmall)
{
    struct Case
    {
        const char* name;
        QImage picture;
        const char* format;
    };
    QImage alpha = ResourceTestFiles::Filled(64, 64, QColor(10, 20, 30, 128));
    // RGB32 has no alpha channel, which is what sends the picture down the JPG path.
    QImage opaque = ResourceTestFiles::Filled(64, 64, Qt::red).convertToFormat(QImage::Format_RGB32);
    // Noise with alpha at 1024 x 1024 takes about 4 MiB as PNG.
    QImage large = ResourceTestFiles::Noise(1024, 1024).convertToFormat(QImage::Format_ARGB32);
    // Guards the third case: if the noise fitted below the limit, it would rightly be stored as
    // PNG and the size rule would go untested.
    ASSERT_GT(ResourceTestFiles::Encode(large, "PNG").size(), C_TResourceImageProvider::kMaxPngBytes);
    const Case cases[] = {{"alpha", alpha, "PNG"}, {"opaque", opaque, "JPG"}, {"large alpha", large, "JPG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 id = Named(QString::fromLatin1(c.name));
        C_TResourceImage* image = Image(id);
        ASSERT_NE(image, nullptr);
        quint32 width = 0;
        quint32 height = 0;
        ASSERT_TRUE(Images()->GenerateTextureFromImage(id, c.picture, width, height, true));
        EXPECT_EQ(width, quint32(c.picture.width()));
        EXPECT_EQ(height, quint32(c.picture.height()));
        const QByteArray data = Entry(id)->GetData();
        // A PNG file begins with the byte 0x89 followed by the letters PNG, so the stored format
        // is read from the data itself.
        const bool png = data.startsWith("\x89PNG");
        EXPECT_EQ(png, QByteArray(c.format) == "PNG");
        EXPECT_EQ(Read(CacheName(id, data)), data) << "the cache holds the full data";
        EXPECT_FALSE(image->IsPreview());
        EXPECT_EQ(QImage::fromData(Images()->GetPreview(id)).size(), QSize(c.picture.width() / 4, c.picture.height() / 4));
    }
    // Without full resolution the texture is the preview.
    const quint32 id = Named(QStringLiteral("preview only"));
    C_TResourceImage* image = Image(id);
    quint32 width = 0;
    quint32 height = 0;
    ASSERT_TRUE(Images()->GenerateTextureFromImage(id, opaque, width, height, false));
    EXPECT_TRUE(image->IsPreview());
    // No resource: false, the preview stays.
    EXPECT_FALSE(Images()->GenerateTextureFromImage(kLocal + 1, opaque, width, height, true));
    EXPECT_TRUE(Images()->HasPreview(kLocal + 1));
}

TEST_F(ImageProvider, TheMemoryCheckEntersHighMemoryModeOnce)
{
    const QString paths[] = {Png(QStringLiteral("m1.png"), 64, 64, Qt::red), Png(QStringLiteral("m2.png"), 80, 64, Qt::green),
                             Png(QStringLiteral("m3.png"), 96, 64, Qt::blue), Png(QStringLiteral("m4.png"), 32, 32, Qt::gray)};
    QList<quint32> ids;
    for (const char* name : {"m1", "m2", "m3", "m4"}) ids << Named(QString::fromLatin1(name));
    // Exactly the size of the first two files. The budget may be filled, and the third file is
    // what exceeds it.
    const quint64 budget = quint64(QFileInfo(paths[0]).size() + QFileInfo(paths[1]).size());
    C_TMainMemoryProbe::SetTextureMemoryBudget(*m_main, budget);
    // Takes an index, so that each picture is registered with its own id and file. The sizes
    // returned are not needed.
    auto registerAt = [&](int i) {
        quint32 width = 0;
        quint32 height = 0;
        EXPECT_TRUE(Images()->GenerateTextureFromfiles(ids[i], QString(), paths[i], width, height, false));
    };
    // Outside a meeting nothing happens.
    for (int i = 0; i < 3; ++i) registerAt(i);
    EXPECT_FALSE(m_main->IsHighMemoryMode());
    EXPECT_TRUE(Log().filter(QStringLiteral("CheckMemory")).isEmpty());
    EXPECT_EQ(C_TResourceImageProviderProbe::LoadedBytes(*Images()), budget + quint64(QFileInfo(paths[2]).size()));
    // Brings the count back to the budget, so that registering the same picture again inside the
    // meeting is the step that crosses it.
    Images()->RemoveImageData(ids[2]);
    EXPECT_EQ(C_TResourceImageProviderProbe::LoadedBytes(*Images()), budget);

    m_main->SetInAMeeting();
    Log();
    registerAt(2);
    QList<quint32> first{ids[0], ids[1]};
    // The log names the removed ids in ascending order, which need not be the order in which they
    // were created.
    std::sort(first.begin(), first.end());
    const QStringList log = Log();
    // Two lines match each filter. More would mean that the pass ran twice.
    EXPECT_EQ(log.filter(QStringLiteral("CheckMemory")).size() + log.filter(QStringLiteral("High Memory")).size(), 4);
    const QStringList expected{
        QStringLiteral("SIGNIFICANT Entering High Memory mode (too much loaded textures)"),
        QStringLiteral("LOG1 C_TResourceImageProvider::CheckMemory() Too high memory > Remove all not seen texture from memory"),
        QStringLiteral("LOG1 C_TResourceImageProvider::CheckMemory() %1, %2,  removed.").arg(first[0]).arg(first[1]),
        QStringLiteral("LOG1 C_TResourceImageProvider::CheckMemory()  Try to unload all hidden texture")};
    // Walks the log once and moves on at each expected line found, so the lines must come in this
    // order but others may stand between them.
    int at = 0;
    for (const QString& line : log)
        if (at < expected.size() && line == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << log.join('\n').toStdString();
    EXPECT_TRUE(m_main->IsHighMemoryMode());
    EXPECT_EQ(Image(ids[0])->GetTexture(), nullptr);
    EXPECT_EQ(Image(ids[1])->GetTexture(), nullptr);
    EXPECT_NE(Image(ids[2])->GetTexture(), nullptr) << "the picture just registered is spared";
    // The pass drops the data as well as the texture, so the picture has to be fetched or
    // registered again before it can be given.
    EXPECT_EQ(Entry(ids[0]), nullptr);
    // A fourth registration runs no pass, keeps its data in its file and loads no texture.
    registerAt(3);
    EXPECT_TRUE(Log().filter(QStringLiteral("CheckMemory")).isEmpty());
    ASSERT_NE(Entry(ids[3]), nullptr);
    EXPECT_FALSE(Entry(ids[3])->IsInMemory());
    EXPECT_EQ(Image(ids[3])->GetTexture(), nullptr);
}

TEST_F(ImageProvider, RegisteringAnIdAgainCountsItsBytesOnce)
{
    const quint32 id = Named(QStringLiteral("again"));
    const QString a = Png(QStringLiteral("a1.png"), 64, 64, Qt::red);
    const QString b = Png(QStringLiteral("b1.png"), 128, 64, Qt::green);
    quint32 width = 0;
    quint32 height = 0;
    ASSERT_TRUE(Images()->GenerateTextureFromfiles(id, QString(), a, width, height, false));
    EXPECT_EQ(C_TResourceImageProviderProbe::LoadedBytes(*Images()), quint64(QFileInfo(a).size()));
    // The bytes of the first file are taken off before those of the second are added; otherwise
    // the count would grow with each registration and trigger the memory check too early.
    ASSERT_TRUE(Images()->GenerateTextureFromfiles(id, QString(), b, width, height, false));
    EXPECT_EQ(C_TResourceImageProviderProbe::LoadedBytes(*Images()), quint64(QFileInfo(b).size()));
    Images()->RemoveResource(id);
    EXPECT_EQ(C_TResourceImageProviderProbe::LoadedBytes(*Images()), 0u);
    EXPECT_FALSE(Images()->HasResource(id));
}

// A fresh image-stream provider knows no stream and, with no file channel, sends nothing; the
// calls the manager makes on it are traced.
TEST(ImageStreamProviderCalls, AFreshProviderKnowsNoStreamAndTracesTheManagersCalls)
{
    // Stands on its own, without the manager world: none of the calls below needs a room or a
    // channel.
    C_TResourceStreamImageProvider provider;
    EXPECT_EQ(provider.GetKind(), 7);
    EXPECT_FALSE(provider.HasResource(3355443));
    EXPECT_EQ(provider.GetResourceCount(), 0);
    // Cleared after the construction and the queries, so that the trace holds just the calls that
    // follow.
    TestSupport::TraceClear();
    EXPECT_FALSE(provider.AskTexture(3355443)) << "nothing is sent";
    provider.RemoveResource(3355443);
    provider.CheckMemory();
    provider.CleanCacheFolder();
    // Four calls but three lines: CleanCacheFolder leaves no trace. The comparison is exact, so an
    // additional line or another order fails it.
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceStreamImageProvider::AskTexture(3355443)",
                                                 "C_TResourceStreamImageProvider::RemoveResource(3355443)",
                                                 "C_TResourceStreamImageProvider::CheckMemory"}));
}
