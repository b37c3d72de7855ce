// The resource kinds and their synchronised forms: the bytes each kind writes, what a form
// of each type and location becomes, the dump, and forms as a peer may send them.
#include "c_tresourceaudio.h"
#include "c_tresourceaudiostream.h"
#include "c_tresourcefont.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcemodelworld.h"
#include "c_tresourceremotefile.h"
#include "c_tresourcevideo.h"
#include "c_tresourcevideostream.h"
#include "c_tsynchresource.h"
#include "c_ttexture.h"

#include <QtEndian>

namespace {
// A form as a peer sends it: owner 5, the given entries.
std::unique_ptr<C_TSynchResource> FormFromPeer(quint32 id, int type, int location, const QMap<quint16, QByteArray>& entries,
                                           quint32 parent = 0)
{
    // Type and location go in as plain ints, so a test can build forms with values no resource
    // kind uses. A parent of 0 means a root resource and leaves the form's parent id untouched.
    auto form = std::make_unique<C_TSynchResource>(type, location);
    form->SetID(id);
    form->Acquire(5);
    if (parent) form->SetParentID(parent);
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) form->SetData(it.key(), it.value());
    return form;
}

// Entry 1 of the kinds that carry a text: a 16-bit little-endian byte count, then the UTF-8 bytes
// with no terminator. "pics/a.png" is 10 bytes, so the entry is 0a 00 and the text, 12 bytes in
// all. The count is of bytes, not characters, and the cast holds for texts below 65536 bytes.
QByteArray FormPathEntry(const QByteArray& utf8)
{
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(quint16(utf8.size()), out.data());
    return out + utf8;
}
}  // namespace

// Adds nothing to the world; TEST_F takes the suite's name from the fixture class, so this groups
// the form tests under a name of their own.
class ResourceModelForms : public C_TResourceModelWorld
{
};

// Pins the exact bytes of a picture's form, then reads them back. The entries take 2 + 12 + 18 =
// 32 of the 75 bytes; a change to any size here changes what peers exchange.
TEST_F(ResourceModelForms, BitmapFormBytes)
{
    C_TResourceImage* image = MakeImage(I_TResource::TPackage, "pics/a.png", 3355443);
    image->SetReducedCopies(true);
    std::unique_ptr<C_TSynchResource> form(image->ToSynchItem(7));
    ASSERT_NE(form, nullptr);
    const QByteArray bytes = form->Serialize();
    EXPECT_EQ(bytes.size(), 75);
    // The argument of ToSynchItem becomes the form's owner. The resource's own owner is a separate
    // value, still 0 here, and travels in entry 1 only when it is set.
    EXPECT_EQ(form->GetOwner(), 7u);
    EXPECT_EQ(form->GetParentID(), 0u);
    // Entry 0 is the type byte, then the location byte: TBitmap is 1 and TPackage is 1.
    EXPECT_EQ(form->GetData(0), QByteArray::fromHex("0101"));
    EXPECT_EQ(form->GetData(1), FormPathEntry("pics/a.png"));
    // Entry 2 is 18 bytes: x, y, width, height and the four borders as 16-bit little-endian
    // numbers, then one byte for reduced copies and one for the sprite flag. Width, height and
    // borders were never set and go out as ff ff, which is -1.
    EXPECT_EQ(form->GetData(2).toHex(' '), QByteArray("00 00 00 00 ff ff ff ff ff ff ff ff ff ff ff ff 01 00"));
    // Nothing was loaded to write it.
    EXPECT_EQ(image->GetTexture(), nullptr);

    // With an owner set, entry 1 grows by the eight bytes of its id, from 12 to 20, and the whole
    // form from 75 to 83.
    image->SetOwner(7);
    std::unique_ptr<C_TSynchResource> owned(image->ToSynchItem(7));
    EXPECT_EQ(owned->GetData(1).size(), 20);
    EXPECT_EQ(owned->Serialize().size(), 83);

    // Both forms make the round trip: bytes, form, resource, form, bytes. The one without the
    // eight owner bytes must read back as owner 0, not as a failure.
    for (C_TSynchResource* f : {form.get(), owned.get()}) {
        // The zeros are only a start; Deserialize replaces type and location with those in the
        // bytes.
        C_TSynchResource read(0, 0);
        ASSERT_TRUE(read.Deserialize(f->Serialize()));
        std::unique_ptr<C_TResource> back(C_TResource::CreateFromSynchItem(m_resources, &read));
        auto* picture = dynamic_cast<C_TResourceImage*>(back.get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetPath(), QString("pics/a.png"));
        EXPECT_EQ(picture->GetOwner(), f == owned.get() ? 7u : 0u);
        EXPECT_EQ(picture->GetLocation(), int(I_TResource::TPackage));
        EXPECT_TRUE(picture->GetReducedCopies());
        EXPECT_FALSE(picture->GetSpriteFlag());
        EXPECT_FALSE(picture->HasNineSlice());
        // Its form serialises to the same bytes.
        std::unique_ptr<C_TSynchResource> again(picture->ToSynchItem(7));
        // Comparing whole serialisations also catches a field that is read but not written again,
        // which the getters above would miss.
        EXPECT_EQ(again->Serialize(), f->Serialize());
    }

    // A sub-image's form names its root and carries its rectangle and borders.
    auto* sub = Own(new C_TResourceImage(m_resources, image));
    sub->SetID(3355444);
    sub->SetRect(10, 20, 30, 40);
    sub->SetBorders(1, 2, 3, 4);
    sub->SetSpriteFlag(true);
    std::unique_ptr<C_TSynchResource> subForm(sub->ToSynchItem(7));
    EXPECT_EQ(subForm->GetParentID(), 3355443u);
    // 10, 20, 30 and 40 appear as 0a, 14, 1e and 28, then the borders 1 to 4. The reduced-copies
    // byte is 1 although it was set on the root alone, so a sub-image takes it from there.
    EXPECT_EQ(subForm->GetData(2).toHex(' '), QByteArray("0a 00 14 00 1e 00 28 00 01 00 02 00 03 00 04 00 01 01"));
}

