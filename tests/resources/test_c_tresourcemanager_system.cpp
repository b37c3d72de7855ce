// The manager's system resources (providers, fonts, placeholders), the users' pictures from
// the disk cache, pictures made from images, sub-pictures, tinted copies, QR codes, the
// deferred freeing of textures and the save total.
#include "c_olkuser.h"
#include "c_tcustoresmgr.h"
#include "c_tmirelcache.h"
#include "c_tpathmanager.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanagerworld.h"
#include "i_tserversmanager.h"
#include "tqrreadback.h"

#include <QFontDatabase>
#include <QProcess>

namespace {

// Gives the file name the cache uses for a key: two lowercase hex digits for each byte. "User#abc"
// becomes 5573657223616263, where 55 is U and 23 is the # sign.
QString Hex(const QString& key)
{
    return QString::fromLatin1(key.toLocal8Bit().toHex());
}
}  // namespace

// Unlike the publication fixture it has no SetUp of its own: a test that needs the system
// resources or a joined room calls InitSystemResources or Join itself.
class ResourceManagerSystem : public C_TResourceManagerWorld
{
protected:
    // The text zbarimg reads from a picture.
    static QString Decode(const QImage& image) { return QString::fromUtf8(TestSupport::QrReadBack(image)); }
};

// ---- InitSystemResources --------------------------------------------------------------------

TEST_F(ResourceManagerSystem, SystemResourcesAreThePlaceholdersAndTwentyEightFonts)
{
    const QStringList names = {"Serif_6", "Serif_8", "Serif_10", "Serif_12", "roboto", "verdana_tiny", "verdana_7",
                               "verdana_8", "verdana_small", "verdana_10", "verdana_11", "verdana_medium", "verdana_13",
                               "verdana_14", "verdana_medium2", "verdana_18", "verdana_large", "verdana_big",
                               "verdana_huge", "verdana_giant", "verdana_kraken", "verdana_titan", "verdana_keyboard",
                               "Handwriting", "Handwriting_2", "Handwriting_3", "Handwriting_4", "Handwriting_5"};
    ASSERT_TRUE(m_resources->InitSystemResources());
    const QList<quint32> ids = m_resources->GetResourceIDs();
    // The 28 fonts named above and the two placeholders.
    ASSERT_EQ(ids.size(), 30);
    EXPECT_EQ(ids.mid(0, 2), (QList<quint32>{1, 2}));
    // The lowest and highest font ids are pinned as numbers, so a change in the way a name becomes
    // an id is noticed even if FindLocalID changes along with it.
    EXPECT_EQ(ids.at(2), 406182446u);
    EXPECT_EQ(ids.last(), 422290767u);
    QList<quint32> fonts;
    for (const QString& name : names) fonts << m_resources->FindLocalID(name);
    // GetResourceIDs gives ascending ids, while the names above are in an order of their own.
    // Sorting lets the two lists be compared as a whole.
    std::sort(fonts.begin(), fonts.end());
    EXPECT_EQ(ids.mid(2), fonts);

    auto* medium = dynamic_cast<C_TResourceFont*>(m_resources->GetResourceByName(QStringLiteral("verdana_medium")));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->GetID(), 412640149u);
    // The family differs from what the resource name suggests; callers find a font by the name,
    // not by the family.
    EXPECT_EQ(medium->GetFamily(), QStringLiteral("Arial"));
    EXPECT_EQ(medium->GetPointSize(), 12);
    ASSERT_NE(medium->GetFont(), nullptr);
    // 12 points make 16 pixels at 96 dots per inch: 12 * 96 / 72.
    EXPECT_EQ(medium->GetFont()->pixelSize(), 16);
    EXPECT_FALSE(medium->GetFont()->bold());
    auto* hand = dynamic_cast<C_TResourceFont*>(m_resources->GetResourceByName(QStringLiteral("Handwriting_5")));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetFamily(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(hand->GetPointSize(), 128);

    const QImage nores(QCoreApplication::applicationDirPath() + QStringLiteral("/nores.png"));
    // Without this check a missing file would give an empty size to compare the textures with.
    ASSERT_FALSE(nores.isNull());
    for (quint32 id : {1u, 2u}) {
        SCOPED_TRACE(id);
        C_TResourceImage* placeholder = Image(id);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->GetLocation(), 4);
        EXPECT_EQ(placeholder->GetPath(), QStringLiteral("#empty#"));
        // Only placeholder 2 is live; it is the one GetResource gives for a picture whose preview
        // has not come yet.
        EXPECT_EQ(placeholder->IsLive(), id == 2);
        C_TTexture* texture = placeholder->GetPixmap();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->size(), nores.size());
        EXPECT_TRUE(texture->HasReducedCopies());
        EXPECT_EQ(placeholder->GetWidth(), nores.width());
    }
    // Nothing was published: the system resources are local.
    EXPECT_TRUE(m_resources->GetItemIDs().isEmpty());
    EXPECT_TRUE(Log().filter(QStringLiteral(" does not exist.")).isEmpty());
}

