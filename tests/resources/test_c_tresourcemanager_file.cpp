// The resource file "res.nolu" of a saved table: what Save writes and reports, Load's rules
// (ids, versions, the "_low_res" fallback, the copy, registration and publication), paths
// that would leave the save folder, damaged files, and the mark on paths that came from
// another user's form.
#include "c_tcontactserver.h"
#include "c_tfilestoredouble.h"
#include "c_tpathmanager.h"
#include "c_tresourcemanagerworld.h"
#include "i_tserialize.h"
#include "s_tnewresourcedata.h"
#include "s_ttexturebuffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QtEndian>

#include <random>

namespace {
// kFileMe is the user SetUp joins as, so loaded pictures are expected to belong to it. kFileOther
// stands for somebody else in the room.
constexpr quint64 kFileMe = 5;
constexpr quint64 kFileOther = 7;
// The newline is part of the constant. Tests append records straight after it, and the cut test
// counts its four bytes when it works out where the first record ends.
const QByteArray kFileVersion = QByteArrayLiteral("5.2\n");

// The length field before a record, low byte first whatever the host's byte order: 300 becomes the
// bytes 2C 01.
QByteArray FileU16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The records of a resource file after its version line, cut as a reader cuts them.
QList<QByteArray> FileRecords(const QByteArray& file)
{
    // Without a newline indexOf gives -1, so the walk starts at byte 0. A length that runs past
    // the end yields a shortened record, because mid stops at the end of the array, and the loop
    // then ends. A single leftover byte is too short for a length field and is ignored.
    QList<QByteArray> out;
    int at = file.indexOf('\n') + 1;
    while (at + 2 <= file.size()) {
        const int n = quint8(file[at]) | (quint8(file[at + 1]) << 8);
        at += 2;
        out << file.mid(at, n);
        at += n;
    }
    return out;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

// Fixture for a client that has joined as kFileMe and has an empty save folder. Tests usually save
// or write a file by hand, call Empty to drop what the manager holds, then Load and look at the
// resources, the sent messages, the log and the trace. Those records accumulate, so they are
// cleared just before the step under test.
class ResourceFile : public C_TResourceManagerWorld
{
protected:
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        Join(kFileMe, 0);
        m_folder = File(QStringLiteral("save/"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // Attached after the set-up steps, and m_gui's address is handed over, so TearDown has to
        // detach it while the member still exists.
        m_main->AttachGUI(&m_gui);
        Log();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        // Detached before the base class tears down, so nothing done there can reach the recording
        // GUI.
        m_main->AttachGUI(nullptr);
        C_TResourceManagerWorld::TearDown();
    }

    // The texts of the messages 74 sent so far, each with its integer or the asynchronous
    // route ("A"); the list is cleared.
    QStringList Progress()
    {
        QStringList texts;
        for (const auto& call : m_gui.m_calls) {
            if (call.code != TGuiMessage::CORE_PROGRESS) continue;
            const bool asynch = call.operation == QStringLiteral("MessageFromCoreForceAsynch");
            texts << (asynch ? QStringLiteral("A") : QString::number(call.value)) + QLatin1Char(' ') + call.text;
        }
        // The whole list goes, including calls with other codes. A bare Progress() therefore
        // serves to discard what earlier steps reported.
        m_gui.m_calls.clear();
        return texts;
    }
    static QString Hashed(const QString& path) { return "C_TSaveManager::UpdateHashFile(" + path + ")"; }
    QStringList Hashes() const { return TestSupport::Trace().filter(QStringLiteral("UpdateHashFile")); }

    // 3355443 from "a.PNG" and 3355444 held only in memory (its file gone), without alpha.
    void TwoPictures()
    {
        ASSERT_EQ(m_resources->CreateResource(1, 4, Png(QStringLiteral("a.PNG"), 40, 30, Qt::red), QString(), true,
                                              false, 1, 0),
                  kShared);
        QImage opaque(20, 10, QImage::Format_RGB32);
        opaque.fill(Qt::blue);
        const QString b = File(QStringLiteral("b.png"));
        ASSERT_TRUE(ResourceTestFiles::Save(opaque, b, "PNG"));
        ASSERT_EQ(m_resources->CreateResource(1, 4, b, QString(), true, false, 1, 0), kShared + 1);
        // Asking for the pixmap makes the picture read its file. This has to happen before the
        // remove below, or there would be no pixels left to save.
        ASSERT_NE(Image(kShared + 1)->GetPixmap(), nullptr);
        ASSERT_TRUE(QFile::remove(b));
    }
    // The manager as a table starts: no resource but the system ones, nothing sent.
    void Empty()
    {
        // Clear comes first and the system resources are made anew, because the tests compare
        // against a manager that holds them. The three record-clearing calls come last so that
        // traces of this rebuild are not counted as effects of a later Load.
        m_resources->Clear();
        ASSERT_TRUE(m_resources->InitSystemResources());
        ClearSent();
        Log();
        TestSupport::TraceClear();
    }
    // A record as Save writes it: a picture's form at TLocal, released.
    static QByteArray Record(quint32 id, const QString& path, const QRect& rect = QRect(0, 0, 8, 8))
    {
        C_TResourceImage picture(nullptr, I_TResource::TLocal);
        picture.SetID(id);
        picture.SetPath(path);
        picture.SetRect(rect.x(), rect.y(), rect.width(), rect.height());
        // The caller owns the item and deletes it below. Release comes before Serialize so that
        // the bytes show the released state; the records that Save writes read back with owner 0.
        C_TSynchResource* item = picture.ToSynchItem(666);
        item->Release();
        const QByteArray bytes = item->Serialize();
        delete item;
        return bytes;
    }
    // The length goes into 16 bits, so a record handed in here must stay below 65536 bytes or its
    // length would wrap.
    static QByteArray Entry(const QByteArray& record) { return FileU16(quint16(record.size())) + record; }
    void WriteFile(const QByteArray& bytes) { ASSERT_TRUE(ResourceTestFiles::WriteBytes(m_folder + "res.nolu", bytes)); }
    // Load puts its copies in this folder, so a listing taken before and after shows whether a
    // copy was made.
    QStringList Generated() const
    {
        return QDir(C_TPathManager::GetInstance()->GetGeneratedFolder()).entryList(QDir::Files);
    }
    // The shared pictures the manager holds.
    QList<quint32> Pictures() const
    {
        QList<quint32> out;
        // The id list also holds the system resources; IsLocalImage keeps those out, so an empty
        // result means that no picture was loaded.
        for (quint32 id : m_resources->GetResourceIDs())
            if (m_resources->IsLocalImage(id)) out << id;
        return out;
    }

    C_TRecordingAdminGUI m_gui;
    QString m_folder;
};

// ---- save -----------------------------------------------------------------------------------

TEST_F(ResourceFile, ATableWithoutPicturesSavesTheVersionLineAlone)
{
    EXPECT_TRUE(m_resources->Save(m_folder));
    EXPECT_EQ(FileBytes(m_folder + "res.nolu"), QByteArray("\x35\x2E\x32\x0A"));
    // Progress counts 20 for each picture. With none the total is 0, and the single opening
    // message is still sent.
    EXPECT_EQ(Progress(), QStringList{"1 0#|:|~0"});
    EXPECT_EQ(Hashes(), QStringList{Hashed(m_folder + "res.nolu")});
}

TEST_F(ResourceFile, SaveWritesEachPictureBesideItsRecord)
{
    TwoPictures();
    Progress();
    TestSupport::TraceClear();
    ASSERT_TRUE(m_resources->Save(m_folder));

    // Two pictures make a total of 2 * 20 = 40: one message at 0, then one step of 20 for each
    // picture.
    EXPECT_EQ(Progress(), (QStringList{"1 0#|:|~40", "1 20#|:|~40", "1 40#|:|~40"}));
    // The picture with a file comes out as PNG, while the opaque one held in memory is encoded as
    // JPG. The name is the resource id in both cases.
    EXPECT_EQ(QImage(m_folder + "3355443.png").size(), QSize(40, 30));
    EXPECT_EQ(QImage(m_folder + "3355444.JPG").size(), QSize(20, 10));
    const QByteArray file = FileBytes(m_folder + "res.nolu");
    ASSERT_TRUE(file.startsWith(kFileVersion));
    const QList<QByteArray> records = FileRecords(file);
    ASSERT_EQ(records.size(), 2);
    const QStringList paths{"3355443.png", "3355444.JPG"};
    for (int i = 0; i < 2; ++i) {
        // The form is built with TPackage on purpose different from what is expected, so TLocal
        // further down can only have come from the record.
        C_TSynchResource form(I_TResource::TBitmap, I_TResource::TPackage);
        ASSERT_TRUE(form.Deserialize(records[i]));
        EXPECT_EQ(form.GetID(), kShared + quint32(i));
        EXPECT_EQ(form.GetOwner(), 0u);
        EXPECT_EQ(form.GetResType(), I_TResource::TBitmap);
        EXPECT_EQ(form.GetResLocation(), I_TResource::TLocal);
        // The path is the first string of the entry. It is stored as a bare file name, so a save
        // folder can be moved and still load.
        EXPECT_EQ(C_TSynchResource::S_TReader(form.GetData(C_TSynchResource::kEntryFields)).String(), paths[i]);
    }
    // The hash list names each picture, then the file after its rename.
    EXPECT_EQ(Hashes(), (QStringList{Hashed(m_folder + "3355443.png"), Hashed(m_folder + "3355444.JPG"),
                                     Hashed(m_folder + "res.nolu")}));
}

// The save workers save a copy on a thread of their own: the same file, and the messages 74
// by the queued route.
TEST_F(ResourceFile, ACloneSavesTheSameFileOffTheGuiThread)
{
    TwoPictures();
    const QString copyFolder = File(QStringLiteral("copy/"));
    ASSERT_TRUE(QDir().mkpath(copyFolder));
    // The clone carries its own copy of the pictures, including the one that has no file any more,
    // which is what lets another thread save it.
    C_TResourceManager* clone = m_resources->Clone();
    ASSERT_NE(clone, nullptr);
    Progress();
    bool saved = false;
    // The lambda uses saved, clone and copyFolder by reference, so the wait below must finish
    // before these locals go out of scope. The clone is also deleted on the worker thread.
    QThread* worker = QThread::create([&] {
        saved = clone->Save(copyFolder);
        delete clone;
    });
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    delete worker;
    // Runs what the worker queued for this thread, so that Progress sees it. Without this the
    // queued messages could still be waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved);
    EXPECT_EQ(Progress(), (QStringList{"A 0#|:|~40", "A 20#|:|~40", "A 40#|:|~40"}));

    // The original is saved only now, after the clone, to give the reference files for the
    // comparison.
    ASSERT_TRUE(m_resources->Save(m_folder));
    EXPECT_EQ(FileBytes(copyFolder + "res.nolu"), FileBytes(m_folder + "res.nolu"));
    EXPECT_EQ(QImage(copyFolder + "3355444.JPG").size(), QSize(20, 10));
    EXPECT_EQ(FileBytes(copyFolder + "3355443.png"), FileBytes(m_folder + "3355443.png"));
}

// A write that fails (a full disk) or a folder that cannot take the file: false, the old
// file byte for byte, no hash entry for it.
TEST_F(ResourceFile, AFailedSaveLeavesTheOldFileWhole)
{
    TwoPictures();
    ASSERT_TRUE(m_resources->Save(m_folder));
    const QByteArray before = FileBytes(m_folder + "res.nolu");
    // A third picture makes the next file differ from the saved one. Otherwise an overwritten file
    // could not be told from one left alone.
    ASSERT_EQ(m_resources->CreateResource(1, 4, Png(QStringLiteral("c.png"), 4, 4), QString(), true, false, 1, 0),
              kShared + 2);
    for (int writes : {0, 1, 2}) {
        // The failure is set in a store shared by the process, so each round ends by clearing it.
        // The three values make the write break at different points.
        TestSupport::FileStore().FailWrites(QStringLiteral("res.nolu"), writes);
        TestSupport::TraceClear();
        Log();
        EXPECT_FALSE(m_resources->Save(m_folder)) << writes;
        EXPECT_EQ(FileBytes(m_folder + "res.nolu"), before) << writes;
        // Only the entry for res.nolu is ruled out here. The pictures are separate files and may
        // have been hashed before the failure.
        EXPECT_FALSE(Hashes().contains(Hashed(m_folder + "res.nolu"))) << writes;
        EXPECT_EQ(Log().filter(QStringLiteral("ERROR  C_TResourceManager::Save() > cannot write ")).size(), 1);
        TestSupport::FileStore().Clear();
    }
    // No folder: nothing is reported.
    Progress();
    EXPECT_FALSE(m_resources->Save(File(QStringLiteral("none/"))));
    EXPECT_TRUE(Progress().isEmpty());
}

// ---- load -----------------------------------------------------------------------------------

TEST_F(ResourceFile, LoadBringsThePicturesBackAsTheLocalUsers)
{
    TwoPictures();
    ASSERT_TRUE(m_resources->Save(m_folder));
    Empty();
    const QStringList generatedBefore = Generated();
    // Created after Empty, and the trace is cleared next, so the ticks counted below are those of
    // Load alone.
    C_TContactServer::CreateMyContactServer("CR-test", 0x7f000001, {9200});
    TestSupport::TraceClear();

    ASSERT_TRUE(m_resources->Load(m_folder));
    EXPECT_EQ(Pictures(), (QList<quint32>{kShared, kShared + 1}));
    const QString generated = C_TPathManager::GetInstance()->GetGeneratedFolder();
    const QStringList saved{"3355443.png", "3355444.JPG"};
    for (int i = 0; i < 2; ++i) {
        const quint32 id = kShared + quint32(i);
        C_TResourceImage* picture = Image(id);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetLocation(), I_TResource::TLocal);
        // The file stores owner 0, so this id cannot come from the record: Load gives the picture
        // to the local user.
        EXPECT_EQ(picture->GetOwner(), kFileMe);
        EXPECT_TRUE(picture->GetNoMask());
        EXPECT_FALSE(picture->HasForeignPath());
        // The picture points at a copy in the generated folder, not into the save, and the copy
        // matches the saved file byte for byte.
        EXPECT_TRUE(picture->GetPath().startsWith(generated)) << picture->GetPath().toStdString();
        EXPECT_EQ(FileBytes(picture->GetPath()), FileBytes(m_folder + saved[i]));
        EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles(%1,,%2,false)")
                                              .arg(id)
                                              .arg(picture->GetPath())),
                  1);
    }
    EXPECT_EQ(Generated().size(), generatedBefore.size() + 2);
    QList<quint32> announced;
    // In a serialized item byte 0 is the format and bytes 1 to 4 are the id, low byte first: 33 33
    // 33 00 gives 3355443.
    for (S_TMessage* m : Sent(TChannel::kLogical, S_TAskAddItem::kResourceType))
        announced << qFromLittleEndian<quint32>(static_cast<S_TAskAddItem*>(m)->m_item->Serialize().constData() + 1);
    EXPECT_EQ(announced, (QList<quint32>{kShared, kShared + 1}));
    // One tick before the records and one after.
    const QStringList trace = TestSupport::Trace();
    // Keeps just the contact server and texture calls and cuts their arguments off, so the
    // comparison is about order alone.
    QStringList steps;
    for (const QString& entry : trace)
        if (entry.startsWith("C_TContactServer::") || entry.startsWith("C_TResourceImageProvider::GenerateTextureFromfiles"))
            steps << entry.section(QLatin1Char('('), 0, 0);
    EXPECT_EQ(steps, (QStringList{"C_TContactServer::Update", "C_TContactServer::SendPendingMessages",
                                  "C_TResourceImageProvider::GenerateTextureFromfiles",
                                  "C_TResourceImageProvider::GenerateTextureFromfiles", "C_TContactServer::Update",
                                  "C_TContactServer::SendPendingMessages"}));
    // The contact server is reached through static calls and is not a member of the fixture, so
    // the test that created it releases it.
    C_TContactServer::Release(true);
}