// Each kind writes entry 0; only kinds with something more to tell add entry 1. The expected
// values are hex text, so a failing compare prints readable bytes.
TEST_F(ResourceModelForms, OtherKindsFormBytes)
{
    struct S_Case
    {
        // Not owned by the table: Own or the world keeps the object until the test ends.
        C_TResource* resource;
        QByteArray kind;
        QByteArray entry1;  // "-": none
    };
    auto* audio = Own(new C_TResourceAudio(m_resources, I_TResource::TLocal));
    audio->SetPath("/sounds/a.wav");
    auto* video = Own(new C_TResourceVideo(m_resources, I_TResource::TCache));
    video->SetPath("v.y4m");
    // Eight different bytes make the byte order visible: the id must come out reversed, as 08 07
    // 06 05 04 03 02 01, behind the path.
    video->SetOwner(0x0102030405060708ull);
    auto* local = Own(new C_TResourceLocalFile(m_resources, I_TResource::TLocal));
    // The accented letter takes two bytes in UTF-8, so the count in the entry is 6 while the name
    // has 5 characters.
    local->SetPath("é.txt");
    auto* font = Own(new C_TResourceFont(m_resources));
    font->SetFamily("Arial");
    const S_Case cases[] = {
        {Own(new C_TResourceRemoteFile(m_resources)), "0606", "-"},
        {Own(new C_TResourceAudioStream(m_resources)), "0300", "-"},
        {audio, "0204", FormPathEntry("/sounds/a.wav").toHex()},
        {video, "0405", FormPathEntry("v.y4m").toHex() + "0807060504030201"},
        {local, "0604", FormPathEntry("é.txt").toHex()},
        {font, "0900", FormPathEntry("Arial").toHex()},
        {Own(new C_TResourceVideoStream(m_resources)), "0504", "0000000000000000ffffffff00"},
    };
    for (const S_Case& c : cases) {
        // The same id serves every case, which works because these resources are never entered in
        // the manager's map.
        c.resource->SetID(3355460);
        std::unique_ptr<C_TSynchResource> form(c.resource->ToSynchItem(9));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetID(), 3355460u);
        EXPECT_EQ(form->GetData(0).toHex(), c.kind);
        // Entry 0 is counted too, so a kind without entry 1 has a count of 1.
        EXPECT_EQ(form->GetDataCount(), c.entry1 == "-" ? 1 : 2) << c.kind.constData();
        if (c.entry1 != "-") { EXPECT_EQ(form->GetData(1).toHex(), c.entry1) << c.kind.constData(); }
        // Without an owner for the form, the entries are still written.
        std::unique_ptr<C_TSynchResource> unowned(c.resource->ToSynchItem(0));
        EXPECT_EQ(unowned->GetOwner(), 0u);
        EXPECT_EQ(unowned->GetDataCount(), form->GetDataCount());
    }
}

