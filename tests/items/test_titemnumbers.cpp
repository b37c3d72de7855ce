// The item model's number conversions.
#include "titemnumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// C++ leaves the cast of a NaN or an out-of-range float to an integer undefined, so these rows fix
// what ToInt gives instead: zero for NaN, the nearest limit when out of range, and otherwise
// truncation toward zero.
TEST(ItemNumbers, DecimalsBecomeIntegersWithoutUndefinedCasts)
{
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    // A float cannot hold 2147483647, so 2^31 is the first float past kMax, while -2^31 is exactly
    // kMin. Floats just below 2^31 lie 128 apart, which gives 2147483520.
    const float two31 = std::ldexp(1.0f, 31);
    // The float next below 2^31: the largest that converts as it is.
    const float belowTwo31 = std::nextafter(two31, 0.0f);
    const struct
    {
        const char* what;
        float value;
        qint32 expected;
    } rows[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
        {"negative NaN", -std::numeric_limits<float>::quiet_NaN(), 0},
        {"2^31", two31, kMax},
        {"-2^31", -two31, kMin},
        {"1e20", 1e20f, kMax},
        {"-1e20", -1e20f, kMin},
        {"infinity", std::numeric_limits<float>::infinity(), kMax},
        {"minus infinity", -std::numeric_limits<float>::infinity(), kMin},
        {"just below 2^31", belowTwo31, 2147483520},
        {"just above -2^31", -belowTwo31, -2147483520},
        {"zero", 0.0f, 0},
        {"3.9", 3.9f, 3},
        {"-3.9", -3.9f, -3},
        {"-0.5", -0.5f, 0},
        {"65535.5", 65535.5f, 65535},
    };
    for (const auto& row : rows) EXPECT_EQ(TItemNumbers::ToInt(row.value), row.expected) << row.what;
}
