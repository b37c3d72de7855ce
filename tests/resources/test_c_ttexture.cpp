// The counted picture with its five reduced copies for small drawing scales.
#include "c_ttexture.h"
#include "tinstancecounters.h"
#include "tresourcetestfiles.h"

#include <QPixmap>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// An odd width and an even height make the rounding of each copy's size visible.
TEST(TextureReducedCopies, SizesOfTheFiveCopies)
{
    C_TTexture texture(QPixmap::fromImage(ResourceTestFiles::Noise(101, 50)));
    EXPECT_EQ(texture.GetRefCount(), 0);
    EXPECT_TRUE(texture.IsFullPicture());
    float factor = 1.0f;
    // Without copies every scale draws the texture itself.
    EXPECT_EQ(texture.GetReducedCopy(0.01f, factor), &texture);
    // The call returned the texture itself, so factor keeps the value it had before.
    EXPECT_EQ(factor, 1.0f);

    texture.BuildReducedCopies();
    // The copies are scaled by 1/2, 1/4, 1/6, 1/8 and 1/10, with each side rounded to the nearest
    // pixel. For 101 x 50, a quarter is 25.25 x 12.5 and becomes 25 x 13, and a sixth is 16.83 x
    // 8.33 and becomes 17 x 8.
    const QSize expected[] = {{51, 25}, {25, 13}, {17, 8}, {13, 6}, {10, 5}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(texture.GetReducedTexture(i), nullptr) << i;
        EXPECT_EQ(texture.GetReducedTexture(i)->size(), expected[i]) << i;
    }
}

TEST(TextureReducedCopies, CopyForAScale)
{
    C_TTexture texture(QPixmap::fromImage(ResourceTestFiles::Noise(101, 50)));
    texture.BuildReducedCopies();
    struct S_Case
    {
        float scale;
        int copy;  // -1: the texture itself
        float factor;
    };
    // The values sit on or beside the switching points: 0.75 already takes the half copy while
    // 0.76 does not, and 0.3 takes the quarter copy while 0.3001 still takes the half. Zero and
    // negative scales fall through to the smallest copy.
    const S_Case cases[] = {
        {1.0f, -1, 7.0f},   {0.76f, -1, 7.0f},  {0.75f, 0, 0.5f},   {0.7501f, 0, 0.5f},  {0.3001f, 0, 0.5f},
        {0.3f, 1, 0.25f},   {0.2f, 1, 0.25f},   {0.1875f, 2, 1.0f / 6}, {0.1363f, 3, 0.125f},
        {0.108f, 3, 0.125f}, {0.1f, 4, 0.1f},   {0.0f, 4, 0.1f},    {-1.0f, 4, 0.1f},
    };
    for (const S_Case& c : cases) {
        // No copy has the factor 7, so finding it afterwards proves that the call leaves factor
        // alone when it picks the texture itself.
        float factor = 7.0f;
        const C_TTexture* chosen = texture.GetReducedCopy(c.scale, factor);
        const C_TTexture* want = c.copy < 0 ? &texture : texture.GetReducedTexture(c.copy);
        EXPECT_EQ(chosen, want) << c.scale;
        EXPECT_FLOAT_EQ(factor, c.factor) << c.scale;
    }
}

TEST(TextureReducedCopies, ConstructorsAndCounters)
{
    // Only the difference from these starting values is checked, so textures counted earlier do
    // not matter.
    const int created = GetInstanceCreatedCount("C_TTexture");
    const int deleted = GetInstanceDeletedCount("C_TTexture");
    {
        C_TTexture sized(30, 20);
        EXPECT_EQ(sized.size(), QSize(30, 20));
        EXPECT_FALSE(sized.IsFullPicture());
        C_TTexture empty(false);
        EXPECT_TRUE(empty.isNull());
        EXPECT_FALSE(empty.IsFullPicture());
        C_TTexture full(true);
        EXPECT_TRUE(full.IsFullPicture());
        // The copies are textures too, owned and deleted by theirs.
        C_TTexture picture(QPixmap::fromImage(ResourceTestFiles::Noise(20, 20)));
        picture.BuildReducedCopies();
        // A second build makes five new copies and drops the first five, which is why ten copies
        // are counted below.
        picture.BuildReducedCopies();
    }
    // Four named textures plus two builds of five copies give 14, and leaving the block must have
    // deleted as many.
    EXPECT_EQ(GetInstanceCreatedCount("C_TTexture") - created, 4 + 10);
    EXPECT_EQ(GetInstanceDeletedCount("C_TTexture") - deleted, 4 + 10);
}

// Holders on several threads add and drop references; exactly one release reaches zero.
TEST(TextureReducedCopies, CountIsAtomic)
{
    for (int round = 0; round < 20; ++round) {
        C_TTexture texture(4, 4);
        // This reference is held through the whole round, so no release in a thread may bring the
        // count to zero.
        texture.AddRef();
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    // Each thread adds before it releases, so with four threads the count stays
                    // between 1 and 5. A lost update would show as a wrong final count or as a
                    // zero seen too early.
                    texture.AddRef();
                    if (texture.Release() <= 0) ++zeros;
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(texture.GetRefCount(), 1);
        EXPECT_EQ(zeros.load(), 0);
        EXPECT_EQ(texture.Release(), 0);
    }
}