// What a form of each type and location becomes.
TEST_F(ResourceModelForms, CreateFromSynchItemTable)
{
    EXPECT_EQ(C_TResource::CreateFromSynchItem(m_resources, nullptr), nullptr);
    struct S_Case
    {
        // A plain int, so that numbers outside the known types, such as 10 and 255, can stand in
        // the table.
        int type;
        int location;
        QMap<quint16, QByteArray> entries;
        int kind;       // 0: none
        // Type 6 is the one split by location: at location 6 it becomes a remote file, for which
        // IsFile answers false and the path entry is ignored; at 1, 4 or 7 it is a local file with
        // its path.
        bool isFile;
        QString path;
    };
    const QByteArray path = FormPathEntry("dir/file.bin");
    // Types 0, 8, 10 and 255 must give no resource, even with a usable path entry as for 8. Types
    // 3, 5, 7 and 9 are made without any entry beyond the kind.
    const S_Case cases[] = {
        {1, 4, {{1, path}, {2, QByteArray(18, '\0')}}, 1, true, "dir/file.bin"},
        {2, 2, {{1, path}}, 2, true, "dir/file.bin"},
        {3, 0, {}, 3, false, ""},
        {4, 4, {{1, path}}, 4, true, "dir/file.bin"},
        {5, 4, {}, 5, false, ""},
        {6, 6, {{1, path}}, 6, false, ""},
        {6, 4, {{1, path}}, 6, true, "dir/file.bin"},
        {6, 1, {{1, path}}, 6, true, "dir/file.bin"},
        {7, 4, {}, 7, false, ""},
        {8, 4, {{1, path}}, 0, false, ""},
        {9, 0, {}, 9, false, ""},
        {0, 4, {}, 0, false, ""},
        {10, 4, {}, 0, false, ""},
        {255, 255, {}, 0, false, ""},
        // Locations outside 1-6 are kept as they came; their path is the path itself.
        {1, 0, {{1, path}}, 1, true, "dir/file.bin"},
        {6, 7, {{1, path}}, 6, true, "dir/file.bin"},
        {2, 255, {{1, path}}, 2, true, "dir/file.bin"},
    };
    quint32 id = 3355470;
    for (const S_Case& c : cases) {
        // The id is raised before use, so the first case gets 3355471 and no two cases share one.
        // CreateFromSynchItem only reads the form; it stays owned here.
        std::unique_ptr<C_TSynchResource> form = FormFromPeer(++id, c.type, c.location, c.entries);
        std::unique_ptr<C_TResource> resource(C_TResource::CreateFromSynchItem(m_resources, form.get()));
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.location);
        if (!c.kind) {
            EXPECT_EQ(resource, nullptr) << what;
            continue;
        }
        ASSERT_NE(resource, nullptr) << what;
        EXPECT_EQ(resource->GetType(), c.kind) << what;
        EXPECT_EQ(resource->GetID(), id) << what;
        EXPECT_EQ(resource->IsFile(), c.isFile) << what;
        // Kinds that are not local files have no path to compare and skip these checks.
        if (auto* file = dynamic_cast<C_TResourceLocalFile*>(resource.get())) {
            EXPECT_EQ(file->GetPath(), c.path) << what;
            EXPECT_EQ(file->GetLocation(), c.location) << what;
        }
    }
    // Everything made in the loop has been deleted by now, so the resources still alive must be
    // exactly those in the manager's map. A refused form that left a half-made resource behind
    // would break the balance.
    EXPECT_EQ(GetInstanceCreatedCount("C_TResource"), GetInstanceDeletedCount("C_TResource") + m_resources->GetResourceCount());
}