// What the image provider sends for the loaded pictures; needs its registration to make the
// data and the preview.
TEST_F(ResourceFile, LoadProviderMessagesShareEachPicture)
{
    TwoPictures();
    ASSERT_TRUE(m_resources->Save(m_folder));
    Empty();
    ASSERT_TRUE(m_resources->Load(m_folder));
    // These travel on the file channel, apart from the announcements on the logical one. The ids
    // are checked for the descriptions, while the texture buffers are only counted.
    QList<quint32> described;
    for (S_TMessage* m : Sent(TChannel::kFile, S_TNewResourceData::kType)) described << static_cast<S_TNewResourceData*>(m)->m_resID;
    EXPECT_EQ(described, (QList<quint32>{kShared, kShared + 1}));
    EXPECT_EQ(Sent(TChannel::kFile, S_TTextureBuffer::kType).size(), 2);
}

TEST_F(ResourceFile, LoadFollowsTheFileRules)
{
    const QString png = Png(QStringLiteral("save/3355443.png"), 8, 8);
    // Only the low resolution file exists for 3355444, so a record naming 3355444.png can load
    // solely through the fallback name.
    Png(QStringLiteral("save/3355444_low_res.png"), 4, 4);
    struct S_Case
    {
        const char* name;
        QByteArray file;
        QList<quint32> made;
        QStringList lines;  // each must be in the log
    };
    const QByteArray good = Entry(Record(kShared, "3355443.png"));
    // With 4 or 0 in the first byte the reader takes the id from bytes 0 to 3 instead of 1 to 4.
    // The bytes 04 33 33 33 then read as 0x33333304, which is 858993412 and outside the shared
    // range, so the record is skipped.
    QByteArray oldFour = Record(kShared, "x.png");
    oldFour[0] = 4;  // an id from bytes 0-3: 0x33333304
    QByteArray oldZero = Record(kShared, "x.png");
    oldZero[0] = 0;  // 0x33333300
    // Version 0.11 uses the stored path as it is, while 0.12 and 5.2 join it to the save folder.
    // For a missing file the suffix _low_res goes before the extension, so the error names
    // 3355445_low_res.png, the last name tried. A zero length is stepped over and the next record
    // is still read. A length field with nothing behind it ends the reading without harm to
    // earlier records.
    const S_Case cases[] = {
        {"version 5.2", kFileVersion + good, {kShared}, {"LOG1  C_TResourceManager::Load() > 3355443.png"}},
        {"format byte 4", kFileVersion + Entry(oldFour), {}, {"WARNING  C_TResourceManager::Load() > record of res 858993412 has no shared id, skipped"}},
        {"format byte 0", kFileVersion + Entry(oldZero), {}, {"WARNING  C_TResourceManager::Load() > record of res 858993408 has no shared id, skipped"}},
        {"0.11 path as stored", "0.11\n" + Entry(Record(kShared, png)), {kShared}, {"LOG1  C_TResourceManager::Load() > " + png}},
        {"0.12 relative", "0.12\n" + good, {kShared}, {}},
        {"low res",
         kFileVersion + Entry(Record(kShared + 1, "3355444.png")),
         {kShared + 1},
         {"LOG1  C_TResourceManager::Load() > " + m_folder + "3355444.png does not exist, try low res."}},
        {"missing",
         kFileVersion + Entry(Record(kShared + 2, "3355445.png")),
         {},
         {"ERROR  C_TResourceManager::Load() > " + m_folder + "3355445_low_res.png does not exist."}},
        {"trailing length field", kFileVersion + good + FileU16(9), {kShared}, {}},
        {"zero length, then a record", kFileVersion + FileU16(0) + good, {kShared}, {}},
        {"no version line", good, {}, {}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Empty();
        WriteFile(c.file);
        // True even where no picture comes out: a bad record costs that record, not the load.
        // False is expected below for a folder that has no res.nolu.
        EXPECT_TRUE(m_resources->Load(m_folder));
        EXPECT_EQ(Pictures(), c.made);
        const QStringList log = Log();
        for (const QString& line : c.lines) EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join('\n').toStdString();
        EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), c.made.size());
    }
    Empty();
    EXPECT_FALSE(m_resources->Load(File(QStringLiteral("none/"))));
}

