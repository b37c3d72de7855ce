// The resource manager's ids, names, lookups, creation by kind, deletion, providers, dump,
// Clear and Reset.
#include "c_tresourcefont.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcestream.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourcestreamvideoprovider.h"
#include "i_tserversmanager.h"
#include "tresourcetransfers.h"


// Drives one resource manager directly and compares its return values, log lines, traces and sent
// messages with exact expectations. Tests start with no system resources; those that need
// placeholders or providers call InitSystemResources, and those that need a shared id block call
// Join. Log hands over the lines gathered since its last call, so a bare Log() throws away older
// output before the step under test. A named resource gets kLocal plus the checksum of its name,
// while unnamed ones count up from the slot's block. Removed forms are finished later by
// ProcessPendingItems, so it runs before live objects are counted.
class ResourceManagerIds : public C_TResourceManagerWorld
{
};

// ---- names ----------------------------------------------------------------------------------

TEST_F(ResourceManagerIds, LocalNamesAreTheirCrc24AndRegisteredOnce)
{
    // Asked without registering: the bare checksum, nothing stored.
    EXPECT_EQ(m_resources->GetNewLocalID(QStringLiteral("verdana_medium"), false), 6631546u);
    // The lookup gives 0 for an unknown name, which shows that the call above computed the
    // checksum without storing it.
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("verdana_medium")), 0u);
    // Registering returns the checksum moved into the local range: 406008603 (kLocal) + 6631546 =
    // 412640149. Without registering, the caller gets 6631546 alone, which is not a usable
    // resource id.
    EXPECT_EQ(m_resources->GetNewLocalID(QStringLiteral("verdana_medium"), true), 412640149u);
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("verdana_medium")), 412640149u);
    Log();
    // A name can be registered once. The second attempt gives 0 instead of the existing id, so a
    // caller that wants the id of a known name has to ask FindLocalID.
    EXPECT_EQ(m_resources->GetNewLocalID(QStringLiteral("verdana_medium"), true), 0u);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::GetNewLocalID(verdana_medium) already exists"});
    // Asked again without registering, a known name logs nothing.
    EXPECT_EQ(m_resources->GetNewLocalID(QStringLiteral("verdana_medium"), false), 0u);
    EXPECT_TRUE(Log().isEmpty());
    // The next local id follows the last registered name.
    EXPECT_EQ(m_resources->NewLocalID(), 412640150u);
}

// The id depends on nothing but the checksum, so two names with the same CRC-24 would claim the
// same id. The first name keeps it and the second stays unregistered.
TEST_F(ResourceManagerIds, TwoNamesOfOneCrc24KeepTheFirst)
{
    // Both names have the checksum 10943683. If the manager compared names alone, it would miss
    // the clash and give both resources the id kLocal + 10943683.
    const quint32 first = m_resources->GetNewLocalID(QStringLiteral("res_8978"), true);
    EXPECT_EQ(first, kLocal + 10943683u);
    Log();
    EXPECT_EQ(m_resources->GetNewLocalID(QStringLiteral("res_36400"), true), 0u);
    // The message names the holder of the checksum as well, unlike the "already exists" message
    // for a repeated name.
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::GetNewLocalID(res_36400) CRC24 already exists for resource res_8978"});
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("res_36400")), 0u);
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("res_8978")), first);
    // Refused by CreateResource too: nothing enters the map.
    const int before = m_resources->GetResourceCount();
    // CreateResource has to take the name before it stores anything. With the name refused it
    // returns 0, and the unchanged count shows that no font was left behind without an id.
    EXPECT_EQ(m_resources->CreateResource(9, 4, QStringLiteral("Arial"), QStringLiteral("res_36400"), false, false, 12, 0), 0u);
    EXPECT_EQ(m_resources->GetResourceCount(), before);
}

