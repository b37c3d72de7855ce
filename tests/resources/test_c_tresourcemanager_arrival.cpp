// Resources arriving from the room as synchronised forms (AddItem), their removal, the
// requests for full pictures, and forms that are cut, forged or mutated.
#include "c_tpathmanager.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcestream.h"
#include "c_tresourcestreamimageprovider.h"
#include "s_tasktexture.h"
#include "s_tsplittedtexturebuffer.h"
#include "tchannels.h"
#include "i_tserialize.h"
#include "tresourcetransfers.h"

#include <QDir>
#include <QtEndian>

#include <random>

namespace {
// Plays the part of the room: records are built byte by byte, read into forms and handed to the
// manager, whose hooks then create, ask for or delete resources. TFormBytes writes a record field
// by field, so a test can also write a wrong one, and Arrive takes it through NewItem, Deserialize
// and AddItem. Log lines, traces and sent messages show what the manager did. A removal is
// complete only after ProcessPendingItems, which calls the removal hook again. The last tests feed
// damaged records and expect refusal or a harmless resource, with nothing left alive after Reset.
constexpr quint64 kMe = 5;
constexpr quint64 kOther = 7;

// A form's record written from the layout (version 3): the fields a resource puts in it.
class TFormBytes
{
public:
    // The flag is the id of the root picture when the record describes a sub-picture. The default
    // 0 means that it has none.
    TFormBytes(quint32 id, quint64 owner, qint32 flag = 0) : m_id(id), m_owner(owner), m_flag(flag) {}
    // Entries are written in the order they are added and are neither sorted nor checked for
    // repeated keys. Returning the object lets calls be chained.
    TFormBytes& Entry(quint16 key, const QByteArray& bytes)
    {
        m_entries.append({key, bytes});
        return *this;
    }
    TFormBytes& Kind(int type, int location)
    {
        QByteArray e(2, '\0');
        // Only the low 8 bits are kept, which is enough for the invalid values the tests use, such
        // as 255.
        e[0] = char(type);
        e[1] = char(location);
        return Entry(0, e);
    }
    // Entry 1 of the file kinds: the path, then the owner when it is not 0.
    TFormBytes& Path(const QByteArray& utf8, quint64 owner = 0)
    {
        // The bytes go in as given, so a test can pass text that is not valid UTF-8. "x.png" with
        // an owner gives 05 00, the 5 characters and 8 bytes of owner, 15 bytes in all.
        QByteArray e = U16(quint16(utf8.size())) + utf8;
        if (owner) e += U64(owner);
        return Entry(1, e);
    }
    // Entry 2 of a picture: x, y, width, height, borders 1-4, reduced copies, sprite.
    TFormBytes& Rect(quint16 x, quint16 y, quint16 w, quint16 h)
    {
        QByteArray e = U16(x) + U16(y) + U16(w) + U16(h) + U16(0xFFFF) + U16(0) + U16(0) + U16(0);
        // The size is given because the second byte is 0: built from the plain literal, the array
        // would end after the first byte. Eight numbers of 2 bytes and these two make an entry of
        // 18 bytes.
        e += QByteArray("\x01\x00", 2);
        return Entry(2, e);
    }
    // The fixed part takes 29 bytes before the entries and 2 after them, and each entry adds 4
    // bytes and its data. A record with Kind alone is therefore 29 + 6 + 2 = 37 bytes long. The id
    // always sits at offset 1, which tests below rely on to read or replace it.
    QByteArray Bytes() const
    {
        QByteArray b(1, char(3));
        b += U32(m_id);
        b += char(0);
        b += U16(0) + U16(0);
        b += U64(m_owner);
        b += U16(0) + U16(0);
        b += char(1);
        b += U32(quint32(m_flag));
        // The count comes from the list itself, so it always matches the entries written after it.
        b += U16(quint16(m_entries.size()));
        for (const auto& e : m_entries) b += U16(e.first) + U16(quint16(e.second.size())) + e.second;
        b += U16(0);
        return b;
    }
    // Low byte first on every machine: 500 becomes f4 01. Copying the number's memory directly
    // would depend on the processor's byte order.
    static QByteArray U16(quint16 v)
    {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray U32(quint32 v)
    {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray U64(quint64 v)
    {
        QByteArray b(8, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }

private:
    quint32 m_id;
    quint64 m_owner;
    qint32 m_flag;
    // Key and data of each entry, with the length worked out only when the record is written.
    QList<QPair<quint16, QByteArray>> m_entries;
};
}  // namespace

class ResourceManagerArrival : public C_TResourceManagerWorld
{
protected:
    // The system resources come first, since the placeholders and providers the tests look at are
    // made with them. Log and trace are emptied last, so a test sees only what its own arrivals
    // cause.
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        Join(kMe, 0);
        Log();
        TestSupport::TraceClear();
    }
    // What the synchronisation client does with a resource record of the room: a new form
    // read from the bytes and handed to AddItem. False when the record or AddItem refuses.
    bool Arrive(const QByteArray& record)
    {
        I_TSynchItem* item = m_resources->NewItem();
        auto* serial = dynamic_cast<I_TSerialize*>(item);
        // The cast gives null when the form is null or cannot be serialized, and deleting a null
        // pointer does nothing, so one branch covers every refusal.
        if (!serial || !serial->Deserialize(record)) {
            delete item;
            return false;
        }
        // From here on the form is out of this helper's hands: it is not deleted again, whatever
        // AddItem answers.
        return m_resources->AddItem(item);
    }
    bool Arrive(const TFormBytes& form) { return Arrive(form.Bytes()); }
    // Tells whether a file was opened, by looking for a log line that contains the path and ends
    // in " OK".
    static bool Opened(const QStringList& log, const QString& path)
    {
        for (const QString& line : log)
            if (line.contains(path) && line.endsWith(QStringLiteral(" OK"))) return true;
        return false;
    }
};

// Follows a foreign picture from its form to its preview and then to the request for full data. It
// stays live throughout, because the file itself belongs to another machine.
TEST_F(ResourceManagerArrival, AnotherUsersPictureStaysLiveAndAsksForItsPreview)
{
    // The file really exists on this machine, under the very path the form names. An attempt to
    // open it would succeed and show up in the log, so finding nothing there means it was not
    // tried.
    const QString png = Png(QStringLiteral("theirs.png"), 16, 16);
    ASSERT_TRUE(Arrive(TFormBytes(kShared * 3, kOther).Kind(1, 4).Path(png.toUtf8(), kOther).Rect(0, 0, 16, 16)));
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 C_TResourceManager::OnNewItem() %1").arg(kShared * 3)));
    C_TResourceImage* picture = Image(kShared * 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsLive());
    EXPECT_TRUE(picture->GetNoMask());
    EXPECT_EQ(picture->GetOwner(), kOther);
    // The second argument of AskResource tells a preview (false) from the full data (true). The
    // arrival alone asks for the preview.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,false)").arg(kShared * 3)), 1);
    // Its path names a file on its owner's machine: never opened here.
    EXPECT_EQ(picture->GetPixmap(), nullptr);
    EXPECT_FALSE(Opened(Log(), png));
    EXPECT_EQ(m_resources->GetResource(kShared * 3), Image(2));
    Images()->ReceiveMessage(ResourceTransfers::Preview(kShared * 3, ResourceTestFiles::Encode(ResourceTestFiles::Filled(4, 4, Qt::red), "JPG")).get());
    EXPECT_EQ(m_resources->GetResource(kShared * 3), picture);
    // The answer to its own ask brings a second preview: still live, it asks for its full data.
    Images()->ReceiveMessage(ResourceTransfers::Preview(kShared * 3, ResourceTestFiles::Encode(ResourceTestFiles::Filled(4, 4, Qt::red), "JPG")).get());
    EXPECT_TRUE(picture->IsLive());
    picture->RequestData();
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,true)").arg(kShared * 3)), 1);
    // The same form again changes nothing.
    TestSupport::TraceClear();
    // Handing over the stored form once more must neither replace the object, since others may
    // hold its pointer, nor send another request.
    m_resources->OnNewItem(m_resources->GetItem(kShared * 3));
    EXPECT_EQ(Image(kShared * 3), picture);
    EXPECT_TRUE(TestSupport::Trace().filter(QStringLiteral("AskResource")).isEmpty());
}

// For a stream the question is whether its provider already has a picture. Until then an arriving
// form sends a request, and afterwards it sends none.
TEST_F(ResourceManagerArrival, AnotherUsersImageStreamIsAskedForUntilItsProviderHoldsAPicture)
{
    const quint32 id = kShared * 4;
    // The stream's fields: owner, width, height, format.
    const QByteArray fields = TFormBytes::U64(kOther) + TFormBytes::U16(64) + TFormBytes::U16(64) + QByteArray(1, '\x01');
    ClearSent();
    ASSERT_TRUE(Arrive(TFormBytes(id, kOther).Kind(7, 4).Entry(1, fields)));
    QList<S_TMessage*> asks = Sent(TChannel::kFile, S_TAskTexture::kType);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(static_cast<S_TAskTexture*>(asks[0])->m_resID, id);
    EXPECT_FALSE(static_cast<S_TAskTexture*>(asks[0])->m_fullRes);

    // A whole picture of the stream arrives: the provider now knows it, and the same form
    // again asks nothing.
    S_TSplittedTextureBuffer picture;
    picture.m_resID = id;
    picture.m_width = 64;
    picture.m_height = 64;
    // With a part size equal to the picture's 64 by 64, the single part with index 0 is the whole
    // picture, so the provider has all of it after one message.
    picture.m_splitSize = 64;
    S_TSplittedTextureBuffer::S_TPart part;
    part.m_format = 2;
    part.m_index = 0;
    part.m_data = ResourceTestFiles::Encode(ResourceTestFiles::Filled(64, 64, Qt::blue), "PNG");
    picture.m_parts = {part};
    m_resources->GetImageStreamProvider()->ReceiveMessage(&picture);
    ASSERT_TRUE(m_resources->GetImageStreamProvider()->HasResource(id));
    ClearSent();
    m_resources->OnNewItem(m_resources->GetItem(id));
    EXPECT_TRUE(Sent(TChannel::kFile, S_TAskTexture::kType).isEmpty());
}

// The path in a form is chosen by another client. Each case points at a file that exists but lies
// outside the folder allowed for its location, and must end with no pixmap and a warning.
TEST_F(ResourceManagerArrival, PathsOfArrivingFormsStayInsideThisClientsFolders)
{
    const QString png = Png(QStringLiteral("secret.png"), 8, 8);
    QDir().mkpath(File(QStringLiteral("pkg/a")));
    // The package folder lies two levels below the temporary folder, so ../../secret.png leads
    // exactly to the file made above. With a wrong depth the load would fail for lack of a file
    // and prove nothing.
    m_resources->SetPackagePath(File(QStringLiteral("pkg/a/")));
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString libraries = QDir(paths->GetLibrariesFolder()).relativeFilePath(png);
    const QString cache = QDir(paths->GetUserDataFolder() + QStringLiteral("cache/")).relativeFilePath(png);
    // Both relative paths have to climb at least two folders, otherwise these cases would not test
    // leaving a folder at all.
    ASSERT_GE(libraries.count(QStringLiteral("..")), 2);
    ASSERT_GE(cache.count(QStringLiteral("..")), 2);
    struct Case
    {
        const char* name;
        quint32 id;
        int location;
        QString path;
    };
    // Each case has its own id, because the warning is recognised by the id in its text.
    const Case cases[] = {
        {"package", kShared * 3, 1, QStringLiteral("../../secret.png")},
        {"libraries", kShared * 3 + 1, 2, libraries},
        {"cache", kShared * 3 + 2, 5, cache},
        {"a local picture under a local id", kLocal + 77, 4, png},
        {"a picture without a folder", kShared * 3 + 3, 7, png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log();
        ASSERT_TRUE(Arrive(TFormBytes(c.id, kOther).Kind(1, c.location).Path(c.path.toUtf8(), kOther).Rect(0, 0, 8, 8)));
        C_TResourceImage* picture = Image(c.id);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetPixmap(), nullptr);
        const QStringList log = Log();
        EXPECT_FALSE(Opened(log, QStringLiteral("secret.png")));
        bool warned = false;
        for (const QString& line : log)
            warned |= line.startsWith(QStringLiteral("WARNING ")) && line.contains(QString::number(c.id));
        EXPECT_TRUE(warned) << log.join(QLatin1Char('\n')).toStdString();
    }
    // The control: a path inside the package folder loads.
    QFile::copy(png, File(QStringLiteral("pkg/a/inside.png")));
    ASSERT_TRUE(Arrive(TFormBytes(kShared * 3 + 9, kOther).Kind(1, 1).Path("inside.png", kOther).Rect(0, 0, 8, 8)));
    ASSERT_NE(Image(kShared * 3 + 9), nullptr);
    EXPECT_NE(Image(kShared * 3 + 9)->GetPixmap(), nullptr);
    EXPECT_TRUE(Opened(Log(), QStringLiteral("inside.png")));
}

// The hook is called for the removal itself and again when pending items are processed. The second
// call must find nothing left to delete, while telling the providers twice does no harm.
TEST_F(ResourceManagerArrival, TheRemovalHookRunsTwiceAndDeletesOnce)
{
    ASSERT_TRUE(Arrive(TFormBytes(kShared * 3, kOther).Kind(1, 4).Path("x.png", kOther).Rect(0, 0, 8, 8)));
    m_resources->RequestResource(kShared * 3);
    m_resources->RequestResource(kShared * 3);
    // Two requests lead to one question, because the id stays in the list of pending requests
    // after the first.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,true)").arg(kShared * 3)), 1);
    Images()->ReceiveMessage(ResourceTransfers::Preview(kShared * 3, ResourceTestFiles::Encode(ResourceTestFiles::Filled(4, 4, Qt::red), "JPG")).get());
    const int deleted = Deleted("C_TResource");
    {
        C_TTestWatchdog watchdog(std::chrono::seconds(20), "the removal hook");
        EXPECT_TRUE(m_resources->RemoveItem(kShared * 3));
        EXPECT_FALSE(m_resources->HasResource(kShared * 3));
        // This makes the second call to the hook; the counts below are taken after it.
        m_resources->ProcessPendingItems(true);
    }
    EXPECT_EQ(Deleted("C_TResource"), deleted + 1);
    EXPECT_FALSE(Images()->HasResource(kShared * 3)) << "the preview went with it";
    for (const char* provider :
         {"C_TResourceImageProvider", "C_TResourceStreamImageProvider", "C_TResourceStreamVideoProvider"})
        EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("%1::RemoveResource(%2)").arg(QString::fromLatin1(provider)).arg(kShared * 3)), 2)
            << provider;
    // Taken out of the pending requests: a new arrival is asked again.
    ASSERT_TRUE(Arrive(TFormBytes(kShared * 3, kOther).Kind(1, 4).Path("x.png", kOther).Rect(0, 0, 8, 8)));
    m_resources->RequestResource(kShared * 3);
    // The trace was not cleared, so 2 is the one question from before the removal and one new one.
    // It would still be 1 if the old request had stayed pending.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,true)").arg(kShared * 3)), 2);
}