TEST_F(ResourceFile, ASecondLoadMakesNothing)
{
    TwoPictures();
    ASSERT_TRUE(m_resources->Save(m_folder));
    Empty();
    ASSERT_TRUE(m_resources->Load(m_folder));
    // Taken after the first load. There is no Empty before the second one, so both ids are already
    // in use and a second copy would show up as an extra name.
    const QStringList generated = Generated();
    const QString first = Image(kShared)->GetPath();
    ClearSent();
    Log();
    ASSERT_TRUE(m_resources->Load(m_folder));
    EXPECT_EQ(Log().filter(QStringLiteral("already existing")),
              (QStringList{"LOG1  C_TResourceManager::Load() > loading an already existing resources 3355443 - should not happen, maybe save is bad",
                           "LOG1  C_TResourceManager::Load() > loading an already existing resources 3355444 - should not happen, maybe save is bad"}));
    EXPECT_EQ(Image(kShared)->GetPath(), first);
    EXPECT_EQ(Generated(), generated);
    EXPECT_TRUE(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).isEmpty());
}

// A sub-picture is saved as a picture of its own: no parent, its own part of the root as a
// file, its size; it loads showing the same pixels, whether the root is a file or is held in
// memory (and saved from a clone).
TEST_F(ResourceFile, ASavedSubPictureLoadsAsAPictureOfItsOwn)
{
    // Red with a blue lower right quarter and one green pixel at (5,6), which lands at (1,2) in
    // the part cut from (4,4). Because that spot is off the diagonal and off centre, a shifted,
    // mirrored or transposed cut would be noticed.
    QImage quarters(8, 8, QImage::Format_RGB32);
    quarters.fill(Qt::red);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) quarters.setPixel(x, y, qRgb(0, 0, 255));
    quarters.setPixel(5, 6, qRgb(0, 255, 0));
    const QString root = File(QStringLiteral("root.png"));
    ASSERT_TRUE(ResourceTestFiles::Save(quarters, root, "PNG"));
    for (const bool fromClone : {false, true}) {
        SCOPED_TRACE(fromClone);
        Empty();
        const quint32 rootId = m_resources->CreateResource(1, 4, root, QString(), true, false, 1, 0);
        ASSERT_NE(rootId, 0u);
        if (fromClone) {
            // The root held only in memory.
            ASSERT_NE(Image(rootId)->GetPixmap(), nullptr);
            Image(rootId)->SetPath(File(QStringLiteral("gone.png")));
        }
        const quint32 sub = m_resources->CreateSubResource(Image(rootId), 4, 4, 4, 4, QString(), 0xFFFF, 0, 0, 0);
        ASSERT_EQ(sub, rootId + 1);
        // The bool is formatted as a number, giving sub0/ and sub1/, so the second round does not
        // meet files of the first.
        const QString folder = File(QStringLiteral("sub%1/").arg(fromClone));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (fromClone) {
            std::unique_ptr<C_TResourceManager> clone(m_resources->Clone());
            bool saved = false;
            std::unique_ptr<QThread> worker(QThread::create([&] { saved = clone->Save(folder); }));
            worker->start();
            ASSERT_TRUE(worker->wait(30000));
            ASSERT_TRUE(saved);
        } else {
            ASSERT_TRUE(m_resources->Save(folder));
        }
        // PNG loses nothing, so exact equality is fair. Both sides are brought to RGB32 because
        // QImage equality also compares the format.
        EXPECT_EQ(QImage(folder + QString::number(sub) + ".PNG").convertToFormat(QImage::Format_RGB32),
                  quarters.copy(4, 4, 4, 4));
        const QList<QByteArray> records = FileRecords(FileBytes(folder + "res.nolu"));
        ASSERT_EQ(records.size(), 2);
        C_TSynchResource form(I_TResource::TBitmap, I_TResource::TPackage);
        // The sub-picture has the higher id and so is the second record. Parent 0 means that it
        // loads without needing the root.
        ASSERT_TRUE(form.Deserialize(records[1]));
        EXPECT_EQ(form.GetParentID(), 0u);

        Empty();
        ASSERT_TRUE(m_resources->Load(folder));
        C_TResourceImage* loaded = Image(sub);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetParent(), nullptr);
        // The origin becomes (0,0) because the saved file holds only the 4 by 4 part. Keeping the
        // old origin (4,4) would point beyond that image.
        EXPECT_EQ(QRect(loaded->GetX(), loaded->GetY(), loaded->GetWidth(), loaded->GetHeight()), QRect(0, 0, 4, 4));
        C_TTexture* shown = loaded->GetPixmap();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->toImage().convertToFormat(QImage::Format_RGB32), quarters.copy(4, 4, 4, 4));
    }
}

