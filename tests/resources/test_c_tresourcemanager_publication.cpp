// A picture of this user published to the room, and the room's pictures arriving here: what
// goes out on channels 0 and 4 and what the arriving resources show.
#include "c_tcalltracerecorder.h"
#include "c_tpathmanager.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tresourcemanagerworld.h"
#include "s_tasktexture.h"
#include "tresourcetransfers.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>


// Checks what leaves on the file and logical channels when this user's picture is shared, and what
// the manager shows when a picture or stream comes from the room. SetUp joins as user 5 and then
// empties the log, the sent messages and the trace, so a test counts its own traffic alone.
// Outgoing tests call a Create method and read both channels. Incoming tests build a resource
// locally, turn it into a form and pass it to AddItem, then play the other side's transfers into
// the image provider. The owner given to the form decides which side the picture belongs to.
class ResourcePublication : public C_TResourceManagerWorld
{
protected:
    static constexpr quint64 kMe = 5;
    // Differs from kMe, so a form with this owner counts as another user's.
    static constexpr quint64 kOther = 0x99;
    static constexpr quint32 kTheirs = C_TSynchCommonManager::kItemUserDefined * 2 + 7;

    // A file that cannot be opened gives an empty array, so a lost file shows up as a wrong hash,
    // not as an error here.
    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The base must run first, since the lines below use its manager. Log() is called for its side
    // effect: reading the log empties it, so later exact comparisons see new lines only.
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        Join(kMe, 0);
        Log();
        ClearSent();
        TestSupport::TraceClear();
    }
    // A form as the room hands it over, inserted as the synchronisation client inserts it.
    bool Arrive(C_TResource& sent, quint64 owner) { return m_resources->AddItem(sent.ToSynchItem(owner)); }
    // The image on the stack serves only to build the form and is gone on return. What the manager
    // holds afterwards is its own object, to be looked up by id.
    bool ArrivePicture(quint32 id, quint64 owner, const QString& path, int width = 640, int height = 480)
    {
        C_TResourceImage sent(m_resources, I_TResource::TLocal);
        sent.SetID(id);
        sent.SetPath(path);
        sent.SetOwner(owner);
        sent.SetRect(0, 0, width, height);
        return Arrive(sent, owner);
    }
    // Keeps the order of sending, so one comparison checks kinds, count and order together.
    QList<quint16> FileTypes()
    {
        QList<quint16> types;
        for (S_TMessage* m : m_file.Channel().m_sent) types << m->GetType();
        return types;
    }
    template <class T>
    T* First(int channel)
    {
        // The filter on T::kType is what makes the unchecked cast valid. With no such message
        // value(0) gives null, so callers assert on the pointer or on the message list before they
        // read a field.
        return static_cast<T*>(Sent(channel, T::kType).value(0));
    }
    // The session folder a joined room gives the provider, under this user's cache folder.
    QString SessionFolder()
    {
        const QString folder = C_TPathManager::GetInstance()->GetSessionsFolder() + QStringLiteral("room1/");
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. mkpath also succeeds on an existing folder, so repeated calls
        // are fine.
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }
};

