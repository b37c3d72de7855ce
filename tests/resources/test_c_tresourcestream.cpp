// The double-buffered stream picture: producers hand pictures over on their own threads,
// the GUI thread takes the latest into the stream's texture.
#include "c_tresourceimagestream.h"
#include "c_tresourcevideostream.h"
#include "c_tsynchresource.h"
#include "c_ttestwatchdog.h"
#include "c_ttexture.h"
#include "tinstancecounters.h"
#include "tresourcetestfiles.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace {
// A 4 × 4 picture whose colour encodes n.
QImage StreamPicture(int n)
{
    // The number fills the 24 colour bits under full alpha, so 3 becomes 0xFF000003. Numbers above
    // 0xFFFFFF would spill into the alpha bits.
    return ResourceTestFiles::Filled(4, 4, QColor::fromRgb(0xFF000000u | quint32(n)));
}
int StreamPictureNumber(const C_TTexture* texture)
{
    // Masks the alpha away to get the number back. Having no texture gives -1, which no picture
    // can encode.
    return texture ? int(texture->toImage().pixel(1, 1) & 0xFFFFFFu) : -1;
}
}  // namespace

TEST(ResourceStreamHandover, LatestPictureWins)
{
    C_TResourceVideoStream stream(nullptr);
    EXPECT_EQ(stream.GetType(), 5);
    EXPECT_EQ(stream.GetLocation(), 4);
    EXPECT_TRUE(stream.IsLive());
    EXPECT_FALSE(stream.IsFile());
    EXPECT_FALSE(stream.TakeChanged());
    EXPECT_EQ(stream.GetTexture(), nullptr);
    EXPECT_TRUE(stream.TakeSnapshot().isNull());

    std::thread worker([&] {
        for (int n = 1; n <= 3; ++n) stream.SetFrame(StreamPicture(n));
    });
    // After the join all three pictures have been handed over, so the checks below do not depend
    // on timing.
    worker.join();
    EXPECT_TRUE(stream.TakeChanged());
    // TakeChanged clears the flag as it reads it, and three pictures set it just once: the GUI
    // side learns that something is new, not how much.
    EXPECT_FALSE(stream.TakeChanged());
    C_TTexture* texture = stream.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(StreamPictureNumber(texture), 3);
    // The single reference is the stream's own. GetTexture adds none, so a caller who wants to
    // keep the texture must take one.
    EXPECT_EQ(texture->GetRefCount(), 1);
    // Nothing new: the same texture, unchanged.
    EXPECT_EQ(stream.GetTexture(), texture);
    EXPECT_EQ(StreamPictureNumber(texture), 3);

    // Taken while picture 3 is shown, and still 3 at the end of the test: a snapshot does not
    // follow later pictures.
    const QImage snapshot = stream.TakeSnapshot();
    stream.SetFrame(QPixmap::fromImage(StreamPicture(4)));
    EXPECT_TRUE(stream.TakeChanged());
    // A new picture goes into the existing texture, so a pointer obtained earlier stays the same
    // and shows the new content.
    EXPECT_EQ(stream.GetTexture(), texture);
    EXPECT_EQ(StreamPictureNumber(texture), 4);
    EXPECT_EQ(snapshot.pixel(1, 1) & 0xFFFFFFu, 3u);
}

// The changed flag comes after the picture: the GUI loop that runs until nothing changes
// always ends on the producer's last picture.
TEST(ResourceStreamHandover, LastPictureOfAStillStreamIsShown)
{
    C_TTestWatchdog watchdog(std::chrono::seconds(120), "stream handover");
    constexpr int kPictures = 40;
    for (int run = 0; run < 300; ++run) {
        C_TResourceVideoStream stream(nullptr);
        std::atomic<bool> done{false};
        std::thread producer([&] {
            for (int n = 1; n <= kPictures; ++n) stream.SetFrame(StreamPicture(n));
            done.store(true);
        });
        int shown = -1;
        for (;;) {
            // Read before TakeChanged on purpose. If it were read afterwards, the producer could
            // hand over its last picture and finish between the two, and the loop would end
            // without showing it.
            const bool finished = done.load();
            if (stream.TakeChanged()) shown = StreamPictureNumber(stream.GetTexture());
            else if (finished) break;
        }
        producer.join();
        // Checked after the join, because a failed ASSERT returns at once and destroying a thread
        // that is still joinable ends the program.
        ASSERT_EQ(shown, kPictures) << "run " << run;
    }
}

// A stream's texture goes with the stream; a holder's extra reference keeps it.
TEST(ResourceStreamHandover, TextureCountedAndReleased)
{
    // The counters cover every texture made by the process so far, so the test compares
    // differences.
    const int created = GetInstanceCreatedCount("C_TTexture");
    const int deleted = GetInstanceDeletedCount("C_TTexture");
    {
        C_TResourceImageStream stream(nullptr);
        stream.SetFrame(StreamPicture(1));
        ASSERT_NE(stream.GetTexture(), nullptr);
    }
    EXPECT_EQ(GetInstanceCreatedCount("C_TTexture") - created, 1);
    EXPECT_EQ(GetInstanceDeletedCount("C_TTexture") - deleted, 1);
}