// ---- paths that leave the save folder -------------------------------------------------------

TEST_F(ResourceFile, APictureIsTakenOnlyFromInsideTheSaveFolder)
{
    // A real picture, so a refusal in the cases below comes from where the file lies and not from
    // its absence.
    const QString outside = Png(QStringLiteral("out.png"), 8, 8);
    Png(QStringLiteral("save/sub/keep.png"), 8, 8);
    // By name the link lies inside the folder, but it leads outside. Comparing path text alone
    // would let it through.
    ASSERT_TRUE(QFile::link(outside, m_folder + "link.png"));
    const QString inside = Png(QStringLiteral("save/in.png"), 8, 8);
    struct S_Case
    {
        QByteArray version;
        QString path;
        bool loads;
    };
    // The path sub/../../out.png goes into sub, back to the save folder and then above it. The
    // backslash form has to be refused as well. An absolute path is fine in version 0.11 as long
    // as the file lies in the folder, and plain subfolders are allowed.
    const S_Case cases[] = {
        {"5.2", "../out.png", false},
        {"5.2", "sub/../../out.png", false},
        {"5.2", "sub\\..\\..\\out.png", false},
        {"5.2", "link.png", false},
        // Refused before any lookup, even where it would stay inside.
        {"5.2", "sub/../in.png", false},
        {"0.11", outside, false},
        {"0.11", m_folder + "sub/../../out.png", false},
        {"0.11", inside, true},
        {"5.2", "sub/keep.png", true},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE((c.version + " " + c.path).toStdString());
        Empty();
        const QStringList generated = Generated();
        WriteFile(c.version + "\n" + Entry(Record(kShared, c.path)));
        EXPECT_TRUE(m_resources->Load(m_folder));
        const QStringList log = Log();
        EXPECT_EQ(m_resources->HasResource(kShared), c.loads);
        // A refused picture leaves no copy behind, so the check has to come before the copying.
        EXPECT_EQ(Generated().size(), generated.size() + (c.loads ? 1 : 0));
        EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), c.loads ? 1 : 0);
        if (!c.loads) {
            // Nothing about the refused file may go out to others either, neither its description
            // nor its pixels.
            EXPECT_TRUE(Sent(TChannel::kFile, S_TNewResourceData::kType).isEmpty());
            EXPECT_TRUE(Sent(TChannel::kFile, S_TTextureBuffer::kType).isEmpty());
        }
        EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("GenerateTextureFromfiles")).size(), c.loads ? 1 : 0);
        if (!c.loads)
            EXPECT_TRUE(log.contains("ERROR  C_TResourceManager::Load() > " + c.path + " is outside the save folder."))
                << log.join('\n').toStdString();
    }
}