TEST_F(ResourcePublication, APictureIsAnnouncedThenPublished)
{
    const QString png = Png(QStringLiteral("photo.png"), 640, 480, Qt::darkCyan);
    // The empty name makes the picture a shared one, and the first shared id given in a fresh room
    // is kShared.
    const quint32 id = m_resources->CreateResource(1, 4, png, QString(), true, false, 1, 0);
    ASSERT_EQ(id, kShared);
    EXPECT_EQ(FileTypes(), QList<quint16>({S_TNewResourceData::kType, S_TTextureBuffer::kType}));
    auto* announce = First<S_TNewResourceData>(TChannel::kFile);
    ASSERT_NE(announce, nullptr);
    EXPECT_EQ(announce->m_resID, id);
    EXPECT_EQ(announce->m_type, 0);
    EXPECT_EQ(announce->m_dataSize, quint32(QFileInfo(png).size()));
    EXPECT_EQ(announce->m_md5, QCryptographicHash::hash(ReadAll(png), QCryptographicHash::Md5));
    EXPECT_EQ(announce->GetSize(), 47u);
    auto* preview = First<S_TTextureBuffer>(TChannel::kFile);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->m_fullRes);
    EXPECT_EQ(preview->m_resID, id);
    EXPECT_TRUE(preview->m_buff.startsWith("\xff\xd8")) << "a JPEG";
    // Here the preview has a quarter of each side: 640 / 4 = 160 and 480 / 4 = 120. The resource
    // itself still reports the full 640.
    EXPECT_EQ(QImage::fromData(preview->m_buff).size(), QSize(160, 120));
    EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), 1);
    EXPECT_EQ(Image(id)->GetWidth(), 640);

    // Outside a table the data is still offered; the room hears nothing of the form.
    SetStatus(TConnectionStatus::kInTable - 1);
    ClearSent();
    const quint32 second = m_resources->CreateResource(1, 4, Png(QStringLiteral("b.png"), 32, 32), QString(), true, false, 1, 0);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(FileTypes(), QList<quint16>({S_TNewResourceData::kType, S_TTextureBuffer::kType}));
    EXPECT_TRUE(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).isEmpty());

    // A clone sends nothing.
    SetStatus(TConnectionStatus::kInTable);
    // The status is back in the table before this, so the silence checked below can come only from
    // the manager being a clone.
    std::unique_ptr<C_TResourceManager> clone(m_resources->Clone());
    ASSERT_NE(clone, nullptr);
    ClearSent();
    // Made for the clone and never added to it, so the test deletes it itself, while the clone
    // still exists.
    auto* copy = new C_TResourceImage(clone.get(), I_TResource::TLocal);
    copy->SetID(kShared + 40);
    copy->SetPath(png);
    clone->PublishResource(copy, nullptr, true);
    EXPECT_TRUE(m_file.Channel().m_sent.isEmpty());
    EXPECT_TRUE(m_logical.Channel().m_sent.isEmpty());
    delete copy;
}

TEST_F(ResourcePublication, AFileThatIsNotAPictureIsNeverPublished)
{
    // The name ends in .png but the bytes are text: the refusal has to come from the content, not
    // from the extension.
    const QString text = File(QStringLiteral("a.png"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(text, "plain text, no picture"));
    // Taken before the failing call, so a resource left behind by it would raise the count.
    const int alive = Alive("C_TResource");
    EXPECT_EQ(m_resources->CreateResource(1, 4, text, QString(), true, false, 1, 0), 0u);
    EXPECT_TRUE(Log().contains(QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : %1 is not a picture").arg(text)));
    EXPECT_TRUE(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).isEmpty());
    EXPECT_TRUE(m_file.Channel().m_sent.isEmpty());
    EXPECT_EQ(Alive("C_TResource"), alive) << "the resource was deleted";
    EXPECT_FALSE(m_resources->HasResource(kShared));
    EXPECT_EQ(C_TResourceImageProviderProbe::EntryCount(*Images()), 0) << "no data object";
    // A missing file too.
    EXPECT_EQ(m_resources->CreateResource(1, 4, File(QStringLiteral("gone.png")), QString(), true, false, 1, 0), 0u);
    // The PNG gives an id and one ASK_ADD_RES.
    EXPECT_NE(m_resources->CreateResource(1, 4, Png(QStringLiteral("p.png"), 640, 480), QString(), true, false, 1, 0), 0u);
    // Nothing was cleared since SetUp, so this single message also shows that the two refused
    // files asked the room for nothing.
    EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), 1);
}

