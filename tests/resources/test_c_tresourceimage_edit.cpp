// What is done to a picture once it exists: tints, saving into a save folder, unloading,
// asking for its full data, sharing its texture with a copy, and the in-use marks.
#include "c_tbitmask.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tresourcemodelworld.h"
#include "c_ttestanswers.h"
#include "c_ttestwatchdog.h"
#include "c_ttexture.h"
#include "tresourcetransfers.h"

#include <thread>

namespace {
// A root picture given in memory, owned by the test, and a sub-image of it.
struct S_TImagePair
{
    C_TResourceImage* root;
    C_TResourceImage* sub;
};
}  // namespace

// Adds to the shared fixture a ready root with a sub-image, and the trace text that a saved file's
// hash update leaves.
class ResourceImageEdit : public C_TResourceModelWorld
{
protected:
    // The root gets its pixels from memory and has no path, so no file is involved. The sub-image
    // takes no pixels here, only its parent and a rectangle in the parent's coordinates, which may
    // reach past the picture's edge.
    S_TImagePair Pair(const QImage& picture, const QRect& rect)
    {
        C_TResourceImage* root = MakeImage(I_TResource::TLocal, "", 406008700);
        root->SetImage(picture);
        auto* sub = Own(new C_TResourceImage(m_resources, root));
        sub->SetID(406008701);
        sub->SetRect(rect.x(), rect.y(), rect.width(), rect.height());
        return {root, sub};
    }
    // The trace holds the full path, so counting this exact text shows that the hash was updated
    // for that file and not for another.
    static QString Hashed(const QString& path) { return "C_TSaveManager::UpdateHashFile(" + path + ")"; }
};

// SetColor() on a sub-image cuts its rectangle out of the parent's picture, tints it and keeps the
// result as a picture of its own. The parent link, the offset and the stored colour are gone
// afterwards, since all three are already worked into the new pixels.
TEST_F(ResourceImageEdit, TintedSubImageBecomesARoot)
{
    struct S_Case
    {
        QColor colour;
        QRect rect;
        // The size left after clipping to the 4 × 4 source: a 10 × 10 rectangle at (2, 2) leaves 2
        // × 2, and one at (1, 0) that reaches the edges leaves 3 × 4.
        QSize size;
        QRgb pixel;
    };
    const S_Case cases[] = {
        {QColor(255, 0, 0), QRect(1, 1, 2, 2), QSize(2, 2), qRgba(255, 0, 0, 255)},
        {QColor(255, 0, 0, 128), QRect(1, 1, 2, 2), QSize(2, 2), qRgba(255, 0, 0, 128)},
        // White keeps the colours, its alpha still scales.
        {QColor(255, 255, 255, 255), QRect(0, 0, 4, 4), QSize(4, 4), qRgba(255, 255, 255, 255)},
        // Clipped to the source; 0xFFFF reaches its edge.
        {QColor(0, 0, 255), QRect(2, 2, 10, 10), QSize(2, 2), qRgba(0, 0, 255, 255)},
        {QColor(0, 0, 255), QRect(1, 0, 0xFFFF, 0xFFFF), QSize(3, 4), qRgba(0, 0, 255, 255)},
        // Wholly outside: an empty picture, nothing drawn.
        {QColor(0, 0, 255), QRect(10, 10, 2, 2), QSize(0, 0), qRgba(0, 0, 255, 255)},
    };
    for (const S_Case& c : cases) {
        S_TImagePair pair = Pair(ResourceTestFiles::Filled(4, 4, Qt::white), c.rect);
        // Taken before the tint, so that the checks below can tell the sub-image's new texture
        // from the root's.
        C_TTexture* rootTexture = pair.root->GetPixmap();
        ASSERT_NE(rootTexture, nullptr);
        pair.sub->SetColor(c.colour, false);
        EXPECT_EQ(pair.sub->GetParent(), nullptr);
        EXPECT_FALSE(pair.sub->GetColor().isValid());
        EXPECT_EQ(pair.sub->GetX(), 0);
        EXPECT_EQ(pair.sub->GetY(), 0);
        EXPECT_EQ(pair.sub->GetWidth(), c.size.width());
        EXPECT_EQ(pair.sub->GetHeight(), c.size.height());
        ASSERT_NE(pair.sub->GetTexture(), nullptr);
        EXPECT_NE(pair.sub->GetTexture(), rootTexture);
        EXPECT_EQ(pair.sub->GetTexture()->GetRefCount(), 1);
        // Both counts are 1: the tinted picture has one holder, and the sub-image keeps no
        // reference to the root's texture.
        EXPECT_EQ(rootTexture->GetRefCount(), 1);
        EXPECT_EQ(pair.sub->GetOwnBitMask(), nullptr);
        // One fixed format makes the pixel values comparable whatever format the texture gives
        // back.
        const QImage pixels = pair.sub->GetTexture()->toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(pixels.size(), c.size);
        // For the rectangle wholly outside, the size is 0 × 0 and this loop does not run, so that
        // case's pixel value is never compared.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb p = pixels.pixel(x, y);
                EXPECT_EQ(qAlpha(p), qAlpha(c.pixel)) << x << "," << y;
                // The colour is compared only where it is opaque. A translucent colour may pass
                // through premultiplied storage, where rounding can shift its channels, so there
                // only the alpha is checked.
                if (qAlpha(c.pixel) == 255) { EXPECT_EQ(p, c.pixel) << x << "," << y; }
            }
    }
}