TEST_F(ResourceManagerSystem, TheFontFilesComeFromTheCustomResources)
{
    C_TCustoResMgr* custo = m_main->GetCustoManager();
    ASSERT_NE(custo, nullptr);
    const QString mono = custo->GetPath(QStringLiteral("LiberationMono-Regular.ttf"));
    ASSERT_TRUE(QFileInfo::exists(mono)) << mono.toStdString();
    EXPECT_TRUE(QFileInfo::exists(custo->GetPath(QStringLiteral("segoeui.ttf"))));
    ASSERT_TRUE(m_resources->InitSystemResources());
    // addApplicationFont returns -1 for a file Qt cannot load, so an id from 0 up shows that the
    // file is a usable font and not merely present.
    const int added = QFontDatabase::addApplicationFont(mono);
    EXPECT_GE(added, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(added).contains(QStringLiteral("Liberation Mono")));
    EXPECT_TRUE(QFontDatabase().families().contains(QStringLiteral("Liberation Mono")));
}

TEST_F(ResourceManagerSystem, ASecondStartWithoutResetKeepsWhatItMade)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    const QList<quint32> ids = m_resources->GetResourceIDs();
    const int alive = Alive("C_TResource");
    // Drops the lines of the first start, so the check for errors covers the second one alone.
    Log();
    ASSERT_TRUE(m_resources->InitSystemResources());
    EXPECT_EQ(m_resources->GetResourceIDs(), ids);
    // Equal ids alone would not show objects made a second time and left behind; the number of
    // live ones does.
    EXPECT_EQ(Alive("C_TResource"), alive);
    EXPECT_TRUE(Log().filter(QStringLiteral("ERROR")).isEmpty());
}

// ---- users' pictures ------------------------------------------------------------------------

class ResourceManagerUserPictures : public ResourceManagerSystem
{
protected:
    void SetUp() override
    {
        ResourceManagerSystem::SetUp();
        m_cache = C_TMirelCache::GetInstance();
        ASSERT_NE(m_cache, nullptr);
        // The id appears in hex in the cache keys, as in "User#abc". The slot picks the resource
        // ids: 10 + 5 = 15 for the avatar and 200 + 5 = 205 for the webcam picture.
        m_user.SetUserID(0xabc);
        m_user.SetSlot(5);
    }
    // PNG keeps colours exactly, so the tests can compare single pixels. The stamp contains the
    // colour, so storing another colour under the same key also changes the stamp, for example
    // from stamp-#ff0000 to stamp-#00ff00.
    bool Store(const QString& key, const QColor& colour, int size = 8)
    {
        return m_cache->Store(key, ResourceTestFiles::Encode(ResourceTestFiles::Filled(size, size, colour), "PNG"),
                              QStringLiteral("stamp-") + colour.name());
    }
    // The shared instance, fetched in SetUp; the fixture does not free it.
    C_TMirelCache* m_cache = nullptr;
    C_OLKUser m_user;
};

