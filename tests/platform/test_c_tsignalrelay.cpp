#include "c_tsignalrelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {
// Waits for loopback I/O, bounded.
bool RelaySpinUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
}

TEST(SignalRelay, TermAndIntArriveAsSessionEndOnTheEventLoop)
{
    QList<unsigned> received;
    ASSERT_TRUE(C_TSignalRelay::Install([&](unsigned number) { received << number; }));
    EXPECT_FALSE(C_TSignalRelay::Install([](unsigned) {}));  // one relay per process

    ::raise(SIGTERM);
    // Nothing runs inside the signal handler: the call comes from the event loop.
    EXPECT_TRUE(received.isEmpty());
    ASSERT_TRUE(RelaySpinUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first(), C_TSignalRelay::kSessionEndMessage);

    ::raise(SIGINT);
    ASSERT_TRUE(RelaySpinUntil([&] { return received.size() == 2; }));

    C_TSignalRelay::Uninstall();
    ASSERT_TRUE(C_TSignalRelay::Install([&](unsigned number) { received << number; }));
    C_TSignalRelay::Uninstall();
}