TEST_F(ResourceImageEdit, OverlayKeepsTransparentPixels)
{
    // Columns 0 and 1 stay transparent and columns 2 and 3 become white, so one row shows both
    // outcomes.
    QImage picture = ResourceTestFiles::Filled(4, 4, Qt::transparent);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x) picture.setPixelColor(x, y, Qt::white);
    S_TImagePair pair = Pair(picture, QRect(0, 0, 4, 4));
    // With true, the tint is laid only over what the source already shows: an opaque red leaves
    // alpha 0 at 0 and alpha 255 at 255.
    pair.sub->SetColor(QColor(255, 0, 0), true);
    const QImage pixels = pair.sub->GetTexture()->toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(qAlpha(pixels.pixel(0, y)), 0);
        EXPECT_EQ(qAlpha(pixels.pixel(1, y)), 0);
        EXPECT_EQ(qAlpha(pixels.pixel(2, y)), 255);
        EXPECT_EQ(qAlpha(pixels.pixel(3, y)), 255);
    }
}

// A tint that finds no pixels must report an error and leave the image as it was, for a root and
// for a sub-image alike.
TEST_F(ResourceImageEdit, TintWithoutASource)
{
    C_TResourceImage* root = MakeImage(I_TResource::TLocal, P("gone.png"), 3355443);
    root->SetColor(Qt::red, false);
    // The exact list matters: a load that fails writes lines of its own, so a single line shows
    // that tinting a root does not try to open its file.
    EXPECT_EQ(Log(), QStringList({"ERROR C_TResourceImage::SetColor() need a ressource to apply color"}));
    EXPECT_EQ(root->GetTexture(), nullptr);

    auto* sub = Own(new C_TResourceImage(m_resources, root));
    sub->SetRect(0, 0, 2, 2);
    sub->SetColor(Qt::red, false);
    // Only this line is looked for, because the sub-image needs its root's picture and the root's
    // failed load can add other lines.
    EXPECT_TRUE(Log().contains("ERROR C_TResourceImage::SetColor() cannot get image fro res 3355443"));
    // The failed tint must not detach the sub-image: it keeps its parent and its rectangle.
    EXPECT_EQ(sub->GetParent(), root);
    EXPECT_EQ(sub->GetWidth(), 2);
}