// A form with a parent id becomes a sub-image only if the manager holds that parent and it is a
// picture. Log() takes the lines it returns, so each check sees only what its own form wrote.
TEST_F(ResourceModelForms, SubImageParents)
{
    // Missing, itself, or not a picture: none, with the line.
    std::unique_ptr<C_TSynchResource> orphan = FormFromPeer(3355444, 1, 4, {{2, QByteArray(18, '\0')}}, 3355443);
    EXPECT_EQ(C_TResource::CreateFromSynchItem(m_resources, orphan.get()), nullptr);
    EXPECT_TRUE(Log().contains("ERROR C_TResource::CreateFromSynchItem Parent(3355443) of res 3355444 is NULL"));
    std::unique_ptr<C_TSynchResource> itself = FormFromPeer(3355444, 1, 4, {}, 3355444);
    EXPECT_EQ(C_TResource::CreateFromSynchItem(m_resources, itself.get()), nullptr);
    EXPECT_TRUE(Log().contains("ERROR C_TResource::CreateFromSynchItem Parent(3355444) of res 3355444 is NULL"));

    // Made through the manager, so the lookup succeeds and the refusal comes from the kind of the
    // parent. The id must not be 0, since FormFromPeer would then leave the parent out.
    const quint32 fontId = m_resources->CreateResource(9, 4, "Arial", "parent_font", false, false, 12, 0);
    ASSERT_NE(fontId, 0u);
    std::unique_ptr<C_TSynchResource> onFont = FormFromPeer(3355445, 1, 4, {}, fontId);
    EXPECT_EQ(C_TResource::CreateFromSynchItem(m_resources, onFont.get()), nullptr);
    EXPECT_TRUE(Log().contains("ERROR C_TResource::CreateFromSynchItem Parent(" + QString::number(fontId)
                               + ") of res 3355445 is not a bitmap resource"));

    // A shared picture of another user without its preview: the manager answers placeholder
    // 2 for it, the sub-image still gets the picture itself.
    std::unique_ptr<C_TSynchResource> shared = FormFromPeer(
        3355443, 1, 4, {{1, FormPathEntry("C:/their/photo.png") + QByteArray::fromHex("0500000000000000")}, {2, QByteArray(18, '\0')}});
    // AddItem takes over the form, hence release().
    ASSERT_TRUE(m_resources->AddItem(shared.release()));
    ASSERT_TRUE(m_resources->HasResource(3355443));
    C_TResource* placeholder = m_resources->GetResource(3355443);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetID(), 2u);
    // The 18 bytes of entry 2: x 10, y 20, width 30, height 40, borders 1 to 4, both flags off.
    // fromHex skips the spaces.
    QByteArray rect = QByteArray::fromHex("0a00 1400 1e00 2800 0100 0200 0300 0400 0000");
    std::unique_ptr<C_TSynchResource> subForm = FormFromPeer(3355446, 1, 4, {{1, FormPathEntry("")}, {2, rect}}, 3355443);
    std::unique_ptr<C_TResource> sub(C_TResource::CreateFromSynchItem(m_resources, subForm.get()));
    auto* image = dynamic_cast<C_TResourceImage*>(sub.get());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetParent(), nullptr);
    // The parent's id is 3355443 and not 2: had the lookup gone through GetResource, the sub-image
    // would hang on the placeholder.
    EXPECT_EQ(image->GetParent()->GetID(), 3355443u);
    EXPECT_EQ(image->GetX(), 10);
    EXPECT_EQ(image->GetY(), 20);
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(image->GetHeight(), 40);
    EXPECT_EQ(image->GetBorder1(), 1);
    EXPECT_EQ(image->GetBorder4(), 4);
    EXPECT_TRUE(image->IsLive());  // its root's
}