// Older ids were built on a 16-bit checksum. Registering a name also records its CRC-16, and
// GetMigratedLocalID turns that into the CRC-24, so it can answer only for names registered before
// the call.
TEST_F(ResourceManagerIds, OldCrc16IdsMigrateToTheFirstNameOfTheirChecksum)
{
    m_resources->GetNewLocalID(QStringLiteral("verdana_medium"), true);
    // The answer is the bare CRC-24, 6631546, and not the full id 412640149. The kLocal base still
    // has to be added, as the last check of this test does.
    EXPECT_EQ(m_resources->GetMigratedLocalID(0x1b2f), 6631546u);
    Log();
    EXPECT_EQ(m_resources->GetMigratedLocalID(0x1234), 0u);
    // The log prints the unknown checksum in hexadecimal without a prefix, so 0x1234 appears as
    // 1234.
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::GetMigratedLocalID(1234) unknown CRC16"});
    // Both names have the CRC-16 0x6667: the first keeps the entry.
    const quint32 first = m_resources->GetNewLocalID(QStringLiteral("pic_1778"), true);
    // Registering the second name succeeds, because its CRC-24 differs. A CRC-16 clash costs it
    // only the migration entry, never the new id.
    const quint32 second = m_resources->GetNewLocalID(QStringLiteral("pic_4002"), true);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(m_resources->GetMigratedLocalID(0x6667), 9503119u);
    EXPECT_EQ(kLocal + 9503119u, first);
}

// ---- lookups --------------------------------------------------------------------------------

TEST_F(ResourceManagerIds, SystemIdsGivePlaceholderOneOthersWarn)
{
    // The placeholder is itself a system resource, so a lookup made before InitSystemResources has
    // nothing to fall back on and gives null.
    EXPECT_EQ(m_resources->GetResource(5), nullptr) << "no placeholder before the system resources";
    ASSERT_TRUE(m_resources->InitSystemResources());
    C_TResource* placeholder = m_resources->GetMappedResource(1);
    ASSERT_NE(placeholder, nullptr);
    Log();
    // These ids lie in the system range, from its start at 0 up to 1023. They give placeholder one
    // without a warning, while 5000, outside that range, gives null and a warning.
    for (quint32 id : {0u, 5u, 1023u}) EXPECT_EQ(m_resources->GetResource(id), placeholder) << id;
    EXPECT_TRUE(Log().isEmpty());
    const int count = m_resources->GetResourceCount();
    EXPECT_EQ(m_resources->GetResource(5000), nullptr);
    EXPECT_EQ(Log(), QStringList{"WARNING C_TResourceManager::GetResource() > invalid resource ID=5000"});
    EXPECT_EQ(m_resources->GetResourceCount(), count) << "a lookup adds no entry";
}

// An id that was looked up but not found may still be in use in the room. Moving the counter past
// it keeps this client from giving the same id to a new item.
TEST_F(ResourceManagerIds, AMissedSharedIdMovesTheNextSharedIdPastIt)
{
    // Slot 0 makes the block start at kShared, 3355443. The missed id is 57 above that, so the
    // next id jumps from 3355443 to 3355501.
    Join(0x42, 0);
    EXPECT_EQ(m_resources->GetResource(3355500), nullptr);
    EXPECT_EQ(m_resources->NewItemID(), 3355501u);
}

// The counters move only for lookups on the manager's own thread. A media thread gets the same
// null and the same warning, but must not change which id comes next.
TEST_F(ResourceManagerIds, AMissOnAnotherThreadLeavesTheCountersAlone)
{
    Join(0x42, 0);
    // The start value is a dummy that is never dereferenced. Being non-null, it makes the later
    // null check prove that the thread really stored the result of its lookup.
    C_TResource* found = reinterpret_cast<C_TResource*>(1);
    std::thread media([&] {
        // The caller takes the lock around the lookup here, and releases it once the pointer has
        // been read.
        m_resources->Lock();
        found = m_resources->GetResource(3355500);
        m_resources->Unlock();
    });
    // Joining comes before the checks because found is a plain variable. Reading it while the
    // thread might still write it would be a data race.
    media.join();
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(Log(), QStringList{"WARNING C_TResourceManager::GetResource() > invalid resource ID=3355500"});
    // Had the miss counted, the next id would be 3355501, as in the test before.
    EXPECT_EQ(m_resources->NewItemID(), kShared);
}