// While the source file exists, Save() copies it under the resource's id and makes that bare file
// name the new path. The hash is updated once for the file in the save folder.
TEST_F(ResourceImageEdit, SaveCopiesTheFile)
{
    // The suffix is in capitals on purpose: the copy is named "3355443.png", while a picture
    // written from memory gets ".PNG". Where file names are case-sensitive those are two different
    // files.
    const QString photo = Picture("photo.PNG", ResourceTestFiles::Noise(30, 20));
    const QString folder = P("save/");
    QDir().mkpath(folder);
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, photo, 3355443);
    TestSupport::TraceClear();
    EXPECT_TRUE(image->Save(folder));
    EXPECT_EQ(image->GetPath(), QString("3355443.png"));
    // Equal bytes show that the file was copied and not decoded and encoded again.
    EXPECT_EQ(TestSupport::ReadFile(folder + "3355443.png"), TestSupport::ReadFile(photo));
    EXPECT_EQ(TestSupport::TraceCount(Hashed(folder + "3355443.png")), 1);
    EXPECT_TRUE(Log().contains("LOG1 C_TResourceImage::Save() Res 3355443 saved from " + photo + " to " + folder
                               + "3355443.png"));

    // An existing destination is kept.
    const QString other = Picture("other.png", ResourceTestFiles::Noise(5, 5, 9));
    // The same id gives the same destination name, so this second save meets the file written by
    // the first.
    C_TResourceImage* again = MakeImage(I_TResource::TLocal, other, 3355443);
    EXPECT_TRUE(again->Save(folder));
    // The result is still true although the other picture was not written. A file already under
    // that id counts as saved, and its contents stay those of the first photo.
    EXPECT_EQ(TestSupport::ReadFile(folder + "3355443.png"), TestSupport::ReadFile(photo));

    // Holding only the preview: the low-resolution name, the full name as the path.
    C_TResourceImage* preview = MakeImage(I_TResource::TLocal, photo, 3355444);
    preview->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(8, 5), "PNG"), false);
    ASSERT_TRUE(preview->IsPreview());
    EXPECT_TRUE(preview->Save(folder));
    EXPECT_TRUE(QFileInfo(folder + "3355444_low_res.png").isFile());
    // The full name must stay unused: a small picture stored under it would be kept by a later
    // save, as in the case above, and the full one would not get in.
    EXPECT_FALSE(QFileInfo(folder + "3355444.png").exists());
    EXPECT_EQ(preview->GetPath(), QString("3355444.png"));
}