TEST_F(ResourceManagerUserPictures, AvatarAndWebcamComeFromTheCache)
{
    ASSERT_TRUE(Store(C_TMirelCache::UserKey(0xabc), Qt::red));
    ASSERT_TRUE(Store(C_TMirelCache::WebcamKey(0xabc), Qt::blue));
    // No user is accepted and creates nothing.
    m_resources->UpdateUserPicture(nullptr);
    EXPECT_EQ(m_resources->GetResourceCount(), 0);
    m_resources->UpdateUserPicture(&m_user);
    const QString folder = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("cache/");
    struct Case
    {
        quint32 id;
        const char* key;
        QRgb colour;
    };
    // The keys are written out as literals here, while the files were stored through UserKey and
    // WebcamKey, so the format of the keys is checked too.
    for (const Case& c : {Case{15, "User#abc", qRgb(255, 0, 0)}, Case{205, "Webcam#abc", qRgb(0, 0, 255)}}) {
        SCOPED_TRACE(c.id);
        C_TResourceImage* picture = Image(c.id);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetFullPath(), folder + Hex(QString::fromLatin1(c.key)));
        EXPECT_TRUE(picture->IsLive());
        EXPECT_TRUE(picture->TakeChanged());
        // Reading the flag clears it: the first call gives true, the second false.
        EXPECT_FALSE(picture->TakeChanged()) << "changes once";
        ASSERT_NE(picture->GetPixmap(), nullptr);
        EXPECT_EQ(picture->GetPixmap()->toImage().pixel(0, 0), c.colour);
    }
    // The names spelled out in full, so that a mistake in Hex cannot hide one in the cache.
    EXPECT_EQ(Image(15)->GetFullPath(), folder + QStringLiteral("5573657223616263"));
    EXPECT_EQ(Image(205)->GetFullPath(), folder + QStringLiteral("57656263616d23616263"));
    EXPECT_TRUE(m_resources->GetItemIDs().isEmpty()) << "users' pictures stay local";

    // The same files: the same objects.
    C_TResourceImage* avatar = Image(15);
    C_TResourceImage* webcam = Image(205);
    m_resources->UpdateUserPicture(&m_user);
    // The pointer taken before the update must still be the registered one: an unchanged file is
    // not loaded into a new object.
    EXPECT_EQ(Image(15), avatar);
    EXPECT_EQ(Image(205), webcam);
}

TEST_F(ResourceManagerUserPictures, AMissingKeyLeavesThatPictureAlone)
{
    // Only the avatar is stored. The two pictures are handled apart, so the missing webcam file
    // neither stops the avatar nor leaves an empty resource at 205.
    ASSERT_TRUE(Store(C_TMirelCache::UserKey(0xabc), Qt::red));
    m_resources->UpdateUserPicture(&m_user);
    EXPECT_TRUE(m_resources->HasResource(15));
    EXPECT_FALSE(m_resources->HasResource(205));
}