// Each operation reports a missing id in its own words and gives a neutral result: 0, null or
// false. The texts are compared letter by letter, so a change to a log message has to be made here
// too.
TEST_F(ResourceManagerIds, AMissingIdGivesTheWarningOfEachOperation)
{
    EXPECT_EQ(m_resources->GetType(77), 0);
    EXPECT_EQ(Log(), QStringList{"WARNING C_TResourceManager::GetType() > invalid resource ID=77"});
    EXPECT_EQ(m_resources->GetLocation(77), 0);
    // GetLocation logs two lines for one miss, a general one and its own, and their order is part
    // of the expectation.
    EXPECT_EQ(Log(), QStringList({"WARNING SYSTEM > invalid resource ID=77",
                                  "WARNING C_TResourceManager::GeGetLocationtPath() > invalid resource ID=77"}));
    EXPECT_EQ(m_resources->GetItem(77), nullptr);
    EXPECT_EQ(Log(), QStringList{"WARNING C_TResourceManager::GetItem() > resource doesn't exists, itemID=77"});
    EXPECT_FALSE(m_resources->DeleteResource(77));
    EXPECT_EQ(Log(), QStringList{"WARNING C_TResourceManager::DeleteResource() > invalid resource ID=77"});
}

// ---- creation by kind -----------------------------------------------------------------------

TEST_F(ResourceManagerIds, KindsWithoutAClassGiveNothing)
{
    // The room is joined so that a wrongly created resource would have been announced. Without
    // that, the last check of this test would prove little.
    Join(0x42, 0);
    // The kinds without a class lie below, between and above the valid ones. Each is tried unnamed
    // and named, since the two ways get their ids differently.
    for (int kind : {0, 8, 10, -1, 255}) {
        EXPECT_EQ(m_resources->CreateResource(kind, 4, QStringLiteral("a.png"), QString(), true, false, 1, 0), 0u) << kind;
        EXPECT_EQ(m_resources->CreateResource(kind, 4, QStringLiteral("a.png"), QStringLiteral("named"), true, false, 1, 0), 0u)
            << kind;
    }
    EXPECT_EQ(m_resources->GetResourceCount(), 0);
    // The kind has to be checked before the name is registered. Otherwise a failed creation would
    // use up the name, which deletion does not give back.
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("named")), 0u) << "no name is taken for nothing";
    EXPECT_TRUE(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).isEmpty());
}