// A sub-picture shows a part of its root and points to it. It has to be deleted together with the
// root, or its parent pointer would lead to a freed object.
TEST_F(ResourceManagerArrival, ARootThatLeavesTakesItsSubPicturesAlong)
{
    const quint32 root = kShared * 3;
    ASSERT_TRUE(Arrive(TFormBytes(root, kOther).Kind(1, 4).Path("p.png", kOther).Rect(0, 0, 64, 64)));
    // The third argument makes the new picture a part of the root, which therefore has to arrive
    // first.
    ASSERT_TRUE(Arrive(TFormBytes(root + 1, kOther, qint32(root)).Kind(1, 4).Path("p.png", kOther).Rect(1, 1, 8, 8)));
    ASSERT_EQ(Image(root + 1)->GetParent(), Image(root));
    const int alive = Alive("C_TResource");
    // The room removes the root alone.
    EXPECT_TRUE(m_resources->RemoveItem(root));
    m_resources->ProcessPendingItems(true);
    EXPECT_FALSE(m_resources->HasResource(root));
    EXPECT_FALSE(m_resources->HasResource(root + 1)) << "it cannot show anything without its root";
    EXPECT_TRUE(m_resources->ItemExists(root + 1)) << "its form stays";
    // Two objects fewer, the root and its part, although the room named only the root.
    EXPECT_EQ(Alive("C_TResource"), alive - 2);
    EXPECT_TRUE(Log().contains(QStringLiteral("WARNING C_TResourceManager > sub-picture %1 goes with its root %2").arg(root + 1).arg(root)));

    // The same for a local picture and a named sub-picture of it.
    const quint32 local = m_resources->CreateResource(1, 4, Png(QStringLiteral("l.png"), 8, 8), QStringLiteral("l"), true, false, 1, 0);
    // CreateSubResource takes the parent object and a rectangle inside it. The part has an id of
    // its own but goes when DeleteResource removes the parent, just as in the removal from the
    // room.
    const quint32 part = m_resources->CreateSubResource(Image(local), 0, 0, 4, 4, QStringLiteral("part"), 0xFFFF, 0, 0, 0);
    ASSERT_NE(part, 0u);
    EXPECT_TRUE(m_resources->DeleteResource(local));
    EXPECT_FALSE(m_resources->HasResource(part));
}