TEST_F(ResourceManagerUserPictures, ARewrittenCacheFileReplacesThePicture)
{
    ASSERT_TRUE(Store(C_TMirelCache::UserKey(0xabc), Qt::red));
    m_resources->UpdateUserPicture(&m_user);
    ASSERT_NE(Image(15), nullptr);
    const QString path = Image(15)->GetFullPath();
    // Deletions are counted because comparing pointers would prove little: a new object may be
    // given the address of the old one.
    const int deleted = Deleted("C_TResource");
    // Another picture under the same key: the cache keeps the file name.
    ASSERT_TRUE(Store(C_TMirelCache::UserKey(0xabc), Qt::green, 12));
    // The path is the same as before, so it cannot tell that the picture changed. The new one must
    // still replace the old, with a side of 12 in place of 8.
    m_resources->UpdateUserPicture(&m_user);
    EXPECT_EQ(Deleted("C_TResource"), deleted + 1);
    ASSERT_NE(Image(15), nullptr);
    EXPECT_EQ(Image(15)->GetFullPath(), path);
    ASSERT_NE(Image(15)->GetPixmap(), nullptr);
    EXPECT_EQ(Image(15)->GetPixmap()->toImage().pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(Image(15)->GetWidth(), 12);
}

TEST_F(ResourceManagerUserPictures, AUserWithoutASlotGetsNoPicture)
{
    ASSERT_TRUE(Store(C_TMirelCache::UserKey(0xabc), Qt::red));
    // Slot 200 would put the avatar at 10 + 200 = 210, which is also 200 + 10, the webcam picture
    // of slot 10. Such a slot is refused before anything is created.
    m_user.SetSlot(200);
    m_resources->UpdateUserPicture(&m_user);
    EXPECT_EQ(m_resources->GetResourceCount(), 0) << "id 210 is the webcam picture of slot 10";
}

// ---- pictures made from images --------------------------------------------------------------

TEST_F(ResourceManagerSystem, APictureFromAnImageKeepsItsNameAndId)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    const quint32 id = m_resources->CreateLocalResourceFromImage(ResourceTestFiles::Filled(4, 4, Qt::red), QStringLiteral("snap"));
    ASSERT_EQ(id, m_resources->FindLocalID(QStringLiteral("snap")));
    ASSERT_NE(Image(id)->GetPixmap(), nullptr);
    EXPECT_EQ(Image(id)->GetPixmap()->toImage().pixel(0, 0), qRgb(255, 0, 0));
    // A name already used by an image is not an error: the id stays and the new pixels and size
    // take over, so holders of the id see the new picture.
    EXPECT_EQ(m_resources->CreateLocalResourceFromImage(ResourceTestFiles::Filled(6, 6, Qt::blue), QStringLiteral("snap")), id);
    EXPECT_EQ(Image(id)->GetPixmap()->toImage().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(Image(id)->GetWidth(), 6);
    EXPECT_TRUE(m_resources->GetItemIDs().isEmpty()) << "not published";
    Log();

    // The same name on a resource of another kind is refused with 0, and the font is not replaced.
    EXPECT_EQ(m_resources->CreateLocalResourceFromImage(ResourceTestFiles::Filled(4, 4, Qt::red), QStringLiteral("verdana_medium")), 0u);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::CreateLocalResourceFromImage > name verdana_medium is already "
                                 "a resource but not an image"});
    // Takes the id first. The names res_8978 and res_36400 have the same CRC24, so the second name
    // cannot get an id of its own.
    m_resources->GetNewLocalID(QStringLiteral("res_8978"), true);
    Log();
    const int alive = Alive("C_TResource");
    EXPECT_EQ(m_resources->CreateLocalResourceFromImage(ResourceTestFiles::Filled(4, 4, Qt::red), QStringLiteral("res_36400")), 0u);
    // Two lines for one failure: GetNewLocalID reports the clash, then its caller reports that it
    // got no usable id.
    EXPECT_EQ(Log(), QStringList({"ERROR C_TResourceManager::GetNewLocalID(res_36400) CRC24 already exists for resource res_8978",
                                  "ERROR C_TResourceManager::CreateLocalResourceFromImage > Invalid name id res_36400"}));
    // The refused call leaves no half-made resource behind.
    EXPECT_EQ(Alive("C_TResource"), alive);
}

// ---- derived pictures -----------------------------------------------------------------------

TEST_F(ResourceManagerSystem, ASubPictureOfASubPictureShowsTheRootAtBothOffsets)
{
    // Noise, because in a plain colour a rectangle read at a wrong offset would look the same as
    // the right one.
    QImage noise = ResourceTestFiles::Noise(64, 64);
    const QString png = File(QStringLiteral("noise.png"));
    ASSERT_TRUE(ResourceTestFiles::Save(noise, png, "PNG"));
    const quint32 root = m_resources->CreateResource(1, 4, png, QStringLiteral("root"), true, false, 1, 0);
    C_TTexture* texture = Image(root)->GetPixmap();
    ASSERT_NE(texture, nullptr);
    // Taken after the root's texture exists, so a texture made for either sub-picture would raise
    // the count.
    const int textures = Created("C_TTexture");

    const quint32 sub = m_resources->CreateSubResource(Image(root), 10, 20, 30, 30, QStringLiteral("sub"), 0xFFFF, 0, 0, 0);
    const quint32 subsub = m_resources->CreateSubResource(Image(sub), 5, 5, 8, 6, QStringLiteral("subsub"), 1, 2, 3, 4);
    ASSERT_NE(subsub, 0u);
    C_TResourceImage* picture = Image(subsub);
    // The parent is the root, not the sub-picture it was cut from. Offsets are added up on
    // creation: 10 + 5 = 15 across and 20 + 5 = 25 down, so drawing needs a single step back to
    // the root.
    EXPECT_EQ(picture->GetParent(), Image(root));
    EXPECT_EQ(picture->GetX(), 15);
    EXPECT_EQ(picture->GetY(), 25);
    EXPECT_EQ(picture->GetWidth(), 8);
    EXPECT_EQ(picture->GetHeight(), 6);
    EXPECT_EQ(picture->GetBorder1(), 1);
    EXPECT_EQ(picture->GetBorder4(), 4);
    // No tint: the root's own texture, no new one.
    EXPECT_EQ(picture->GetPixmap(), texture);
    // It has no texture of its own, while GetPixmap gives the root's. Code that draws it must
    // therefore apply the picture's offsets itself.
    EXPECT_EQ(picture->GetTexture(), nullptr);
    EXPECT_EQ(Created("C_TTexture"), textures);
    // Its copy holds one more reference on the root's texture.
    const int count = texture->GetRefCount();
    std::unique_ptr<C_TResourceManager> clone(m_resources->Clone());
    EXPECT_EQ(texture->GetRefCount(), count + 1);
    clone.reset();
    // What it shows is the root's rectangle.
    EXPECT_EQ(picture->GetPixmap()->toImage().copy(picture->GetX(), picture->GetY(), 8, 6),
              noise.convertToFormat(picture->GetPixmap()->toImage().format()).copy(15, 25, 8, 6));
}