TEST_F(ResourceManagerIds, EachKindGetsItsClassLocationAndFields)
{
    const QString wav = File(QStringLiteral("sound.wav"));
    const QString y4m = File(QStringLiteral("clip.y4m"));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(wav, ResourceTestFiles::Wav()));
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(y4m, ResourceTestFiles::Y4m()));

    // A stream is always TLocal, whatever it is asked for.
    const quint32 stream = m_resources->CreateResource(5, 1, QString(), QStringLiteral("cam"), true, false, 1, 0);
    // Location 1 was asked for, yet the stream reports 4, so the location argument has no effect
    // for this kind.
    ASSERT_NE(stream, 0u);
    EXPECT_NE(dynamic_cast<C_TResourceStream*>(m_resources->GetMappedResource(stream)), nullptr);
    EXPECT_EQ(m_resources->GetType(stream), 5);
    EXPECT_EQ(m_resources->GetLocation(stream), 4);

    // For a font the seventh argument is the point size, here 14, whereas for a picture the same
    // argument decides about the mask. The location asked for, 4, is not kept: a font reports 0.
    const quint32 font = m_resources->CreateResource(9, 4, QStringLiteral("Arial"), QStringLiteral("font_a"), true, false, 14, 0);
    EXPECT_EQ(font, 412340754u);
    auto* text = dynamic_cast<C_TResourceFont*>(m_resources->GetResource(font));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLocation(), 0);
    EXPECT_EQ(text->GetFamily(), QStringLiteral("Arial"));
    EXPECT_EQ(text->GetPointSize(), 14);
    ASSERT_NE(text->GetFont(), nullptr);
    EXPECT_TRUE(text->GetFont()->bold());
    // The font is set up in pixels, so 14 points appear here as a pixel size of 18.
    EXPECT_EQ(text->GetFont()->pixelSize(), 18);

    struct Case
    {
        int kind;
        QString path;
        const char* name;
    };
    // Kinds 2 and 4 share one class, so the same checks run for both. The files written above are
    // real, small ones, and the full path has to come back unchanged.
    for (const Case& c : {Case{2, wav, "sound"}, Case{4, y4m, "clip"}}) {
        SCOPED_TRACE(c.kind);
        const quint32 id = m_resources->CreateResource(c.kind, 4, c.path, QString::fromLatin1(c.name), true, false, 1, 0);
        auto* file = dynamic_cast<C_TResourceLocalFile*>(m_resources->GetResource(id));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetType(), c.kind);
        EXPECT_EQ(file->GetFullPath(), c.path);
        // ToSynchItem makes a new form that belongs to the caller here, because it is not handed
        // to AddItem.
        std::unique_ptr<C_TSynchResource> form(file->ToSynchItem(0));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetResType(), c.kind);
        // Entry 1: the path as a u16-counted string.
        const QByteArray entry = form->GetData(1);
        ASSERT_GE(entry.size(), 2);
        // The first two bytes hold the length, low byte first: a path of 300 bytes would start
        // with 2c 01. The casts to quint8 keep bytes above 127 from turning negative before they
        // are combined.
        EXPECT_EQ(QString::fromUtf8(entry.mid(2, quint8(entry[0]) | (quint8(entry[1]) << 8))), c.path);
    }

    // A remote file has no path; a local one at TPackage is resolved in the package folder.
    m_resources->SetPackagePath(m_files.path() + QStringLiteral("/"));
    // A relative name at location 1 is joined to the package folder, so the folder has to be set
    // before the resource is created or asked for its path.
    const quint32 local = m_resources->CreateResource(6, 1, QStringLiteral("doc.txt"), QStringLiteral("doc"), true, false, 1, 0);
    auto* file = dynamic_cast<C_TResourceLocalFile*>(m_resources->GetResource(local));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetFullPath(), File(QStringLiteral("doc.txt")));
    const quint32 remote = m_resources->CreateResource(6, 6, QStringLiteral("ignored"), QStringLiteral("far"), true, false, 1, 0);
    EXPECT_FALSE(m_resources->GetMappedResource(remote)->IsFile());
}

// For a picture, c switches the mask on or off and d is the corner radius. Both take effect while
// the picture is created, so each variant needs a resource of its own.
TEST_F(ResourceManagerIds, AMaskIsMadeUnlessCIsZero)
{
    const QString png = Png(QStringLiteral("opaque.png"), 40, 40, Qt::red);
    const quint32 masked = m_resources->CreateResource(1, 4, png, QStringLiteral("masked"), true, false, 1, 0);
    const quint32 bare = m_resources->CreateResource(1, 4, png, QStringLiteral("bare"), true, false, 0, 0);
    ASSERT_NE(Image(masked), nullptr);
    ASSERT_NE(Image(bare), nullptr);
    EXPECT_NE(Image(masked)->GetBitMask(), nullptr);
    EXPECT_EQ(Image(bare)->GetBitMask(), nullptr);
    // d rounds the corners.
    const quint32 round = m_resources->CreateResource(1, 4, png, QStringLiteral("round"), true, false, 1, 20);
    C_TTexture* texture = Image(round)->GetPixmap();
    ASSERT_NE(texture, nullptr);
    const QImage pixels = texture->toImage();
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(20, 20)), 255);
}

// Creation must work without a servers manager. The id then comes from a block far above those of
// the first slots, and the resource still gets its form.
TEST_F(ResourceManagerIds, WithoutARoomServerManagerSharedIdsComeFromTheNoSlotBlockAndNothingIsSent)
{
    I_TServersManager::Delete();
    ASSERT_EQ(I_TServersManager::Get(), nullptr);
    const quint32 id = m_resources->CreateResource(6, 6, QString(), QString(), true, false, 1, 0);
    // This is 256 * 3355443, the start of the block used when no slot is known. Slot 0 starts at 1
    // * 3355443.
    EXPECT_EQ(id, 858993408u);
    ASSERT_TRUE(m_resources->HasResource(id));
    // Registered as a form all the same.
    EXPECT_NE(C_TResourceManagerProbe::Form(*m_resources, id), nullptr);
}