// ---- damaged files --------------------------------------------------------------------------

// Versions, every cut of a valid file, record lengths, and records that give nothing: a
// reader never fails on them, and only whole pictures from the folder come back.
TEST_F(ResourceFile, DamagedFilesGiveWhatTheyHoldAndNothingElse)
{
    Png(QStringLiteral("save/3355443.png"), 8, 8);
    const QByteArray good = Entry(Record(kShared, "3355443.png"));
    // The first two have no usable version, so nothing loads. A version newer than the current
    // one, 99.0, is read by the same rules as 5.2.
    for (const QByteArray& version : {QByteArray(""), QByteArray("abc\n"), QByteArray("0.11\n"), QByteArray("0.12\n"),
                                      QByteArray("5.2\n"), QByteArray("99.0\n")}) {
        SCOPED_TRACE(version.toStdString());
        Empty();
        WriteFile(version + good);
        EXPECT_TRUE(m_resources->Load(m_folder));
        // The old versions take the stored name as it stands, which is not the folder's file.
        const bool relative = version == "0.12\n" || version == "5.2\n" || version == "99.0\n";
        EXPECT_EQ(m_resources->HasResource(kShared), relative);
    }
    const QByteArray file = kFileVersion + good + good;
    // The picture appears as soon as the first record is whole. If good were 100 bytes, cuts 0 to
    // 103 would give nothing and 104 onwards the picture. The second record repeats the id and so
    // adds nothing.
    for (int cut = 0; cut <= file.size(); ++cut) {
        Empty();
        WriteFile(file.left(cut));
        ASSERT_TRUE(m_resources->Load(m_folder));
        EXPECT_EQ(m_resources->HasResource(kShared), cut >= kFileVersion.size() + good.size()) << cut;
    }
    struct S_Case
    {
        const char* name;
        QByteArray records;
    };
    // Entry 0 (key 0, two bytes): kind 1, location 4.
    const QByteArray kind("\x00\x00\x02\x00\x01\x04", 6);
    QByteArray font = Record(kShared, "3355443.png");
    // If the pattern were not found, indexOf would give -1 and the edit below would change byte 3,
    // part of the id. The package record starts from the same bytes, so this one check covers
    // both.
    ASSERT_GE(font.indexOf(kind), 0);
    font[font.indexOf(kind) + 4] = char(I_TResource::TText);
    QByteArray package = Record(kShared, "3355443.png");
    package[package.indexOf(kind) + 5] = char(I_TResource::TPackage);
    // Each entry must give nothing for its own reason: a length beyond the end, bytes that do not
    // decode, an id outside the shared range, a kind or location that is not a local picture, or a
    // record too short to hold an id.
    const S_Case cases[] = {
        {"overlong length", FileU16(0xFFFF) + Record(kShared, "3355443.png")},
        {"undecodable", Entry(QByteArray(40, '\x03'))},
        {"id 0", Entry(Record(0, "3355443.png"))},
        {"a placeholder's id", Entry(Record(1, "3355443.png"))},
        {"a local name's id", Entry(Record(406008700, "3355443.png"))},
        {"a font", Entry(font)},
        {"a package picture", Entry(package)},
        {"short", Entry(QByteArray("\x03\x33", 2))},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Empty();
        // The complete id list is compared, not just Pictures(), so a record that replaced or
        // added a resource of another kind would be seen too.
        const QList<quint32> before = m_resources->GetResourceIDs();
        WriteFile(kFileVersion + c.records);
        EXPECT_TRUE(m_resources->Load(m_folder));
        EXPECT_EQ(m_resources->GetResourceIDs(), before);
        EXPECT_TRUE(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).isEmpty());
    }
}