// When there is no source file to copy, Save() encodes the texture in memory. The suffix follows
// the format written, and an existing destination is replaced instead of kept.
TEST_F(ResourceImageEdit, SaveWritesThePictureInMemory)
{
    const QString folder = P("save/");
    QDir().mkpath(folder);
    struct S_Case
    {
        QImage picture;
        const char* fileFormat;
        QString saved;
    };
    // The translucent picture must come out as PNG, which keeps its alpha; the one loaded from a
    // JPG comes out as JPG.
    const S_Case cases[] = {
        {ResourceTestFiles::Filled(12, 10, QColor(10, 200, 30, 100)), "PNG", "3355443.PNG"},
        {ResourceTestFiles::Noise(12, 10), "JPG", "3355443.JPG"},
    };
    for (const S_Case& c : cases) {
        const QString file = Picture(QString("source.") + c.fileFormat, c.picture, c.fileFormat);
        C_TResourceImage* image = MakeImage(I_TResource::TLocal, file, 3355443);
        // The picture has to be loaded before its file is removed below. In the other order there
        // would be neither a file to copy nor pixels to write.
        ASSERT_NE(image->GetPixmap(), nullptr);
        ASSERT_TRUE(QFile::remove(file));
        TestSupport::TraceClear();
        EXPECT_TRUE(image->Save(folder)) << c.fileFormat;
        EXPECT_EQ(image->GetPath(), c.saved);
        const QImage back(folder + c.saved);
        ASSERT_FALSE(back.isNull()) << c.saved.toStdString();
        // Only the size is compared, because JPG does not give back the exact pixels.
        EXPECT_EQ(back.size(), QSize(12, 10));
        EXPECT_EQ(TestSupport::TraceCount(Hashed(folder + c.saved)), 1);
        QFile::remove(folder + c.saved);
    }

    // Only the preview in memory.
    C_TResourceImage* preview = MakeImage(I_TResource::TLocal, "", 3355445);
    // A preview without a path takes the same low-resolution name as a copied one, here with the
    // suffix of the format written.
    preview->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Filled(8, 4, QColor(1, 2, 3, 4)), "PNG"), false);
    EXPECT_TRUE(preview->Save(folder));
    EXPECT_TRUE(QFileInfo(folder + "3355445_low_res.PNG").isFile());
    EXPECT_EQ(preview->GetPath(), QString("3355445.PNG"));

    // Written twice into one folder: the second picture, whole.
    C_TResourceImage* twice = MakeImage(I_TResource::TLocal, "", 3355446);
    twice->SetImage(ResourceTestFiles::Filled(16, 16, QColor(255, 0, 0, 200)));
    ASSERT_TRUE(twice->Save(folder));
    // The second picture is wider and lower than the first, 32 × 8 after 16 × 16, so neither its
    // size nor its last column could come from the first.
    twice->SetImage(ResourceTestFiles::Filled(32, 8, QColor(0, 0, 255, 200)));
    ASSERT_TRUE(twice->Save(folder));
    const QImage second(folder + "3355446.PNG");
    ASSERT_EQ(second.size(), QSize(32, 8));
    // The last pixel lies outside the first picture, so reading it shows that the file was written
    // to its end. Blue 255 at alpha 200 survives premultiplying exactly: it is stored as 200 and
    // comes back as 255.
    EXPECT_EQ(second.convertToFormat(QImage::Format_ARGB32).pixel(31, 7), qRgba(0, 0, 255, 200));
}

// A folder that cannot be written (under a regular file): the ERROR line, no hash, the path
// unchanged, for the copied file and for the picture in memory.
TEST_F(ResourceImageEdit, SaveFailureIsNotASave)
{
    // A regular file used as a folder fails for every account, while a folder with its write
    // permission removed would still let an administrator write.
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(P("plain"), "x"));
    const QString folder = P("plain/save/");
    const QString photo = Picture("photo.png", ResourceTestFiles::Noise(6, 6));
    C_TResourceImage* copied = MakeImage(I_TResource::TLocal, photo, 3355443);
    C_TResourceImage* written = MakeImage(I_TResource::TLocal, "", 3355444);
    written->SetImage(ResourceTestFiles::Filled(6, 6, QColor(0, 0, 0, 10)));
    // Drops the lines logged while the images were prepared, so that the list below holds only
    // what the two saves report.
    Log();
    TestSupport::TraceClear();
    EXPECT_FALSE(copied->Save(folder));
    EXPECT_FALSE(written->Save(folder));
    EXPECT_EQ(Log(), QStringList({"ERROR C_TResourceImage::Save() Res 3355443 cannot be saved to " + folder + "3355443.png",
                                  "ERROR C_TResourceImage::Save() Res 3355444 cannot be saved to " + folder + "3355444.PNG"}));
    EXPECT_TRUE(TestSupport::Trace().filter("UpdateHashFile").isEmpty());
    EXPECT_EQ(copied->GetPath(), photo);
    EXPECT_EQ(written->GetPath(), QString());
    // Nothing to save: no picture at all.
    C_TResourceImage* nothing = MakeImage(I_TResource::TLocal, P("gone.png"), 3355445);
    // The folder itself can be written to here, so the failure comes from the missing picture
    // alone.
    EXPECT_FALSE(nothing->Save(P("")));
}