// Other clients read this record, so it is compared byte by byte: a changed field order or width
// would break them even if this client could still read its own forms.
TEST_F(ResourceManagerIds, ASharedRemoteFileIsAnnouncedWithItsExactRecord)
{
    Join(5, 0);
    const quint32 id = m_resources->CreateResource(6, 6, QString(), QString(), true, false, 1, 0);
    EXPECT_EQ(id, kShared);
    const QList<S_TMessage*> asks = Sent(TChannel::kLogical, S_TAskAddItem::kResourceType);
    ASSERT_EQ(asks.size(), 1);
    auto* ask = static_cast<S_TAskAddItem*>(asks.first());
    // The item is checked before it is serialized, since a message without one would crash the
    // test instead of failing it.
    ASSERT_NE(ask->m_item, nullptr);
    // 37 bytes: the fixed fields with owner 5, then entry 0 [6, 6].
    EXPECT_EQ(ask->m_item->Serialize().toHex(' '),
              QByteArray("03 33 33 33 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 "
                         "02 00 06 06 00 00"));
}

// ---- shared pictures, deletion, copies and providers ----------------------------------------

TEST_F(ResourceManagerIds, ASharedPictureResolvesToItselfAtItsOwner)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    Join(5, 0);
    const QString png = Png(QStringLiteral("photo.png"), 64, 32);
    // Creating the system resources leaves traces of its own. Clearing them lets the count below
    // cover the new picture alone.
    TestSupport::TraceClear();
    const quint32 id = m_resources->CreateResource(1, 4, png, QString(), true, false, 1, 0);
    ASSERT_EQ(id, kShared);
    // The owner has the file, so the lookup gives the picture at once instead of a placeholder.
    EXPECT_EQ(m_resources->GetResource(id), Image(id));
    // The header's size went into the rectangle; the provider registered the pair.
    EXPECT_EQ(Image(id)->GetWidth(), 64);
    EXPECT_EQ(Image(id)->GetHeight(), 32);
    EXPECT_EQ(TestSupport::TraceCount(
                  QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles(%1,,%2,false)").arg(id).arg(png)),
              1);
    // Published: in use, owned by the local user, announced once.
    EXPECT_TRUE(Image(id)->IsInUse());
    EXPECT_EQ(Image(id)->GetOwner(), 5u);
    // Exactly one announcement: none would hide the picture from the room, and two would add the
    // same item twice.
    EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), 1);
    EXPECT_TRUE(m_resources->IsLocalImage(id));
}

// A picture whose file is on another machine cannot be shown at first. Lookups give placeholder
// two until a preview arrives, and from then on the picture itself.
TEST_F(ResourceManagerIds, ASharedPictureWithoutItsPreviewIsPlaceholderTwo)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    Join(5, 0);
    // Another user's picture (its block is slot 1's) arrives from the room.
    constexpr quint32 kTheirs = C_TSynchCommonManager::kItemUserDefined * 2 + 7;
    {
        // A temporary picture plays the sender and is used only to build the form. It goes away at
        // the end of the block, so what the manager holds afterwards comes from the form.
        C_TResourceImage sent(m_resources, I_TResource::TLocal);
        sent.SetID(kTheirs);
        sent.SetPath(QStringLiteral("/on/their/machine/photo.png"));
        sent.SetOwner(0x99);
        sent.SetRect(0, 0, 16, 16);
        ASSERT_TRUE(m_resources->AddItem(sent.ToSynchItem(0x99)));
    }
    C_TResource* placeholder = m_resources->GetMappedResource(2);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->IsLive());
    // The resource exists under its id here; only GetResource swaps in the placeholder, while
    // GetMappedResource and Image reach the real entry.
    EXPECT_EQ(m_resources->GetResource(kTheirs), placeholder);
    Images()->ReceiveMessage(
        ResourceTransfers::Preview(kTheirs, ResourceTestFiles::Encode(ResourceTestFiles::Filled(4, 4, Qt::red), "JPG")).get());
    EXPECT_EQ(m_resources->GetResource(kTheirs), Image(kTheirs));
}