// Seeded mutations of a valid file (bit flips, cuts, duplicated and dropped bytes), bounded:
// every load ends, and whatever comes back is a shared picture copied from the folder.
TEST_F(ResourceFile, MutatedFilesLoadSafely)
{
    Png(QStringLiteral("save/3355443.png"), 8, 8);
    Png(QStringLiteral("save/3355444_low_res.png"), 8, 8);
    const QByteArray valid = kFileVersion + Entry(Record(kShared, "3355443.png")) + Entry(Record(kShared + 1, "3355444.png"));
    const QString generated = C_TPathManager::GetInstance()->GetGeneratedFolder();
    // The fixed seed and the use of plain remainders instead of a distribution give the same
    // sequence on each standard library, so a failing round number can be repeated.
    std::mt19937 random(20261228);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = valid;
        const int edits = 1 + int(random() % 4);
        // A cut at position 0 empties the array. The loop stops there, since the remainder by the
        // size would otherwise divide by zero.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = int(random() % quint32(bytes.size()));
            switch (random() % 4) {
            case 0: bytes[at] = char(bytes[at] ^ char(1 << (random() % 8))); break;
            case 1: bytes.truncate(at); break;
            // Repeats up to 16 bytes in place, which shifts the later length fields so that the
            // reader meets them out of step. The removal below does the same in the other
            // direction.
            case 2: bytes.insert(at, bytes.mid(at, 1 + int(random() % 16))); break;
            default: bytes.remove(at, 1 + int(random() % 8)); break;
            }
        }
        Empty();
        WriteFile(bytes);
        ASSERT_TRUE(m_resources->Load(m_folder)) << round;
        EXPECT_FALSE(m_resources->HasResource(0)) << round;
        for (quint32 id : m_resources->GetResourceIDs()) {
            // A mutation can turn the id into a different shared one, so the check covers the
            // whole shared range, first id included and first local id excluded, and skips system
            // resources.
            if (id < C_TResourceManager::kFirstSharedID || id >= C_TSynchCommonManager::kFirstLocalID) continue;
            ASSERT_TRUE(m_resources->IsLocalImage(id)) << round << " " << id;
            // Whatever path the damaged record held, the picture must point at a copy in the
            // generated folder.
            EXPECT_TRUE(Image(id)->GetPath().startsWith(generated)) << round;
        }
    }
}