TEST_F(ResourceManagerSystem, ASubPictureWithoutANameIsPublishedWithItsSource)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    Join(5, 0);
    const quint32 source = m_resources->CreateResource(1, 4, Png(QStringLiteral("p.png"), 64, 32), QString(), true, false, 1, 0);
    ASSERT_EQ(source, kShared);
    ClearSent();
    // With no name the sub-picture is shared like its source, and takes the next id after it.
    const quint32 sub = m_resources->CreateSubResource(Image(source), 10, 20, 30, 40, QString(), 1, 2, 3, 4);
    EXPECT_EQ(sub, kShared + 1);
    const QList<S_TMessage*> asks = Sent(TChannel::kLogical, S_TAskAddItem::kResourceType);
    ASSERT_EQ(asks.size(), 1);
    const QByteArray record = static_cast<S_TAskAddItem*>(asks.first())->m_item->Serialize();
    // The four bytes read next start at offset 23, so the record needs 23 + 4 = 27 bytes; mid
    // would silently return fewer from a shorter one.
    ASSERT_GE(record.size(), 27);
    EXPECT_EQ(record.mid(23, 4).toHex(), QByteArray("33333300"));
    // Reads the record back into a fresh form, so the data compared has gone through both writing
    // and reading.
    std::unique_ptr<C_TSynchResource> form(new C_TSynchResource(0, 0));
    ASSERT_TRUE(form->Deserialize(record));
    EXPECT_EQ(form->GetData(2).toHex(), QByteArray("0a0014001e00280001000200030004000100"));

    const QString font = QStringLiteral("verdana_medium");
    Log();
    // A font has no rectangle to cut from: the call gives 0 and one line in the log. The null
    // source further down gives 0 as well.
    EXPECT_EQ(m_resources->CreateSubResource(m_resources->GetResourceByName(font), 0, 0, 1, 1, QString(), 0, 0, 0, 0), 0u);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::CreateSubResource() > invalid ressource type to create sub ressource"});
    EXPECT_EQ(m_resources->CreateSubResource(nullptr, 0, 0, 1, 1, QString(), 0, 0, 0, 0), 0u);
}

TEST_F(ResourceManagerSystem, WithoutALocalUserASubPicturesFormStillNamesItsSource)
{
    // With the servers manager gone there is no local user to ask for, which is why the form's
    // owner is 0 below. The source id must be filled in regardless of that.
    I_TServersManager::Delete();
    const quint32 source = m_resources->CreateResource(1, 4, Png(QStringLiteral("p.png"), 64, 32), QString(), true, false, 1, 0);
    const quint32 sub = m_resources->CreateSubResource(Image(source), 1, 2, 3, 4, QString(), 0xFFFF, 0, 0, 0);
    ASSERT_NE(sub, 0u);
    // Read through the probe, since the form is looked at inside the manager and not in a message
    // sent to the room.
    auto* form = dynamic_cast<C_TSynchResource*>(C_TResourceManagerProbe::Form(*m_resources, sub));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetParentID(), source);
    EXPECT_EQ(form->GetOwner(), 0u);
}