// Removal is announced only by the real manager and only while the user sits at a table. Deleting
// from a clone must stay local, or throwing away a copy would remove the resource for the whole
// room.
TEST_F(ResourceManagerIds, DeletingASharedIdInATableSendsRemoveResOnBothChannels)
{
    Join(5, 0);
    struct Case
    {
        const char* name;
        qint32 status;
        bool clone;
        int sent;
    };
    const Case cases[] = {
        {"in the table", TConnectionStatus::kInTable, false, 1},
        {"logged only", TConnectionStatus::kLogged, false, 0},
        {"a clone", TConnectionStatus::kInTable, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStatus(c.status);
        const quint32 id = m_resources->CreateResource(6, 6, QString(), QString(), true, false, 1, 0);
        ASSERT_NE(id, 0u);
        // The clone is taken after the creation, since it copies what the manager holds at that
        // moment.
        std::unique_ptr<C_TResourceManager> clone(c.clone ? m_resources->Clone() : nullptr);
        C_TResourceManager* target = c.clone ? clone.get() : m_resources;
        ASSERT_TRUE(target->HasResource(id));
        // Creating the shared resource has already sent messages. They are dropped so that only
        // those of the deletion are counted.
        ClearSent();
        Log();
        EXPECT_TRUE(target->DeleteResource(id));
        EXPECT_FALSE(target->HasResource(id));
        for (int channel : {TChannel::kLogical, TChannel::kFile}) {
            const QList<S_TMessage*> removes = Sent(channel, S_TAskRemoveItem::kResourceType);
            // The fatal check on the size comes before first() is called, which needs a list that
            // is not empty.
            ASSERT_EQ(removes.size(), c.sent) << channel;
            if (c.sent) { EXPECT_EQ(static_cast<S_TAskRemoveItem*>(removes.first())->m_itemID, id); }
        }
        // Deleting from the clone left the original in place, so it is removed here.
        if (c.clone) m_resources->DeleteResource(id);
    }
}

// Deleting frees the object but not the name. FindLocalID goes on giving the old id, so a known
// name does not prove that its resource exists.
TEST_F(ResourceManagerIds, DeletingANamedIdKeepsItsName)
{
    const quint32 id = m_resources->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("font_x"), false, false, 10, 0);
    ASSERT_NE(id, 0u);
    ASSERT_NE(m_resources->GetResourceByName(QStringLiteral("font_x")), nullptr);
    const int deleted = Deleted("C_TResource");
    EXPECT_TRUE(m_resources->DeleteResource(id));
    // The destructor runs inside DeleteResource, with no need for ProcessPendingItems first.
    EXPECT_EQ(Deleted("C_TResource"), deleted + 1);
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("font_x")), id);
    EXPECT_EQ(m_resources->GetResourceByName(QStringLiteral("font_x")), nullptr);
    EXPECT_FALSE(m_resources->HasResource(id)) << "no lookup adds an entry";
    // And the name cannot be taken again until a reset.
    EXPECT_EQ(m_resources->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("font_x"), false, false, 10, 0), 0u);
}