// RequestFullResolution answers true only if no picture is still a preview. When it answers false,
// it has asked for the missing data, and the caller has to try again later.
TEST_F(ResourceManagerArrival, FullResolutionIsRefusedWhileAPictureHoldsItsPreview)
{
    EXPECT_TRUE(m_resources->RequestFullResolution());
    ASSERT_TRUE(Arrive(TFormBytes(kShared * 3, kOther).Kind(1, 4).Path("x.png", kOther).Rect(0, 0, 8, 8)));
    // The last argument tells whether the data is the full picture. With false it counts as a
    // preview, even though its 8 by 8 pixels fill the whole rectangle.
    Image(kShared * 3)->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Filled(8, 8, Qt::red), "JPG"), false);
    ASSERT_TRUE(Image(kShared * 3)->IsPreview());
    TestSupport::TraceClear();
    EXPECT_FALSE(m_resources->RequestFullResolution());
    EXPECT_FALSE(m_resources->RequestFullResolution());
    // The second refusal adds no question, because the first one is still pending.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,true)").arg(kShared * 3)), 1);
    Image(kShared * 3)->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Filled(32, 32, Qt::red), "JPG"), true);
    EXPECT_TRUE(m_resources->RequestFullResolution());
}

// Save and Load each leave one trace line, in the order of the calls. Without shared pictures the
// folder holds the resource file and nothing else.
TEST_F(ResourceManagerArrival, SaveAndLoadAreRecorded)
{
    const QString folder = File(QStringLiteral("save/"));
    QDir().mkpath(folder);
    // A table without shared pictures: the resource file alone, read back.
    EXPECT_TRUE(m_resources->Save(folder));
    EXPECT_TRUE(m_resources->Load(folder));
    EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("C_TResourceManager::")),
              QStringList({QStringLiteral("C_TResourceManager::Save(%1)").arg(folder),
                           QStringLiteral("C_TResourceManager::Load(%1)").arg(folder)}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("res.nolu")});
}