TEST_F(ResourceManagerSystem, ATintedCopyIsAlwaysLocal)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    const quint32 root = m_resources->CreateResource(1, 4, Png(QStringLiteral("w.png"), 4, 4), QStringLiteral("w"), true, false, 1, 0);
    ASSERT_NE(Image(root)->GetPixmap(), nullptr);
    const int alive = Alive("C_TResource");
    Log();
    // An empty name would make the copy a shared resource, so it is refused before any object is
    // made.
    EXPECT_EQ(m_resources->CreateColoredResource(Image(root), QString(), QColor(255, 0, 0), false), 0u);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::CreateColoredResource() > only local resource can be colored"});
    EXPECT_EQ(Alive("C_TResource"), alive);
    EXPECT_EQ(m_resources->CreateColoredResource(m_resources->GetResourceByName(QStringLiteral("roboto")), QStringLiteral("r"),
                                                 QColor(255, 0, 0), false),
              0u);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TResourceManager::CreateColoredResource() > invalid ressource type to create "
                                 "colored ressource"});
    const quint32 red = m_resources->CreateColoredResource(Image(root), QStringLiteral("red"), QColor(255, 0, 0), false);
    ASSERT_EQ(red, m_resources->FindLocalID(QStringLiteral("red")));
    ASSERT_NE(Image(red)->GetPixmap(), nullptr);
    // Unlike a sub-picture, a tinted copy has no parent and shows pixels of its own.
    EXPECT_EQ(Image(red)->GetParent(), nullptr);
    EXPECT_EQ(Image(red)->GetPixmap()->toImage().pixel(1, 1), qRgb(255, 0, 0));
    // A name in use is refused here, even for an image, whereas CreateLocalResourceFromImage
    // replaces the pixels and returns the same id.
    EXPECT_EQ(m_resources->CreateColoredResource(Image(root), QStringLiteral("red"), QColor(0, 0, 255), false), 0u);
}

// ---- QR codes -------------------------------------------------------------------------------

TEST_F(ResourceManagerSystem, QrCodesReadBackAndKeepTheirId)
{
    const quint32 id = m_resources->CreateQRCodeResource(QStringLiteral("x"), 200);
    EXPECT_EQ(id, 414030978u);
    // Asking again for the same text and size gives the existing resource, not an error and not a
    // second one.
    EXPECT_EQ(m_resources->CreateQRCodeResource(QStringLiteral("x"), 200), id);
    ASSERT_NE(Image(id), nullptr);
    ASSERT_NE(Image(id)->GetPixmap(), nullptr);
    EXPECT_EQ(Image(id)->GetPixmap()->size(), QSize(200, 200));
    EXPECT_EQ(Decode(Image(id)->GetPixmap()->toImage()), QStringLiteral("x"));

    QString hundred;
    // Runs through the alphabet: i = 25 gives z, i = 26 starts again at a, up to 100 characters. A
    // lost or shifted part would show in the text read back.
    for (int i = 0; i < 100; ++i) hundred += QChar(QLatin1Char('a' + i % 26));
    const quint32 long_ = m_resources->CreateQRCodeResource(hundred, 300);
    ASSERT_NE(long_, 0u);
    EXPECT_EQ(Decode(Image(long_)->GetPixmap()->toImage()), hundred);

    const int count = m_resources->GetResourceCount();
    // Lowercase letters need the byte mode of a QR code, which holds at most 2953 bytes, so 3000
    // cannot fit at whatever picture size.
    EXPECT_EQ(m_resources->CreateQRCodeResource(QString(3000, QLatin1Char('q')), 400), 0u);
    EXPECT_EQ(m_resources->CreateQRCodeResource(QStringLiteral("y"), 0), 0u);
    EXPECT_EQ(m_resources->CreateQRCodeResource(QStringLiteral("y"), -5), 0u);
    EXPECT_EQ(m_resources->GetResourceCount(), count);
    // The refused sizes must not leave the name registered either; an unknown name gives 0.
    EXPECT_EQ(m_resources->FindLocalID(QStringLiteral("QRCODE#y")), 0u);
}