// ---- paths that came from another user ------------------------------------------------------

// A form from the room that names a file here, whoever it says owns it: the path is marked,
// never opened, and a save writes the picture from memory, not that file.
TEST_F(ResourceFile, AReceivedPathIsNeverOpened)
{
    const QString secret = Png(QStringLiteral("secret.png"), 16, 16, Qt::green);
    // The second round claims this client as the owner. The mark must not depend on that, since
    // the sender chooses the owner field.
    for (quint64 owner : {kFileOther, kFileMe}) {
        SCOPED_TRACE(owner);
        Empty();
        C_TResourceImage source(nullptr, I_TResource::TLocal);
        source.SetID(kShared + 5);
        source.SetPath(secret);
        source.SetOwner(owner);
        source.SetRect(0, 0, 16, 16);
        C_TSynchResource* sent = source.ToSynchItem(owner);
        // The form goes through serialization and AddItem as one received from the room would,
        // because that is the route on which the path gets its mark.
        I_TSynchItem* item = m_resources->NewItem();
        ASSERT_TRUE(dynamic_cast<I_TSerialize*>(item)->Deserialize(sent->Serialize()));
        delete sent;
        ASSERT_TRUE(m_resources->AddItem(item));
        C_TResourceImage* picture = Image(kShared + 5);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->HasForeignPath());
        // The path is kept as received. It is the mark, not an emptied path, that stops it from
        // being opened.
        EXPECT_EQ(picture->GetPath(), secret);

        // Not opened, even once it is no longer live.
        picture->SetLive(false);
        picture->LoadRessource();
        EXPECT_EQ(picture->GetTexture(), nullptr);
        // The log holds no line that mentions the path, so not even an attempt to load it was
        // reported.
        EXPECT_TRUE(Log().filter(secret).isEmpty());

        // A clone keeps the mark.
        std::unique_ptr<C_TResourceManager> clone(m_resources->Clone());
        auto* copy = dynamic_cast<C_TResourceImage*>(clone->GetMappedResource(kShared + 5));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->HasForeignPath());
        clone.reset();

        // Only what arrived is saved: nothing while nothing came, then the preview.
        const QString folder = File(QStringLiteral("save%1/").arg(owner));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(m_resources->Save(folder));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"res.nolu"});
        // The preview is 4 by 4, while the form and the file named in it are 16 by 16. The size of
        // the saved picture therefore shows that it came from the received data. It is saved under
        // the _low_res name, with 3355443 + 5 = 3355448 as its id.
        picture->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Filled(4, 4, Qt::red), "JPG"), false);
        ASSERT_TRUE(m_resources->Save(folder));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"3355448_low_res.JPG", "res.nolu"}));
        EXPECT_EQ(QImage(folder + "3355448_low_res.JPG").size(), QSize(4, 4));

        // A path this client sets is its own.
        picture->SetPath(secret);
        EXPECT_FALSE(picture->HasForeignPath());
    }
}

// A package picture resolves inside this client's package folder: not marked.
TEST_F(ResourceFile, AReceivedPackagePathIsNotMarked)
{
    // Sent by another user just like the local form above, so the location in the form is what
    // makes the difference to the mark.
    C_TResourceImage source(nullptr, I_TResource::TPackage);
    source.SetID(kShared + 5);
    source.SetPath(QStringLiteral("pictures/a.png"));
    C_TSynchResource* sent = source.ToSynchItem(kFileOther);
    I_TSynchItem* item = m_resources->NewItem();
    ASSERT_TRUE(dynamic_cast<I_TSerialize*>(item)->Deserialize(sent->Serialize()));
    delete sent;
    ASSERT_TRUE(m_resources->AddItem(item));
    ASSERT_NE(Image(kShared + 5), nullptr);
    EXPECT_FALSE(Image(kShared + 5)->HasForeignPath());
}