// A clone has its own resource objects, but their textures are shared by reference count. Changing
// an object in one manager leaves the other's alone, while the pixels exist once.
TEST_F(ResourceManagerIds, ACloneHoldsCopiesUnderTheSameIdsAndSharesTextures)
{
    const QString png = Png(QStringLiteral("a.png"), 8, 8);
    const quint32 picture = m_resources->CreateResource(1, 4, png, QStringLiteral("a"), true, false, 1, 0);
    const quint32 font = m_resources->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("f"), false, false, 10, 0);
    C_TTexture* texture = Image(picture)->GetPixmap();
    ASSERT_NE(texture, nullptr);
    const int count = texture->GetRefCount();
    std::unique_ptr<C_TResourceManager> clone(m_resources->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsClone());
    EXPECT_FALSE(m_resources->IsClone());
    EXPECT_EQ(clone->GetResourceIDs(), m_resources->GetResourceIDs());
    EXPECT_EQ(clone->GetResourceCount(), 2);
    EXPECT_TRUE(clone->HasResource(picture) && clone->HasResource(font));
    EXPECT_NE(clone->GetMappedResource(picture), m_resources->GetMappedResource(picture));
    // One more reference, held by the clone's copy of the picture. Destroying the clone has to
    // give it back, or the texture would outlive its last user.
    EXPECT_EQ(texture->GetRefCount(), count + 1);
    // Nothing else travels: no providers, names or forms.
    EXPECT_EQ(clone->GetProvider(1), nullptr);
    EXPECT_EQ(clone->FindLocalID(QStringLiteral("a")), 0u);
    clone.reset();
    EXPECT_EQ(texture->GetRefCount(), count);
}

// Kinds 1 and 6 are served by the same provider, and 5 and 7 each have their own. The other kinds
// have none, so a caller must be ready for null even after initialisation.
TEST_F(ResourceManagerIds, ProvidersByKind)
{
    for (int kind = 0; kind <= 10; ++kind) EXPECT_EQ(m_resources->GetProvider(kind), nullptr) << kind;
    ASSERT_TRUE(m_resources->InitSystemResources());
    ASSERT_NE(m_resources->GetImageProvider(), nullptr);
    ASSERT_NE(m_resources->GetImageStreamProvider(), nullptr);
    ASSERT_NE(m_resources->GetVideoStreamProvider(), nullptr);
    const I_ResourceContentProvider* image = m_resources->GetImageProvider();
    const I_ResourceContentProvider* video = m_resources->GetVideoStreamProvider();
    const I_ResourceContentProvider* stream = m_resources->GetImageStreamProvider();
    // The index is the kind, so a provider for a new kind has to be entered at that position.
    const I_ResourceContentProvider* expected[] = {nullptr, image, nullptr, nullptr, nullptr, video,
                                                   image,   stream, nullptr, nullptr, nullptr};
    for (int kind = 0; kind <= 10; ++kind) EXPECT_EQ(m_resources->GetProvider(kind), expected[kind]) << kind;
    // GetKind gives one kind per provider. The image provider answers 1 although it serves kind 6
    // as well.
    EXPECT_EQ(image->GetKind(), 1);
    EXPECT_EQ(video->GetKind(), 5);
    EXPECT_EQ(stream->GetKind(), 7);
    TestSupport::TraceClear();
    // One call on the manager reaches the stream providers once each.
    m_resources->CheckMemory();
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceStreamImageProvider::CheckMemory")), 1);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceStreamVideoProvider::CheckMemory")), 1);
}

// ---- dump, Clear and Reset ------------------------------------------------------------------

TEST_F(ResourceManagerIds, DumpOfAllAndOfOneId)
{
    const QString stars35(35, QLatin1Char('*'));
    const QString banner = QStringLiteral("\r\n\r\n") + stars35 + QStringLiteral("   RESOURCES DUMP    ") + stars35
                           + QStringLiteral("\r\n");
    // The closing row is as wide as the banner: 35 stars, 21 characters of title with its spaces,
    // and 35 stars make 91.
    const QString end = QString(91, QLatin1Char('*')) + QStringLiteral("\r\n");
    EXPECT_EQ(m_resources->CreateResource(6, 6, QString(), QStringLiteral("remote1"), true, false, 1, 0), 408103581u);
    QString all;
    // Id 0 stands for all resources. Only this form of the dump ends its first line with a break
    // of its own before the banner.
    m_resources->Dump(0, all);
    EXPECT_EQ(all, QStringLiteral("DUMP TResources All\r\n") + banner
                       + QStringLiteral("ID=408103581  type=TFile location=TRemote\r\n") + end);
    // Dump appends to the string it is given, which is why the text already there has to survive
    // in front.
    QString missing = QStringLiteral("kept");
    m_resources->Dump(9, missing);
    EXPECT_EQ(missing, QStringLiteral("keptDUMP TResources ID=9") + banner
                           + QStringLiteral("Resource doesn't exists, resource_id=9") + end);
    QString one;
    m_resources->Dump(408103581, one);
    EXPECT_EQ(one, QStringLiteral("DUMP TResources ID=408103581") + banner
                       + QStringLiteral("ID=408103581  type=TFile location=TRemote\r\n") + end);
}