// Entries as a peer may send them: cut, too long, of the wrong size, with any path bytes.
TEST_F(ResourceModelForms, BadEntriesTable)
{
    // Each case runs twice: once through CreateFromSynchItem, which gives a resource even from
    // entries it cannot read, and once by a direct FromSynchItem, whose answer shows whether the
    // reading succeeded.
    struct S_Case
    {
        const char* name;
        int type;
        QByteArray entry1;
        QByteArray entry2;
        bool read;       // FromSynchItem's answer
        QString path;    // local-file kinds
    };
    const QByteArray path = FormPathEntry("pics/a.png");
    // The bytes ff and fe never occur in valid UTF-8. The expected path is decoded by Qt from the
    // same bytes, so the test does not spell out the replacement characters itself.
    const QByteArray invalidUtf8 = FormPathEntry(QByteArray("pics/\xff\xfe.png"));
    // A short fixed-size entry fails the read, while extra bytes behind a complete one are
    // ignored: 17 fails and 19 passes for a picture, 12 fails and 13 or 14 pass for a stream. A
    // text whose count exceeds its bytes, such as 255 with 3 present, becomes empty without
    // failing the read. With 7 of the 8 owner bytes the path is still kept.
    const S_Case cases[] = {
        {"image whole", 1, path, QByteArray(18, '\1'), true, "pics/a.png"},
        {"image entry 2 of 17", 1, path, QByteArray(17, '\1'), false, "pics/a.png"},
        {"image entry 2 of 19", 1, path, QByteArray(19, '\1'), true, "pics/a.png"},
        {"image without entries", 1, QByteArray(), QByteArray(), false, ""},
        {"string past its entry", 1, QByteArray::fromHex("ff00") + "abc", QByteArray(18, '\0'), true, ""},
        {"one byte of length", 2, QByteArray::fromHex("05"), QByteArray(), true, ""},
        {"owner cut", 4, path + QByteArray(7, '\1'), QByteArray(), true, "pics/a.png"},
        {"invalid UTF-8", 6, invalidUtf8, QByteArray(), true, QString::fromUtf8("pics/\xff\xfe.png")},
        {"NUL in path", 6, FormPathEntry(QByteArray("a\0b", 3)), QByteArray(), true, QString("a") + QChar(0) + "b"},
        {"stream entry of 12", 5, QByteArray(12, '\1'), QByteArray(), false, ""},
        {"stream entry of 13", 7, QByteArray(13, '\1'), QByteArray(), true, ""},
        {"stream entry of 14", 7, QByteArray(14, '\1'), QByteArray(), true, ""},
        {"font without family", 9, QByteArray(), QByteArray(), true, ""},
        {"font family cut", 9, QByteArray::fromHex("0900") + "Ari", QByteArray(), true, ""},
    };
    quint32 id = 3355500;
    for (const S_Case& c : cases) {
        QMap<quint16, QByteArray> entries;
        // Null, not merely empty, means the entry is absent from the form.
        if (!c.entry1.isNull()) entries.insert(1, c.entry1);
        if (!c.entry2.isNull()) entries.insert(2, c.entry2);
        std::unique_ptr<C_TSynchResource> form = FormFromPeer(++id, c.type, 4, entries);
        // Through the bytes, as they arrive.
        C_TSynchResource read(0, 0);
        ASSERT_TRUE(read.Deserialize(form->Serialize())) << c.name;
        std::unique_ptr<C_TResource> resource(C_TResource::CreateFromSynchItem(m_resources, &read));
        ASSERT_NE(resource, nullptr) << c.name;
        std::unique_ptr<C_TResource> fresh(C_TResource::CreateFromSynchItem(m_resources, &read));
        // A second resource is asked because CreateFromSynchItem does not hand out this answer.
        EXPECT_EQ(fresh->FromSynchItem(&read), c.read) << c.name;
        if (auto* file = dynamic_cast<C_TResourceLocalFile*>(resource.get())) { EXPECT_EQ(file->GetPath(), c.path) << c.name; }
        if (c.type == 5 || c.type == 7) {
            auto* stream = static_cast<C_TResourceStream*>(resource.get());
            // Entries filled with the byte 1 give the width 0x0101 and the owner
            // 0x0101010101010101. A refused entry must leave the defaults, 0xFFFF and 0, with
            // nothing half read.
            EXPECT_EQ(stream->GetWidth(), c.read ? 0x0101 : 0xFFFF) << c.name;
            EXPECT_EQ(stream->GetOwner(), c.read ? 0x0101010101010101ull : 0u) << c.name;
        }
        // One case has no family entry, the other announces 9 bytes and holds 3; both end with an
        // empty family.
        if (c.type == 9) { EXPECT_EQ(static_cast<C_TResourceFont*>(resource.get())->GetFamily(), QString()) << c.name; }
        // Whatever was read goes back out without a crash.
        std::unique_ptr<C_TSynchResource> out(resource->ToSynchItem(5));
        EXPECT_NE(out, nullptr) << c.name;
        QString dump;
        resource->Dump(dump);
        EXPECT_FALSE(dump.isEmpty()) << c.name;
    }
}