// UnloadTexture() frees a root's picture only if the resource is its sole holder and is not marked
// in use. A later GetPixmap() then loads the file again.
TEST_F(ResourceImageEdit, UnloadOnlyWhatNobodyElseHolds)
{
    const QString path = Picture("a.png", ResourceTestFiles::Noise(10, 10));
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, path, 3355443);
    EXPECT_FALSE(image->UnloadTexture());  // nothing loaded
    C_TTexture* texture = image->GetPixmap();
    ASSERT_NE(texture, nullptr);

    // The count goes from 1 to 2, and the second reference alone is enough to refuse the unload.
    texture->AddRef();  // a scene object holds it
    EXPECT_FALSE(image->UnloadTexture());
    EXPECT_EQ(image->GetTexture(), texture);
    texture->Release();

    image->SetInUse(true);
    EXPECT_FALSE(image->UnloadTexture());
    image->SetInUse(false);
    // Clearing the mark only leaves a release pending, and the image counts as in use until that
    // release is taken. Without this call the unload below would be refused.
    EXPECT_TRUE(image->TakeRelease());

    TestSupport::TraceClear();
    EXPECT_TRUE(image->UnloadTexture());
    // Unloading also makes the provider drop the data it holds under this id.
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceImageProvider::RemoveImageData(3355443)"}));
    EXPECT_EQ(image->GetTexture(), nullptr);
    EXPECT_EQ(image->GetOwnBitMask(), nullptr);
    // Emptied first, so the "OK" line looked for below can only come from the second load.
    Log();
    C_TTexture* again = image->GetPixmap();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), path + " OK"));

    // The system picture 2 and its sub-images keep theirs.
    C_TResourceImage* system = MakeImage(I_TResource::TLocal, path, 2);
    ASSERT_NE(system->GetPixmap(), nullptr);
    EXPECT_FALSE(system->UnloadTexture());
    auto* sub = Own(new C_TResourceImage(m_resources, system));
    EXPECT_FALSE(sub->UnloadTexture());
    EXPECT_NE(system->GetTexture(), nullptr);
    // A sub-image unloads its root's.
    auto* part = Own(new C_TResourceImage(m_resources, image));
    // The root was loaded again above, so there is a texture to free, and the call on the part
    // must pass through to it.
    EXPECT_TRUE(part->UnloadTexture());
    EXPECT_EQ(image->GetTexture(), nullptr);
}

// RequestData() asks the provider only for an image that is live and already shows a preview. The
// request is remembered, so repeated calls do not send it again.
TEST_F(ResourceImageEdit, LivePreviewAsksForItsDataOnce)
{
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, "", 3355443);
    // Not live, or live without a preview: nothing asked.
    image->RequestData();
    image->SetLive(true);
    image->RequestData();
    EXPECT_TRUE(TestSupport::Trace().filter("C_TResourceImageProvider").isEmpty());

    image->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(8, 8), "PNG"), false);
    ASSERT_TRUE(image->IsLive());
    TestSupport::TraceClear();
    auto* sub = Own(new C_TResourceImage(m_resources, image));
    for (int i = 0; i < 5; ++i) image->RequestData();
    // A sub-image asks on behalf of its root: these six calls together leave one trace line, with
    // the root's id.
    sub->RequestData();
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceImageProvider::AskResource(3355443,true)"}));

    // The provider holds the complete data: loaded at once, every time it is asked.
    ResourceTransfers::Deliver(*m_resources->GetImageProvider(), 3355443,
                               ResourceTestFiles::Encode(ResourceTestFiles::Noise(64, 64), "PNG"));
    TestSupport::TraceClear();
    sub->RequestData();
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceImageProvider::LoadFullTexture(3355443)"}));
}

