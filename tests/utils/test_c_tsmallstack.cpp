// The small stack that the deep-chain tests run their walks on: a recursion as deep as those
// chains dies on it, a shallow one runs, and the walk stays on the caller's thread, which is
// the GUI thread for the checks.
#include "c_tsmallstack.h"
#include "tguithread.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {
// depth + 1, by a walk with a frame of its own per level, about 64 bytes: the least a recursive walk over a
// chain of objects takes (a return address, saved registers, an iterator or two).
__attribute__((noinline)) int Down(int depth)
{
    volatile char frame[40];
    frame[0] = 1;
    if (depth <= 0) return frame[0];
    return Down(depth - 1) + frame[0];
}
}  // namespace

TEST(SmallStack, AShallowWalkRunsToItsEndOnTheCallersThread)
{
    QThread* caller = QThread::currentThread();
    QThread* seen = nullptr;
    bool gui = false;
    int result = -1;
    ASSERT_TRUE(C_TSmallStack::Run([&] {
        seen = QThread::currentThread();
        gui = IsGuiThread();
        result = Down(200);
    }));
    EXPECT_EQ(seen, caller);
    EXPECT_TRUE(gui);
    EXPECT_EQ(result, 201);
    // Run again: each call makes its stack afresh.
    ASSERT_TRUE(C_TSmallStack::Run([&] { result = Down(10); }));
    EXPECT_EQ(result, 11);
}

TEST(SmallStack, ARecursionAsDeepAsTheChainsDiesOnIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // On the thread's own stack the same recursion ends.
    EXPECT_EQ(Down(C_TSmallStack::kDeepChain), C_TSmallStack::kDeepChain + 1);
    EXPECT_DEATH(C_TSmallStack::Run([] { Down(C_TSmallStack::kDeepChain); }), "");
}