// Seeded mutations of valid forms of every kind, as records, through the manager's AddItem:
// nothing crashes, every resource made is counted and goes with the manager's reset.
TEST_F(ResourceModelForms, MutatedFormsThroughAddItem)
{
    // Six valid records to start from: a picture, a sub-image of it, an image stream, a font, a
    // remote file and a video.
    QList<QByteArray> seeds;
    {
        C_TResourceImage* image = MakeImage(I_TResource::TLocal, "pics/a.png", 3355443);
        image->SetBorders(1, 2, 3, 4);
        std::unique_ptr<C_TSynchResource> form(image->ToSynchItem(5));
        seeds << form->Serialize();
        // The picture's form is reused with another id and a parent, which turns it into a
        // sub-image's form; its first bytes are already stored in the list.
        form->SetParentID(3355443);
        form->SetID(3355444);
        seeds << form->Serialize();
        auto* stream = Own(new C_TResourceImageStream(m_resources));
        stream->SetID(3355445);
        seeds << std::unique_ptr<C_TSynchResource>(stream->ToSynchItem(5))->Serialize();
        auto* font = Own(new C_TResourceFont(m_resources));
        font->SetID(3355446);
        font->SetFamily("Arial");
        seeds << std::unique_ptr<C_TSynchResource>(font->ToSynchItem(5))->Serialize();
        auto* remote = Own(new C_TResourceRemoteFile(m_resources));
        remote->SetID(3355447);
        seeds << std::unique_ptr<C_TSynchResource>(remote->ToSynchItem(5))->Serialize();
        auto* video = Own(new C_TResourceVideo(m_resources, I_TResource::TCache));
        video->SetID(3355448);
        video->SetPath("../../v.y4m");
        seeds << std::unique_ptr<C_TSynchResource>(video->ToSynchItem(5))->Serialize();
    }
    // A xorshift generator with a fixed start, so every run draws the same numbers and a failure
    // can be repeated. The state must not be 0, which would yield 0 for ever.
    quint32 x = 20261217;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    int made = 0;
    // The index also makes the ids: 3355443 + 100 + i runs from 3355543 to 3358542, so no two
    // forms compete for one id and none takes that of a seed.
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = seeds[int(next() % quint32(seeds.size()))];
        const int changes = 1 + int(next() % 4);
        // One to four changes, each on the result of the one before. Truncating or removing may
        // leave nothing, and the empty check then stops the loop before a modulo by zero.
        for (int k = 0; k < changes && !bytes.isEmpty(); ++k) {
            switch (next() % 4) {
            case 0: bytes[int(next() % quint32(bytes.size()))] = char(next()); break;
            // The new length is 0 to size - 1, so this always cuts at least one byte.
            case 1: bytes.truncate(int(next() % quint32(bytes.size()))); break;
            case 2: bytes.insert(int(next() % quint32(bytes.size())), char(next())); break;
            default: bytes.remove(int(next() % quint32(bytes.size())), 1); break;
            }
        }
        // Ids inside the shared block, so every form is a candidate.
        if (bytes.size() >= 5) qToLittleEndian<quint32>(3355443u + 100u + quint32(i), bytes.data() + 1);
        auto* form = new C_TSynchResource(0, 0);
        // A record that does not parse was never handed over, so it is deleted here; after AddItem
        // the form is no longer the test's to delete.
        if (!form->Deserialize(bytes)) {
            delete form;
            continue;
        }
        // AddItem may accept a form without a resource coming of it, so only ids the manager then
        // knows are counted.
        if (m_resources->AddItem(form) && m_resources->HasResource(form->GetID())) ++made;
    }
    // Keeps the test from passing idly: if nearly every record were refused, the balance below
    // would prove little.
    EXPECT_GT(made, 100);
    Log();
    EXPECT_TRUE(m_resources->Reset());
    // The manager's resources went with Reset; now the test's own go, while the manager still
    // exists to take back their textures. The flush comes last, so that what both steps deferred
    // is gone before the counts are compared.
    m_owned.clear();
    Flush();
    EXPECT_EQ(GetInstanceCreatedCount("C_TResource"), GetInstanceDeletedCount("C_TResource"));
}

