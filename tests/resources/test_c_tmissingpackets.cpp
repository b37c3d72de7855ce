// The missing ranges of a transfer: splitting, shrinking and dropping ranges as packets
// arrive, checked against a plain set of indices.
#include "c_tmissingpackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace missing_packets_test {

std::vector<std::pair<quint32, quint32>> Ranges(C_TMissingPackets copy)
{
    // The ranges, read by taking the first one off again and again.
    std::vector<std::pair<quint32, quint32>> out;
    quint32 first = 0, count = 0;
    while (copy.GetFirstRange(first, count) && count > 0) {
        out.emplace_back(first, count);
        for (quint32 i = 0; i < count; ++i) copy.Remove(first + i);
    }
    return out;
}

using R = std::vector<std::pair<quint32, quint32>>;

TEST(MissingPackets, RemovingSplitsShrinksOrDropsARange)
{
    struct S_Case
    {
        const char* what;
        quint32 count;
        std::vector<quint32> removed;
        R left;
    };
    const S_Case cases[] = {
        {"middle", 10, {5}, {{0, 5}, {6, 4}}},
        {"the only packet", 1, {0}, {}},
        {"first", 10, {0}, {{1, 9}}},
        {"last", 10, {9}, {{0, 9}}},
        {"two apart", 10, {2, 6}, {{0, 2}, {3, 3}, {7, 3}}},
        {"a hole widened", 10, {5, 4, 6}, {{0, 4}, {7, 3}}},
        {"every other", 6, {0, 2, 4}, {{1, 1}, {3, 1}, {5, 1}}},
        {"all, backwards", 4, {3, 2, 1, 0}, {}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        C_TMissingPackets missing(c.count);
        for (quint32 i : c.removed) EXPECT_TRUE(missing.Remove(i)) << i;
        EXPECT_EQ(Ranges(missing), c.left);
        EXPECT_EQ(missing.IsEmpty(), c.left.empty());
        for (quint32 i : c.removed) {
            EXPECT_FALSE(missing.Remove(i)) << i;  // not missing any more: nothing changes
            EXPECT_FALSE(missing.IsMissing(i));
            EXPECT_TRUE(missing.HasPacket(i));
        }
        EXPECT_EQ(Ranges(missing), c.left);
    }
}

TEST(MissingPackets, IndicesOutsideTheTransfer)
{
    C_TMissingPackets missing(3);
    EXPECT_TRUE(missing.IsMissing(3));
    EXPECT_TRUE(missing.IsMissing(0xFFFFFFFFu));
    EXPECT_FALSE(missing.HasPacket(3));
    EXPECT_FALSE(missing.Remove(3));
    EXPECT_FALSE(missing.Remove(0xFFFFFFFFu));
    EXPECT_EQ(Ranges(missing), (R{{0, 3}}));

    // No packets: the range (0, 0), which nothing removes and which is not "empty".
    C_TMissingPackets none(0);
    quint32 first = 9, count = 9;
    ASSERT_TRUE(none.GetFirstRange(first, count));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(none.IsEmpty());
    EXPECT_FALSE(none.Remove(0));
    EXPECT_TRUE(none.IsMissing(0));
    EXPECT_FALSE(none.HasPacket(0));
    EXPECT_FALSE(none.IsEmpty());
}

// The runs of consecutive indices of a set, as ranges.
R Runs(const std::set<quint32>& left)
{
    R out;
    for (quint32 i : left) {
        if (!out.empty() && out.back().first + out.back().second == i)
            ++out.back().second;
        else
            out.emplace_back(i, 1);
    }
    return out;
}

TEST(MissingPackets, AnyOrderAgreesWithASetOfIndices)
{
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const quint32 count = 1 + random() % 300;
        C_TMissingPackets missing(count);
        std::set<quint32> left;
        for (quint32 i = 0; i < count; ++i) left.insert(i);
        // Random indices, repeats and a few past the end among them, until none is left.
        for (int step = 0; !left.empty() && step < 20000; ++step) {
            const quint32 i = random() % (count + 2);
            const bool expected = left.erase(i) == 1;
            ASSERT_EQ(missing.Remove(i), expected) << i;
            ASSERT_EQ(missing.IsMissing(i), i >= count || left.count(i) == 1);
            if (step % 17 == 0) { ASSERT_EQ(Ranges(missing), Runs(left)); }
        }
        EXPECT_TRUE(left.empty());
        EXPECT_TRUE(missing.IsEmpty());
        for (quint32 i = 0; i < count; ++i) EXPECT_TRUE(missing.HasPacket(i));
    }
}
}  // namespace missing_packets_test