TEST(ResourceStreamParts, TakenOnceAndBounded)
{
    C_TResourceImageStream stream(nullptr);
    EXPECT_EQ(stream.GetType(), 7);
    EXPECT_TRUE(stream.TakeParts().isEmpty());
    stream.AddParts({QRect(0, 0, 64, 64), QRect(64, 0, 64, 64)});
    stream.AddParts({QRect(0, 64, 64, 64)});
    EXPECT_EQ(stream.TakeParts(), QList<QRect>({QRect(0, 0, 64, 64), QRect(64, 0, 64, 64), QRect(0, 64, 64, 64)}));
    EXPECT_TRUE(stream.TakeParts().isEmpty());

    // 64 wait as they are; the 65th folds them into their bounding rectangle.
    QList<QRect> many;
    // An 8 × 8 grid of 64-pixel tiles covering 0 to 511 both ways; i = 9, for example, gives the
    // tile at (64, 64).
    for (int i = 0; i < 64; ++i) many << QRect((i % 8) * 64, (i / 8) * 64, 64, 64);
    stream.AddParts(many);
    EXPECT_EQ(stream.TakeParts().size(), 64);
    stream.AddParts(many);
    stream.AddParts({QRect(1000, 1000, 10, 10)});
    // The grid ends at 512 and the extra part spans 1000 to 1009 both ways, so the rectangle
    // around both is 1010 wide and high.
    EXPECT_EQ(stream.TakeParts(), QList<QRect>({QRect(0, 0, 1010, 1010)}));
}

// Every rectangle a producer appends is taken by the GUI thread exactly once (below the
// bound, so none is folded).
TEST(ResourceStreamParts, ProducerAndGuiThread)
{
    C_TTestWatchdog watchdog(std::chrono::seconds(120), "stream parts");
    for (int run = 0; run < 50; ++run) {
        C_TResourceImageStream stream(nullptr);
        constexpr int kRects = 4000;
        std::atomic<bool> done{false};
        std::atomic<int> taken{0};
        std::thread producer([&] {
            for (int i = 0; i < kRects; ++i) {
                // Wait while the GUI side is far behind, so the bound never folds.
                while (i - taken.load() > 32) std::this_thread::yield();
                // At most 32 parts are uncollected when the wait ends, so this one makes 33 at the
                // most, well below the 64 at which folding starts.
                stream.AddParts({QRect(i, 0, 1, 1)});
            }
            done.store(true);
        });
        std::vector<int> seen;
        for (;;) {
            // As with the pictures, the end is read before the parts are taken, so an empty list
            // after it means that nothing more can come.
            const bool finished = done.load();
            const QList<QRect> parts = stream.TakeParts();
            for (const QRect& r : parts) seen.push_back(r.x());
            taken.fetch_add(parts.size());
            if (finished && parts.isEmpty()) break;
        }
        producer.join();
        ASSERT_EQ(int(seen.size()), kRects) << "run " << run;
        // The x values are the producer's counter. Together with the size check this proves that
        // no part was lost, doubled or out of order.
        for (int i = 0; i < kRects; ++i) ASSERT_EQ(seen[size_t(i)], i) << "run " << run;
    }
}

TEST(ResourceStreamForm, EntryOneOfThirteenBytes)
{
    C_TResourceImageStream stream(nullptr);
    stream.SetID(3355450);
    stream.SetOwner(0x1122334455667788ull);
    stream.SetSize(1920, 1080);
    stream.SetFormat(2);
    std::unique_ptr<C_TSynchResource> form(stream.ToSynchItem(9));
    ASSERT_NE(form, nullptr);
    // Low bytes come first: eight for the owner, then 1920 = 0x0780 as 8007, 1080 = 0x0438 as
    // 3804, and one byte for the format, 13 in all.
    EXPECT_EQ(form->GetData(1).toHex(), QByteArray("88776655443322118007380402"));
    QString dump;
    stream.Dump(dump);
    EXPECT_EQ(dump, " type=TImageStream location=TLocal owner:0x 1122334455667788 w=1920 h=1080 format: 2");

    C_TResourceImageStream back(nullptr);
    EXPECT_TRUE(back.FromSynchItem(form.get()));
    EXPECT_EQ(back.GetOwner(), 0x1122334455667788ull);
    EXPECT_EQ(back.GetWidth(), 1920);
    EXPECT_EQ(back.GetHeight(), 1080);
    EXPECT_EQ(back.GetFormat(), 2);

    // Twelve bytes: nothing read, false.
    C_TSynchResource shortForm(7, 4);
    shortForm.SetID(3355451);
    shortForm.Acquire(5);
    // Only the format byte is cut off, so owner and size could still be read from what is left;
    // the form must be refused as a whole.
    shortForm.SetData(1, form->GetData(1).left(12));
    C_TResourceImageStream untouched(nullptr);
    EXPECT_FALSE(untouched.FromSynchItem(&shortForm));
    // 65535 is the width of a stream that was never given a size. It and the owner of 0 show that
    // no field was filled before the length was refused.
    EXPECT_EQ(untouched.GetWidth(), 65535);
    EXPECT_EQ(untouched.GetOwner(), 0u);
}
