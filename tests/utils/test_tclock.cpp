/*
 * Checks that a scoped test clock replaces the wall clock, moves on by the time slept and gives
 * way afterwards.
 */
#include "c_ttestclock.h"

#include <gtest/gtest.h>

TEST(Clock, TestClockReplacesSystemClockForItsScope)
{
    const qint64 before = C_TClock::WallMs();
    {
        C_TScopedTestClock clock(1000);
        EXPECT_EQ(C_TClock::WallMs(), 1000);
        C_TClock::SleepMs(250);
        EXPECT_EQ(C_TClock::WallMs(), 1250);
        EXPECT_EQ(clock->SleepCount(), 1);
    }
    EXPECT_GE(C_TClock::WallMs(), before);
}
