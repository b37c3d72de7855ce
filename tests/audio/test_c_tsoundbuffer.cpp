/*
 * Pins down how a fixed-size ring of 16-bit samples behaves when it is written, overrun, read,
 * peeked and emptied. Each case writes known runs of numbers into a small buffer and compares what
 * comes back, so a lost, repeated or misplaced sample shows up by its value. The last case checks
 * the log line of the destructor.
 */
#include "c_tsoundbuffer.h"
#include "tloglevellines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<qint16> Samples(std::initializer_list<int> values)
{
    std::vector<qint16> out;
    for (int v : values) out.push_back(qint16(v));
    return out;
}

std::vector<qint16> Range(int from, int to)
{
    std::vector<qint16> out;
    for (int v = from; v <= to; ++v) out.push_back(qint16(v));
    return out;
}

std::vector<qint16> ReadAll(C_TSoundBuffer& clip, int n)
{
    // The -1 filler is cut to the count that Read returns, so comparing the result checks the
    // count and the samples together.
    std::vector<qint16> out(size_t(n), -1);
    out.resize(size_t(clip.Read(out.data(), n)));
    return out;
}
}  // namespace

TEST(SoundBuffer, WritingMoreThanTheCapacityKeepsTheLastSamples)
{
    C_TSoundBuffer clip(8);
    const auto ten = Range(1, 10);
    EXPECT_EQ(clip.Write(ten.data(), 10), 8);
    EXPECT_EQ(clip.Available(), 8u);
    EXPECT_EQ(clip.ReadPosition(), 0u);
    // A full ring has both positions equal, just as an empty one has, so the fill count cannot
    // come from the positions alone.
    EXPECT_EQ(clip.WritePosition(), 0u);
    EXPECT_EQ(ReadAll(clip, 8), Range(3, 10));
    EXPECT_EQ(clip.Available(), 0u);
    EXPECT_EQ(clip.Write(ten.data(), 0), 0);
}

TEST(SoundBuffer, AnOverrunDropsTheOldestAndSetsTheFlag)
{
    C_TSoundBuffer clip(8);
    const auto eight = Range(1, 8);
    clip.Write(eight.data(), 8);
    std::vector<qint16> two(2);
    EXPECT_EQ(clip.Read(two.data(), 2), 2);
    EXPECT_EQ(two, Samples({1, 2}));

    bool overrun = false;
    const auto letters = Samples({'a', 'b', 'c', 'd', 'e'});
    // Six samples (3 to 8) are still held and five arrive. 11 is three over the capacity, so 3, 4
    // and 5 go.
    EXPECT_EQ(clip.Write(letters.data(), 5, &overrun), 5);
    EXPECT_TRUE(overrun);
    EXPECT_EQ(clip.Available(), 8u);
    EXPECT_EQ(ReadAll(clip, 8), Samples({6, 7, 8, 'a', 'b', 'c', 'd', 'e'}));

    // Within the capacity nothing is lost and the flag stays clear; reads wrap.
    overrun = false;
    const auto six = Range(11, 16);
    clip.Write(six.data(), 6, &overrun);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(ReadAll(clip, 3), Range(11, 13));
    // Three samples remain and four come in: 7 of 8, so no overrun.
    clip.Write(six.data(), 4, &overrun);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(ReadAll(clip, 20), Samples({14, 15, 16, 11, 12, 13, 14}));
}

TEST(SoundBuffer, PeekSkipAndDiscard)
{
    const auto six = Range(1, 6);
    {
        C_TSoundBuffer clip(8);
        clip.Write(six.data(), 6);
        std::vector<qint16> peeked(4);
        EXPECT_EQ(clip.Peek(peeked.data(), 4), 4);
        EXPECT_EQ(peeked, Range(1, 4));
        EXPECT_EQ(clip.Available(), 6u);
        EXPECT_EQ(clip.Skip(3), 3);
        EXPECT_EQ(ReadAll(clip, 8), Range(4, 6));
    }
    {
        C_TSoundBuffer clip(8);
        clip.Write(six.data(), 6);
        EXPECT_EQ(clip.DiscardZeroed(3), 3);
        EXPECT_EQ(ReadAll(clip, 8), Range(4, 6));
    }
    for (const bool zeroed : {false, true}) {
        C_TSoundBuffer clip(8);
        clip.Write(six.data(), 6);
        if (zeroed) {
            // A count of -1 empties the buffer, here as in Skip.
            clip.DiscardZeroed(-1);
        } else {
            clip.Skip(-1);
        }
        EXPECT_EQ(clip.Available(), 0u);
        EXPECT_TRUE(ReadAll(clip, 8).empty());
        // Later writes read back alone.
        clip.Write(six.data(), 2);
        EXPECT_EQ(ReadAll(clip, 8), Range(1, 2));
    }
    // Discarding more than is held drops what is there.
    C_TSoundBuffer clip(8);
    clip.Write(six.data(), 2);
    EXPECT_EQ(clip.Skip(5), 2);
    EXPECT_EQ(clip.DiscardZeroed(5), 0);
}

TEST(SoundBuffer, TheDestructorLogsItsLine)
{
    // Drains the lines logged so far, so the match below can only come from this destructor.
    TestLogLines::TakeLevelAndText();
    delete new C_TSoundBuffer(4);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(QStringLiteral("LOG1 C_TSoundBuffer::~C_TSoundBuffer()")));
}