TEST_F(ResourcePublication, AnotherUsersPictureShowsItsPreviewWhenItComes)
{
    ASSERT_TRUE(ArrivePicture(kTheirs, kOther, QStringLiteral("/their/photo.png")));
    C_TResourceImage* picture = Image(kTheirs);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetNoMask());
    EXPECT_TRUE(picture->IsLive());
    // The arrival alone causes this request, and it is for the preview, not for the full data.
    ASSERT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1);
    auto* ask = First<S_TAskTexture>(TChannel::kFile);
    EXPECT_EQ(ask->m_resID, kTheirs);
    EXPECT_FALSE(ask->m_fullRes);
    EXPECT_EQ(ask->GetSize(), 25u);
    // Until some pixels are here, GetResource hands out placeholder 2 in place of the picture,
    // though the picture is already registered under its id.
    EXPECT_EQ(m_resources->GetResource(kTheirs), Image(2));
    const QByteArray jpg = ResourceTestFiles::Encode(ResourceTestFiles::Filled(160, 120, Qt::yellow), "JPG");
    Images()->ReceiveMessage(ResourceTransfers::Preview(kTheirs, jpg).get());
    EXPECT_EQ(m_resources->GetResource(kTheirs), picture);
    // The size stays the one in the form, 640 x 480, although the preview just received has only
    // 160 x 120 pixels.
    EXPECT_EQ(picture->GetWidth(), 640);
    EXPECT_EQ(picture->GetHeight(), 480);
    EXPECT_TRUE(picture->IsPreview());

    // The full data: asked once, whatever the number of requests.
    ClearSent();
    // False means that a picture is still waiting for its full data. This call sends the request,
    // and the one on the next line must not send a second.
    EXPECT_FALSE(m_resources->RequestFullResolution());
    m_resources->RequestResource(kTheirs);
    ASSERT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1);
    EXPECT_TRUE(First<S_TAskTexture>(TChannel::kFile)->m_fullRes);
    ResourceTransfers::Deliver(*Images(), kTheirs, ResourceTestFiles::Encode(ResourceTestFiles::Noise(640, 480), "JPG"));
    EXPECT_FALSE(picture->IsPreview());
    EXPECT_TRUE(m_resources->RequestFullResolution());
    // Still the request counted above: neither the delivery nor the later call asked again.
    EXPECT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1);
}

TEST_F(ResourcePublication, ThisUsersPictureBackFromTheRoomIsRegisteredFromItsCacheCopyOnly)
{
    // Must be set before the picture is created, because the file is copied into this folder at
    // that moment and the resource then carries the path of the copy.
    Images()->SetDownloadFolder(SessionFolder());
    const quint32 id = m_resources->CreateResource(1, 4, Png(QStringLiteral("mine.png"), 64, 48), QString(), true, false, 1, 0);
    ASSERT_NE(id, 0u);
    const QString cached = Image(id)->GetPath();
    ASSERT_TRUE(cached.startsWith(SessionFolder())) << cached.toStdString();
    const QString elsewhere = Png(QStringLiteral("home.png"), 16, 16);
    struct Case
    {
        const char* name;
        QString path;
        bool fromCache;
    };
    // The provider of a new start knows nothing of the picture.
    const Case cases[] = {
        {"its cache copy", cached, true},
        {"a file of this user's elsewhere", elsewhere, false},
        {"a short path", QStringLiteral("a.b"), false},
        {"its cache copy gone", cached, false},
    };
    // The order of the cases matters: the last one deletes the cache copy that the first one
    // needs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name) == "its cache copy gone") QFile::remove(cached);
        // Reset makes the manager forget the picture and its provider's entry. System resources
        // and download folder have to be set up again before the form arrives.
        ASSERT_TRUE(m_resources->Reset());
        ASSERT_TRUE(m_resources->InitSystemResources());
        Images()->SetDownloadFolder(SessionFolder());
        ClearSent();
        ASSERT_TRUE(ArrivePicture(id, kMe, c.path, 64, 48));
        if (c.fromCache) {
            ASSERT_EQ(FileTypes(), QList<quint16>{S_TTextureBuffer::kType});
            // An empty buffer goes out in place of a preview, and no request is made since the
            // pixels are already on this disk.
            EXPECT_TRUE(First<S_TTextureBuffer>(TChannel::kFile)->m_buff.isEmpty());
            EXPECT_TRUE(QFileInfo(cached).isFile());
            EXPECT_NE(Image(id)->GetTexture(), nullptr);
            EXPECT_TRUE(Images()->CanGiveResource(Image(id), true));
        } else {
            ASSERT_EQ(FileTypes(), QList<quint16>{S_TAskTexture::kType});
            EXPECT_FALSE(First<S_TAskTexture>(TChannel::kFile)->m_fullRes);
            // This user owns the form, yet a path outside the session folder or a missing file is
            // treated like a picture still to be fetched.
            EXPECT_EQ(C_TResourceImageProviderProbe::EntryCount(*Images()), 0) << "nothing registered";
        }
    }
}