// ---- deferred freeing and the save total ----------------------------------------------------

TEST_F(ResourceManagerSystem, ReleasedTexturesWaitForTheFlush)
{
    auto* once = new C_TTexture(QPixmap(4, 4));
    auto* taken = new C_TTexture(QPixmap(4, 4));
    auto* mask = new C_TBitMask(4, 4);
    once->AddRef();
    taken->AddRef();
    mask->AddRef();
    const int deleted = Deleted("C_TTexture");
    m_resources->ReleaseTexture(once, mask);
    // Released a second time on purpose: the list below still holds it once, so the flush deletes
    // it once.
    m_resources->ReleaseTexture(once, nullptr);
    m_resources->ReleaseTexture(taken, nullptr);
    EXPECT_EQ(C_TResourceManagerProbe::DeferredTextures(*m_resources), (QList<C_TTexture*>{once, taken}));
    EXPECT_EQ(C_TResourceManagerProbe::DeferredMasks(*m_resources), (QList<C_TBitMask*>{mask}));
    EXPECT_EQ(Deleted("C_TTexture"), deleted) << "nothing is freed at the release";
    // Taken again while it waits in the list. The flush has to look at the references at that
    // moment, not at those of the release.
    taken->AddRef();
    m_resources->ProcessPendingItems(false);
    EXPECT_EQ(Deleted("C_TTexture"), deleted) << "only a flush frees";
    const int masks = Deleted("C_TBitMask");
    m_resources->ProcessPendingItems(true);
    // Only the texture nobody holds is freed. The other leaves the list too, but lives on with the
    // one reference taken after its release.
    EXPECT_EQ(Deleted("C_TTexture"), deleted + 1);
    EXPECT_EQ(Deleted("C_TBitMask"), masks + 1);
    EXPECT_TRUE(C_TResourceManagerProbe::DeferredTextures(*m_resources).isEmpty());
    EXPECT_EQ(taken->GetRefCount(), 1);
    // Nulls are accepted for both and add nothing to free.
    m_resources->ReleaseTexture(nullptr, nullptr);
    m_resources->ReleaseTexture(taken, nullptr);
    // Clear frees what nobody took and keeps listed what was taken again.
    m_resources->Clear();
    // One from the flush and one from Clear, which came after the last reference was given back.
    EXPECT_EQ(Deleted("C_TTexture"), deleted + 2);
}

TEST_F(ResourceManagerSystem, TheSaveTotalCountsTheSharedPictures)
{
    C_TRecordingAdminGUI gui;
    m_main->AttachGUI(&gui);
    // Gives each progress call as its value, a space and its text, then empties the record, so the
    // next call returns only what came since.
    auto totals = [&] {
        QStringList texts;
        for (const auto& call : gui.m_calls)
            if (call.code == TGuiMessage::CORE_PROGRESS) texts << QString::number(call.value) + QLatin1Char(' ') + call.text;
        gui.m_calls.clear();
        return texts;
    };
    // Throws away progress calls made before the first total is asked for.
    totals();
    m_resources->SendSaveProgressTotal();
    EXPECT_EQ(totals(), QStringList{"1 -1#|:|~0"});
    Join(5, 0);
    m_resources->CreateResource(1, 4, Png(QStringLiteral("a.png"), 4, 4), QString(), true, false, 1, 0);
    m_resources->CreateResource(1, 4, Png(QStringLiteral("b.png"), 4, 4), QString(), true, false, 1, 0);
    // Neither a named picture nor a shared file counts.
    m_resources->CreateResource(1, 4, Png(QStringLiteral("c.png"), 4, 4), QStringLiteral("c"), true, false, 1, 0);
    // Made without a name like the first two, yet it leaves the total alone: being shared is not
    // enough to be counted.
    m_resources->CreateResource(6, 6, QString(), QString(), true, false, 1, 0);
    m_resources->SendSaveProgressTotal();
    // The two nameless pictures bring the number at the end from 0 to 40.
    EXPECT_EQ(totals(), QStringList{"1 -1#|:|~40"});
    // The recorder lives on this function's stack, so it must be detached before the test returns,
    // or m_main would keep a pointer to a destroyed object.
    m_main->AttachGUI(nullptr);
}