TEST_F(ResourceModelForms, DumpAndCopies)
{
    struct S_Case
    {
        qint32 location;
        const char* text;
    };
    // Only locations 1, 4 and 6 have a name in the dump; 0, 2, 3 and 5 print UNKNOW, spelled so.
    // The compare is exact, leading space included.
    const S_Case cases[] = {
        {1, " type=TBitmap location=TPackage path=p.png"}, {2, " type=TBitmap location=UNKNOW path=p.png"},
        {3, " type=TBitmap location=UNKNOW path=p.png"},   {4, " type=TBitmap location=TLocal path=p.png"},
        {5, " type=TBitmap location=UNKNOW path=p.png"},   {6, " type=TBitmap location=TRemote path=p.png"},
        {0, " type=TBitmap location=UNKNOW path=p.png"},
    };
    for (const S_Case& c : cases) {
        QString text;
        MakeImage(c.location, "p.png")->Dump(text);
        EXPECT_EQ(text, QString(c.text));
    }
    QString text;
    Own(new C_TResourceAudioStream(m_resources))->Dump(text);
    // Kinds without a path end after the location. An audio stream is made with location 0, which
    // has no name.
    EXPECT_EQ(text, QString(" type=TAudioStream location=UNKNOW"));
    text.clear();
    Own(new C_TResourceRemoteFile(m_resources))->Dump(text);
    EXPECT_EQ(text, QString(" type=TFile location=TRemote"));
    EXPECT_EQ(C_TResource::TypeName(8), QString("THTML"));
    EXPECT_EQ(C_TResource::TypeName(10), QString("UNKNOW"));

    // Copies of every kind keep id, kind, location and fields.
    std::unique_ptr<C_TResourceManager> copies(m_resources->Clone());
    auto* audio = Own(new C_TResourceAudio(m_resources, I_TResource::TLibraries));
    audio->SetID(3355480);
    audio->SetPath("a.wav");
    audio->SetOwner(12);
    // The copy belongs to the manager passed in, not to that of the original. That manager is
    // declared before the copies, so it is destroyed after them.
    std::unique_ptr<C_TResource> audioCopy(audio->Clone(copies.get()));
    ASSERT_NE(audioCopy, nullptr);
    EXPECT_EQ(audioCopy->GetType(), 2);
    EXPECT_EQ(audioCopy->GetLocation(), 2);
    EXPECT_EQ(audioCopy->GetManager(), copies.get());
    EXPECT_EQ(static_cast<C_TResourceAudio*>(audioCopy.get())->GetPath(), QString("a.wav"));
    EXPECT_EQ(static_cast<C_TResourceAudio*>(audioCopy.get())->GetOwner(), 12u);
    auto* stream = Own(new C_TResourceVideoStream(m_resources));
    stream->SetID(3355481);
    stream->SetSize(640, 480);
    stream->SetOwner(77);
    std::unique_ptr<C_TResource> streamCopy(stream->Clone(copies.get()));
    ASSERT_NE(streamCopy, nullptr);
    EXPECT_EQ(static_cast<C_TResourceStream*>(streamCopy.get())->GetWidth(), 640);
    EXPECT_EQ(static_cast<C_TResourceStream*>(streamCopy.get())->GetOwner(), 77u);
    // Size and owner are copied, but the copy holds no texture.
    EXPECT_EQ(static_cast<C_TResourceStream*>(streamCopy.get())->GetTexture(), nullptr);
}

// Sound and video files the test writes: local files whose full path is the file and whose
// form carries it.
TEST_F(ResourceModelForms, SoundAndVideoFiles)
{
    const QString wav = P("a.wav");
    const QString y4m = P("v.y4m");
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(wav, ResourceTestFiles::Wav()));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(y4m, ResourceTestFiles::Y4m()));
    // Kind 2 is sound and kind 4 is video, the type numbers the forms use.
    for (auto [kind, path] : {std::pair{2, wav}, std::pair{4, y4m}}) {
        const quint32 id = m_resources->CreateResource(kind, I_TResource::TLocal, path, QString(), true, false, 1, 0);
        ASSERT_NE(id, 0u) << kind;
        auto* file = dynamic_cast<C_TResourceLocalFile*>(m_resources->GetResource(id));
        ASSERT_NE(file, nullptr) << kind;
        // Checked as well as the cast, since GetResource can answer a placeholder instead of the
        // resource asked for.
        EXPECT_EQ(file->GetType(), kind);
        EXPECT_EQ(file->GetFullPath(), path);
        EXPECT_TRUE(QFileInfo(file->GetFullPath()).isFile());
        std::unique_ptr<C_TSynchResource> form(file->ToSynchItem(1));
        // The entry is the path alone: the 1 given to ToSynchItem owns the form, while the file
        // itself has no owner and so adds no owner bytes.
        EXPECT_EQ(form->GetData(1), FormPathEntry(path.toUtf8()));
    }
}