// ---- bad input ------------------------------------------------------------------------------

TEST_F(ResourceManagerArrival, BadFormsMakeNoResourceAndKeepTheirItem)
{
    const quint32 font = m_resources->FindLocalID(QStringLiteral("verdana_medium"));
    const quint32 parent = kShared * 3;
    ASSERT_TRUE(Arrive(TFormBytes(parent, kOther).Kind(1, 4).Path("p.png", kOther).Rect(0, 0, 64, 64)));
    // A valid sub-picture is set up first, because one of the cases below uses it as a parent.
    ASSERT_TRUE(Arrive(TFormBytes(parent + 1, kOther, qint32(parent)).Kind(1, 4).Path("p.png", kOther).Rect(1, 1, 8, 8)));
    ASSERT_TRUE(m_resources->HasResource(parent + 1));
    const QByteArray bad8 = QByteArray::fromHex("ffc3283f");  // not UTF-8
    struct Case
    {
        const char* name;
        TFormBytes form;
        bool resource;
    };
    quint32 id = kShared * 3 + 100;
    // The last value tells whether a resource is expected. The braces are evaluated from left to
    // right, so the ids come out distinct: nine cases use id++, the self-parent case reads id
    // twice without changing it, and ++id moves on from there.
    const Case cases[] = {
        {"no entry 0", TFormBytes(id++, kOther).Path("p.png"), false},
        {"entry 0 of one byte", TFormBytes(id++, kOther).Entry(0, QByteArray(1, char(1))), false},
        {"type 0", TFormBytes(id++, kOther).Kind(0, 4), false},
        {"type 8", TFormBytes(id++, kOther).Kind(8, 4), false},
        {"type 10", TFormBytes(id++, kOther).Kind(10, 4), false},
        {"type 255", TFormBytes(id++, kOther).Kind(255, 4), false},
        {"location 0", TFormBytes(id++, kOther).Kind(1, 0).Path("p.png").Rect(0, 0, 8, 8), true},
        {"location 7", TFormBytes(id++, kOther).Kind(1, 7).Path("p.png").Rect(0, 0, 8, 8), true},
        {"location 255", TFormBytes(id++, kOther).Kind(6, 255).Path("p.png"), true},
        {"its own id as parent", TFormBytes(id, kOther, qint32(id)).Kind(1, 4).Rect(0, 0, 1, 1), false},
        {"a missing parent", TFormBytes(++id, kOther, qint32(kShared * 7)).Kind(1, 4).Rect(0, 0, 1, 1), false},
        {"a font as parent", TFormBytes(++id, kOther, qint32(font)).Kind(1, 4).Rect(0, 0, 1, 1), false},
        {"a sub-image as parent", TFormBytes(++id, kOther, qint32(parent + 1)).Kind(1, 4).Rect(2, 2, 1, 1), true},
        {"entry 2 of 17 bytes", TFormBytes(++id, kOther).Kind(1, 4).Path("p.png").Entry(2, QByteArray(17, '\1')), true},
        {"a stream entry 1 of 12 bytes", TFormBytes(++id, kOther).Kind(7, 4).Entry(1, QByteArray(12, '\1')), true},
        {"an entry 1 longer than it says", TFormBytes(++id, kOther).Kind(1, 4).Entry(1, TFormBytes::U16(500) + "p"), true},
        {"a path of invalid UTF-8", TFormBytes(++id, kOther).Kind(1, 1).Path(bad8).Rect(0, 0, 1, 1), true},
        {"a path with a NUL", TFormBytes(++id, kOther).Kind(1, 1).Path(QByteArray("a\0b.png", 7)).Rect(0, 0, 1, 1), true},
        {"an absolute path in the package", TFormBytes(++id, kOther).Kind(1, 1).Path("/etc/passwd").Rect(0, 0, 1, 1), true},
        {"a font without a family", TFormBytes(++id, kOther).Kind(9, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray record = c.form.Bytes();
        // The id is read back from the record, right after the version byte, so the table needs no
        // extra column for it.
        const quint32 formId = qFromLittleEndian<quint32>(record.constData() + 1);
        const int alive = Alive("C_TResource");
        // AddItem accepts even the bad forms; the refusal shows only in the missing resource.
        ASSERT_TRUE(Arrive(record));
        EXPECT_NE(m_resources->GetItem(formId), nullptr) << "the form stays";
        EXPECT_EQ(m_resources->HasResource(formId), c.resource);
        // The count of live objects also catches a resource that was created, rejected and then
        // forgotten.
        EXPECT_EQ(Alive("C_TResource"), alive + (c.resource ? 1 : 0));
        // The values do not matter. Asking for them makes the picture work with its damaged data,
        // and so does the dump.
        if (C_TResourceImage* picture = Image(formId)) {
            picture->GetPixmap();
            picture->GetWidth();
        }
        QString dump;
        m_resources->Dump(formId, dump);
    }
    // Every cut of a valid form: refused or read, never more.
    const QByteArray whole = TFormBytes(kShared * 5, kOther).Kind(1, 1).Path("p.png", kOther).Rect(0, 0, 8, 8).Bytes();
    // The whole record is 78 bytes long, so the cuts run from 0 to 77 bytes and end in the middle
    // of every field once.
    for (int n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        Arrive(whole.left(n));
        // Removal is tried whether or not the cut was accepted, so the next cut never meets a form
        // or resource with the same id.
        m_resources->RemoveItem(kShared * 5);
        m_resources->ProcessPendingItems(true);
    }
    EXPECT_TRUE(m_resources->Reset());
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(Alive("C_TResource"), 0);
}

// Starts from valid records of every kind that has a class and damages them at random. Nothing is
// expected of a single record; the test checks that the manager survives and that its books
// balance at the end.
TEST_F(ResourceManagerArrival, MutatedFormsOfEveryKind)
{
    const quint32 parent = kShared * 3;
    ASSERT_TRUE(Arrive(TFormBytes(parent, kOther).Kind(1, 4).Path("p.png", kOther).Rect(0, 0, 64, 64)));
    QList<QByteArray> seeds;
    quint32 id = kShared * 4;
    for (int location = 1; location <= 6; ++location) {
        seeds << TFormBytes(id++, kOther).Kind(1, location).Path("pics/a.png", kOther).Rect(0, 0, 8, 8).Bytes();
        seeds << TFormBytes(id++, kOther).Kind(2, location).Path("a.wav", kOther).Bytes();
        // This seed leaves out the owner after the path, so both lengths of the entry are among
        // the starting points.
        seeds << TFormBytes(id++, kOther).Kind(4, location).Path("a.y4m").Bytes();
        seeds << TFormBytes(id++, kOther).Kind(6, location).Path("a.txt", kOther).Bytes();
    }
    // The parent arrived above and stays, so an undamaged flag really leads to a root.
    seeds << TFormBytes(id++, kOther, qint32(parent)).Kind(1, 4).Path("p.png", kOther).Rect(4, 4, 8, 8).Bytes();
    seeds << TFormBytes(id++, kOther).Kind(3, 0).Bytes();
    seeds << TFormBytes(id++, kOther).Kind(5, 4).Entry(1, TFormBytes::U64(kOther) + TFormBytes::U16(64) + TFormBytes::U16(48) + QByteArray(1, '\2')).Bytes();
    seeds << TFormBytes(id++, kOther).Kind(7, 4).Entry(1, TFormBytes::U64(kOther) + TFormBytes::U16(64) + TFormBytes::U16(48) + QByteArray(1, '\1')).Bytes();
    seeds << TFormBytes(id++, kOther).Kind(9, 0).Entry(1, TFormBytes::U16(5) + "Arial").Bytes();

    // The seed is fixed and the sequence of this generator is laid down by the standard, so a
    // failing round comes back in the next run.
    std::mt19937 random(1717);
    C_TTestWatchdog watchdog(std::chrono::seconds(120), "the form fuzz");
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray record = seeds.at(int(random() % quint32(seeds.size())));
        const int edits = 1 + int(random() % 4);
        // The check for an empty record ends the edits early and also keeps the remainder below
        // from dividing by zero.
        for (int e = 0; e < edits && !record.isEmpty(); ++e) {
            const int at = int(random() % quint32(record.size()));
            // Five kinds of damage: a random byte, one flipped bit, a cut, an inserted byte, and
            // the removal of 1 to 4 bytes. Inserting and removing shift all later fields, so
            // lengths and counts no longer fit.
            switch (random() % 5) {
            case 0: record[at] = char(random()); break;
            case 1: record[at] = char(record[at] ^ char(1 << (random() % 8))); break;
            case 2: record.truncate(at); break;
            case 3: record.insert(at, char(random())); break;
            default: record.remove(at, 1 + int(random() % 4)); break;
            }
        }
        // Ids of the shared range, never the system's, so the next round finds its own.
        if (record.size() >= 5) qToLittleEndian<quint32>(kShared * 10 + quint32(round), record.data() + 1);
        if (!Arrive(record)) continue;
        ++accepted;
        const quint32 formId = kShared * 10 + quint32(round);
        if (C_TResourceImage* picture = Image(formId)) {
            picture->GetPixmap();
            picture->GetBitMask();
        }
        QString dump;
        m_resources->Dump(formId, dump);
        // One round in three removes its form at once, and the others stay, so that creation is
        // tested both with and without earlier leftovers.
        if (round % 3 == 0) {
            m_resources->RemoveItem(formId);
            m_resources->ProcessPendingItems(true);
        }
    }
    // Makes sure that the damage is mild enough: if nearly every record were refused, the code
    // behind AddItem would hardly run.
    EXPECT_GT(accepted, 100);
    for (quint32 resource : m_resources->GetResourceIDs())
        if (resource >= kShared && resource < kLocal) { EXPECT_TRUE(m_resources->ItemExists(resource)) << resource; }
    EXPECT_TRUE(m_resources->Reset());
    m_resources->ProcessPendingItems(true);
    // Textures and masks are counted too, since a picture can be freed while something it shared
    // stays behind.
    for (const char* counter : {"C_TResource", "C_TTexture", "C_TBitMask"}) EXPECT_EQ(Alive(counter), 0) << counter;
}