// The in-use mark has three states: free, in use, and released but not yet taken. SetInUse(false)
// moves only from the second to the third, and TakeRelease() returns true once, on the way back to
// free.
TEST_F(ResourceImageEdit, InUseAndItsRelease)
{
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, "", 3355443);
    auto* sub = Own(new C_TResourceImage(m_resources, image));
    EXPECT_FALSE(image->IsInUse());
    EXPECT_FALSE(image->TakeRelease());
    image->SetInUse(false);  // not in use: nothing pending
    EXPECT_FALSE(image->TakeRelease());
    image->SetInUse(true);
    // A sub-image has no mark of its own here; it answers with its root's.
    EXPECT_TRUE(sub->IsInUse());
    image->SetInUse(false);
    // Still in use until the item takes the release.
    EXPECT_TRUE(image->IsInUse());
    EXPECT_TRUE(image->TakeRelease());
    EXPECT_FALSE(image->IsInUse());
    EXPECT_FALSE(image->TakeRelease());
    // A new use cancels a pending release.
    image->SetInUse(true);
    image->SetInUse(false);
    image->SetInUse(true);
    // The last SetInUse(true) withdrew the release, so there is nothing to take and the image
    // stays in use.
    EXPECT_FALSE(image->TakeRelease());
    EXPECT_TRUE(image->IsInUse());
}

// A copy shares the texture and mask; each holder's release counts once.
TEST_F(ResourceImageEdit, CopyFollowsTheTexture)
{
    const QString path = Picture("a.png", ResourceTestFiles::Noise(10, 10));
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, path, 3355443);
    image->SetReducedCopies(true);
    // The texture and the mask are both made before the copy, so that there is something to share
    // and to count.
    C_TTexture* texture = image->GetPixmap();
    C_TBitMask* mask = image->GetBitMask();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(mask, nullptr);
    std::unique_ptr<C_TResourceManager> copies(m_resources->Clone());
    ASSERT_NE(copies, nullptr);
    std::unique_ptr<C_TResource> copy(image->Clone(copies.get()));
    ASSERT_NE(copy, nullptr);
    auto* picture = dynamic_cast<C_TResourceImage*>(copy.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetID(), 3355443u);
    EXPECT_EQ(picture->GetPath(), path);
    EXPECT_EQ(picture->GetWidth(), 10);
    EXPECT_TRUE(picture->GetReducedCopies());
    EXPECT_EQ(picture->GetTexture(), texture);
    // One reference belongs to the original and one to the copy. Deleting the copy brings both
    // counts back to 1 and leaves the original's picture in place.
    EXPECT_EQ(texture->GetRefCount(), 2);
    EXPECT_EQ(mask->GetRefCount(), 2);
    copy.reset();
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(mask->GetRefCount(), 1);

    // A sub-image's copy is a sub-image of the copied root.
    auto* sub = Own(new C_TResourceImage(m_resources, image));
    sub->SetID(3355444);
    sub->SetRect(2, 3, 4, 5);
    // The copies' manager does not hold the root: its sub-image has no parent there.
    std::unique_ptr<C_TResource> orphan(sub->Clone(copies.get()));
    // A sub-image's copy looks up its parent by id in the manager it is made for. When that
    // manager has no such id the result is null, so callers of Clone() must check for it.
    EXPECT_EQ(orphan, nullptr);
    EXPECT_TRUE(Log().contains("ERROR C_TResource::CreateFromSynchItem Parent(3355443) of res 3355444 is NULL"));

    // In a copy of a manager that holds both, the sub-image's copy shows the copied root,
    // whether the sub-image's id sorts after the root's or before it.
    const quint32 rootId = m_resources->CreateLocalResourceFromImage(ResourceTestFiles::Noise(20, 20), "copied_root");
    auto* root = dynamic_cast<C_TResourceImage*>(m_resources->GetResource(rootId));
    ASSERT_NE(root, nullptr);
    for (const bool after : {true, false}) {
        SCOPED_TRACE(after ? "sub-image after its root" : "sub-image before its root");
        QString subName;
        for (int n = 0; subName.isEmpty(); ++n) {
            const QString name = QString("copied_sub_%1_%2").arg(after).arg(n);
            // The name decides the new id, so names with n = 0, 1, 2 and so on are tried until the
            // sum falls on the wanted side of the root's id. Copying must not depend on the parent
            // coming first.
            if ((406008603u + m_resources->GetNewLocalID(name, false) > rootId) == after) subName = name;
        }
        const quint32 subId = m_resources->CreateSubResource(root, 2, 3, 4, 5, subName, 0xFFFF, 0, 0, 0);
        ASSERT_NE(subId, 0u);
        std::unique_ptr<C_TResourceManager> whole(m_resources->Clone());
        auto* rootInCopy = dynamic_cast<C_TResourceImage*>(whole->GetResource(rootId));
        auto* subInCopy = dynamic_cast<C_TResourceImage*>(whole->GetResource(subId));
        ASSERT_NE(rootInCopy, nullptr);
        ASSERT_NE(subInCopy, nullptr);
        // The parent must be the root inside the clone. A link back to the original root would
        // dangle once the original manager is gone.
        EXPECT_EQ(subInCopy->GetParent(), rootInCopy);
        EXPECT_EQ(subInCopy->GetX(), 2);
        EXPECT_EQ(subInCopy->GetHeight(), 5);
        // Only the resource objects are doubled; the texture is the same one, held by both roots.
        EXPECT_EQ(rootInCopy->GetTexture(), root->GetTexture());
    }
}