// Clear empties the map and the forms but keeps the names. Reset goes further and also drops
// names, providers and both id counters.
TEST_F(ResourceManagerIds, ClearDeletesInIdOrderAndResetForgetsEverything)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    Join(5, 0);
    const QString png = Png(QStringLiteral("p.png"), 16, 16);
    const quint32 shared = m_resources->CreateResource(1, 4, png, QString(), true, false, 1, 0);
    ASSERT_NE(Image(shared)->GetPixmap(), nullptr);
    const quint32 stream = m_resources->CreateResource(7, 4, QString(), QString(), true, false, 1, 0);
    ASSERT_NE(stream, 0u);
    QList<quint32> ids = m_resources->GetResourceIDs();
    // The system resources account for 30 entries, and the picture and the stream for the other 2.
    // A new system resource changes this number.
    ASSERT_EQ(ids.size(), 30 + 2);
    Log();
    m_resources->Clear();
    QStringList deleting;
    // The ids were read before Clear, because the list is empty afterwards. Comparing whole lists
    // checks the order of deletion as well as its completeness.
    for (quint32 id : ids) deleting << QStringLiteral("LOG1 Deleting ") + QString::number(id);
    EXPECT_EQ(Log().filter(QStringLiteral("Deleting ")), deleting);
    EXPECT_EQ(m_resources->GetResourceCount(), 0);
    EXPECT_TRUE(m_resources->GetItemIDs().isEmpty()) << "the forms go too";
    // The names stay until Reset.
    EXPECT_NE(m_resources->FindLocalID(QStringLiteral("verdana_medium")), 0u);

    // A font made after Clear gives Reset both a resource and a fresh name to remove.
    m_resources->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("late"), false, false, 10, 0);
    EXPECT_TRUE(m_resources->Reset());
    EXPECT_EQ(m_resources->GetResourceCount(), 0);
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("verdana_medium")), 0u);
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("late")), 0u);
    for (int kind : {1, 5, 6, 7}) EXPECT_EQ(m_resources->GetProvider(kind), nullptr) << kind;
    EXPECT_EQ(m_resources->NewItemID(), kShared) << "the shared counter is 0 again";
    EXPECT_EQ(m_resources->NewLocalID(), kLocal) << "the local counter is 0 again";
    // Pending items are worked off first, so that nothing waiting there is counted as still alive
    // below.
    m_resources->ProcessPendingItems(true);
    for (const char* counter : {"C_TResource", "C_TTexture", "C_TBitMask"}) EXPECT_EQ(Alive(counter), 0) << counter;
}

// ---- the lock -------------------------------------------------------------------------------

TEST_F(ResourceManagerIds, DeleteResourceAndTheRemovalHookReturnWithTheMutexFree)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    Join(5, 0);
    const quint32 first = m_resources->CreateResource(7, 4, QString(), QString(), true, false, 1, 0);
    const quint32 second = m_resources->CreateResource(7, 4, QString(), QString(), true, false, 1, 0);
    {
        C_TTestWatchdog watchdog(std::chrono::seconds(20), "DeleteResource and the removal hook");
        EXPECT_TRUE(m_resources->DeleteResource(first));
        // The base hands the removed form to the hook a second time here.
        m_resources->ProcessPendingItems(true);
        // A removal from the room reaches the hook alone.
        EXPECT_TRUE(m_resources->RemoveItem(second));
        EXPECT_FALSE(m_resources->HasResource(second));
        m_resources->ProcessPendingItems(true);
        // The mutex is free: another thread takes it.
        std::thread media([&] {
            // The attempt has to come from a second thread: if the mutex is recursive, the thread
            // that holds it could lock it again and would notice nothing.
            m_resources->Lock();
            m_resources->Unlock();
        });
        media.join();
    }
}