TEST_F(ResourcePublication, AnotherUsersImageStreamIsAskedForOnce)
{
    C_TResourceImageStream stream(m_resources);
    stream.SetID(kTheirs);
    stream.SetOwner(kOther);
    ASSERT_TRUE(Arrive(stream, kOther));
    ASSERT_NE(m_resources->GetMappedResource(kTheirs), nullptr);
    EXPECT_TRUE(m_resources->GetMappedResource(kTheirs)->IsLive());
    // Counted in the call trace rather than on a channel, with the id in the text so that other
    // streams do not disturb the count.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceStreamImageProvider::AskTexture(%1)").arg(kTheirs)), 1);
    // This user's own stream is not asked for.
    C_TResourceImageStream mine(m_resources);
    mine.SetID(kShared + 3);
    mine.SetOwner(kMe);
    ASSERT_TRUE(Arrive(mine, kMe));
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceStreamImageProvider::AskTexture(%1)").arg(kShared + 3)), 0);
}

TEST_F(ResourcePublication, SharedPicturesFromAFilePairAndFromMemory)
{
    // A big and a small file: the small one is the preview given.
    const QString base = File(QStringLiteral("drop"));
    ASSERT_TRUE(ResourceTestFiles::Save(ResourceTestFiles::Filled(200, 100, Qt::blue), base + "_b.png", "PNG"));
    // The encoded bytes are kept so that the preview can be compared byte for byte: the small file
    // goes out as it is, not encoded again.
    const QByteArray small = ResourceTestFiles::Encode(ResourceTestFiles::Filled(50, 25, Qt::blue), "JPG");
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(base + "_s.jpg", small));
    const quint32 pair = m_resources->CreateSharedImageFromFiles(base, 2, false);
    ASSERT_NE(pair, 0u);
    ASSERT_NE(Image(pair), nullptr);
    EXPECT_TRUE(Image(pair)->GetNoMask());
    EXPECT_EQ(Image(pair)->GetPath(), base + "_b.png") << "no cache folder: the path stays";
    EXPECT_EQ(FileTypes(), QList<quint16>({S_TNewResourceData::kType, S_TTextureBuffer::kType}));
    EXPECT_EQ(First<S_TTextureBuffer>(TChannel::kFile)->m_buff, small);
    EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), 1);
    EXPECT_TRUE(m_resources->IsLocalImage(pair));
    EXPECT_EQ(Image(pair)->GetWidth(), 200);

    // A picture in memory, given with its full data at once.
    ClearSent();
    // The last argument starts the upload of the full data at once. The file pair above passed
    // false.
    const quint32 snapshot = m_resources->CreateSharedImageFromImage(ResourceTestFiles::Filled(80, 40, Qt::red), true);
    ASSERT_NE(snapshot, 0u);
    EXPECT_NE(snapshot, pair);
    EXPECT_TRUE(Image(snapshot)->GetNoMask());
    EXPECT_FALSE(Image(snapshot)->IsPreview());
    EXPECT_EQ(Image(snapshot)->GetWidth(), 80);
    EXPECT_EQ(FileTypes(), QList<quint16>({S_TNewResourceData::kType, S_TTextureBuffer::kType}));
    EXPECT_EQ(QImage::fromData(First<S_TTextureBuffer>(TChannel::kFile)->m_buff).size(), QSize(20, 10));
    const QList<C_TResourcePacketizer*> uploads = C_TResourceImageProviderProbe::Uploads(*Images());
    ASSERT_EQ(uploads.size(), 1) << "its full data is on its way";
    // The single upload belongs to the snapshot, so the file pair's full data is not being sent.
    EXPECT_EQ(uploads.first(), C_TResourceImageProviderProbe::Entry(*Images(), snapshot));
    EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), 1);
}
