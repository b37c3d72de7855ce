// The GUI-thread check in its debug form. tests/CMakeLists.txt compiles this file as a debug
// build compiles the client (without QT_NO_DEBUG), so TASSERT_GUI_THREAD() below expands to
// the Q_ASSERT that every GUI-only entry point of a debug client carries. Its release form at
// the client's own entry points is checked in test_tguithread.cpp.
#include "tguithread.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef QT_NO_DEBUG
#error "compiled as a release build: the Q_ASSERT form of the check would not be tested"
#endif

namespace {
int g_calls = 0;

// Stands for an option side effect: the first thing it does is the check.
void ApplyOption()
{
    TASSERT_GUI_THREAD();
    ++g_calls;
}
}  // namespace

TEST(GuiThreadCheckDebug, AnOptionSideEffectCalledFromAWorkerFailsTheAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker(ApplyOption);
            worker.join();
        },
        "ASSERT failure in .*ApplyOption.*called off the GUI thread");
}

TEST(GuiThreadCheckDebug, OnTheGuiThreadItPasses)
{
    const int before = g_calls;
    ApplyOption();
    ApplyOption();
    EXPECT_EQ(g_calls - before, 2);
}