// Copies of the manager are deleted on a worker while the GUI thread deletes the live
// pictures they share: every texture and mask is freed once, whichever side goes last.
TEST_F(ResourceImageEdit, CopiesDeletedOnAWorker)
{
    // A deadlock between the two threads would otherwise hang the whole run; this limits the test
    // to 180 seconds.
    C_TTestWatchdog watchdog(std::chrono::seconds(180), "copies deleted on a worker");
    // Deletions still waiting from earlier work would lower the counts later, so they are carried
    // out before the baseline is taken.
    Flush();
    // Created minus deleted is the number alive now. Every round has to return to this number,
    // whatever the process made before.
    const int textures = GetInstanceCreatedCount("C_TTexture") - GetInstanceDeletedCount("C_TTexture");
    const int masks = GetInstanceCreatedCount("C_TBitMask") - GetInstanceDeletedCount("C_TBitMask");
    // Which thread lets go last changes from run to run, so many rounds of 20 pictures give both
    // orders a chance to occur.
    for (int round = 0; round < 30; ++round) {
        QList<quint32> ids;
        for (int i = 0; i < 20; ++i) {
            const quint32 id = m_resources->CreateLocalResourceFromImage(ResourceTestFiles::Noise(16, 16, quint32(i + 1)),
                                                                         QString("copied_%1_%2").arg(round).arg(i));
            ASSERT_NE(id, 0u);
            ids << id;
        }
        C_TResourceManager* copy = m_resources->Clone();
        ASSERT_NE(copy, nullptr);
        std::atomic<bool> go{false};
        // The worker waits for the flag, so the time needed to start a thread does not give the
        // GUI thread a head start and the two deletions can overlap.
        std::thread worker([&] {
            while (!go.load()) std::this_thread::yield();
            delete copy;
        });
        go.store(true);
        for (quint32 id : ids) EXPECT_TRUE(m_resources->DeleteResource(id));
        // The worker must have finished before the flush and the counts; otherwise pictures it
        // still holds would look like leaks.
        worker.join();
        // Released textures and masks wait for the flush, so without it they would still be
        // counted as alive.
        Flush();
        // A higher number means something was left behind, a lower one that something was freed
        // twice.
        ASSERT_EQ(GetInstanceCreatedCount("C_TTexture") - GetInstanceDeletedCount("C_TTexture"), textures) << round;
        ASSERT_EQ(GetInstanceCreatedCount("C_TBitMask") - GetInstanceDeletedCount("C_TBitMask"), masks) << round;
    }
    Log();
}
