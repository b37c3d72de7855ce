// How long no input came: the idle levels the running package hears through
// TPlateformCallBack, and the room's limit that ends the table, under the test clock.
#include "c_trendererworld.h"

#include "../manager/c_tcontrollertest.h"
#include "../olk/c_tpackagescript.h"
#include "c_tbackendpeer.h"
#include "c_tclock.h"
#include "c_tinput.h"
#include "c_tinputprobe.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "s_tsessiondescription.h"

#include <QJsonObject>
#include <QKeyEvent>

#include <atomic>
#include <thread>

namespace {

// The package's TPlateformCallBack notes what it hears as "<name> <level>".
class C_TInactivityLevelsTest : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        ASSERT_TRUE(I_TPackageManager::Get()->IsPackageRunning());
        Listen();
        Input()->MarkActivity();
        m_start = m_clock->MonotonicMs();
    }
    static void Listen()
    {
        ASSERT_EQ(PackageScript::InstallNotes(), QString());
        ASSERT_EQ(PackageScript::Run("function TPlateformCallBack(name, ...) note(name, ...) return true end"), QString());
    }
    // Checks at every step of stepMs up to start + ms; what the package heard meanwhile.
    QStringList CheckUntil(qint64 ms, qint64 stepMs = 1000)
    {
        while (m_clock->MonotonicMs() < m_start + ms) {
            m_clock->Advance(qMin(stepMs, m_start + ms - m_clock->MonotonicMs()));
            Input()->CheckInactivity();
        }
        return PackageScript::TakeNotes();
    }

    qint64 m_start = 0;
};

TEST_F(C_TInactivityLevelsTest, LevelsOneTwoThreeOnceEachThenZeroAfterInput)
{
    struct S_TCase
    {
        qint64 until;
        QStringList heard;
    };
    const S_TCase idle[] = {
        {10000, {}},
        {10001, {"INACTIVITY 1"}},
        {20000, {}},
        {20001, {"INACTIVITY 2"}},
        {40000, {}},
        {40001, {"INACTIVITY 3"}},
        {120000, {}},
    };
    for (const S_TCase& c : idle) EXPECT_EQ(CheckUntil(c.until, 250), c.heard) << c.until;

    // A key press is input: the next check says 0, once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(Widget(), &press);
    m_start = m_clock->MonotonicMs();
    EXPECT_EQ(CheckUntil(1), QStringList{"INACTIVITY 0"});
    EXPECT_EQ(CheckUntil(10000), QStringList());
    // A new idle period starts over at 1.
    EXPECT_EQ(CheckUntil(10001), QStringList{"INACTIVITY 1"});

    // The checks the fixture's frames run count the same way.
    m_start = m_clock->MonotonicMs();
    Input()->StampInput();
    Step();
    EXPECT_EQ(PackageScript::TakeNotes(), QStringList{"INACTIVITY 0"});
}

// Without a running package nothing is told and no level is marked: a package started at
// +45 s hears only 3.
TEST_F(C_TInactivityLevelsTest, NoPackageNoLevelsAndALatePackageHearsOnlyThree)
{
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    CheckUntil(45000);
    ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("Main")));
    Listen();
    m_clock->Advance(30);
    Input()->CheckInactivity();
    EXPECT_EQ(PackageScript::TakeNotes(), QStringList{"INACTIVITY 3"});
}

// Nothing is checked before the controller's start turns the check on.
TEST_F(C_TInactivityLevelsTest, NothingBeforeMarkActivity)
{
    Input()->Init();
    EXPECT_FALSE(C_TInputProbe::InactivityCheck());
    EXPECT_EQ(CheckUntil(60000), QStringList());
    Input()->MarkActivity();
    EXPECT_EQ(C_TInputProbe::LastInputTime(), m_clock->MonotonicMs());
}

// The levels told are the input object's: one made after another told a level (a later
// controller's) has told none, so its first active check says nothing.
TEST_F(C_TInactivityLevelsTest, ANewInputObjectStartsWithNoLevelTold)
{
    EXPECT_EQ(CheckUntil(10001, 250), QStringList{"INACTIVITY 1"});
    C_TInput::Delete();
    C_TInput::Create();
    ASSERT_NE(Input(), nullptr);
    Input()->Init();
    Input()->MarkActivity();
    m_start = m_clock->MonotonicMs();
    EXPECT_EQ(CheckUntil(1), QStringList());
    EXPECT_EQ(CheckUntil(10001), QStringList{"INACTIVITY 1"});
}

// The room's limit, against the fake back end, which hears the "Timeout" report.
class C_TInactivityTimeoutTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        StartWithBackEnd(m_peer);
        if (HasFatalFailure()) return;
        if (!I_TPackageManager::Get()->IsPackageRunning()) {
            ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("Main")));
        }
        m_main->SetInTable(true);
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        m_input = C_TInput::GetInstance();
        ASSERT_NE(m_input, nullptr);
        m_input->MarkActivity();
        m_start = m_clock->MonotonicMs();
        TestSupport::TraceClear();
    }
    void CheckAt(qint64 ms)
    {
        m_clock->Advance(m_start + ms - m_clock->MonotonicMs());
        m_input->CheckInactivity();
    }
    static int Levels() { return TestSupport::Trace().filter(QStringLiteral("PlateformCallBack(INACTIVITY")).size(); }
    QStringList Reports()
    {
        QStringList out;
        for (const QJsonObject& r : m_peer.Requests(QStringLiteral("logs/disconnectlog")))
            out << r.value(QStringLiteral("json")).toObject().value(QStringLiteral("value")).toString();
        return out;
    }

    C_TBackendPeer m_peer;
    C_TInput* m_input = nullptr;
    qint64 m_start = 0;
};

TEST_F(C_TInactivityTimeoutTest, PastTheRoomsLimitTheTableEndsWithTimeout)
{
    ASSERT_EQ(m_main->GetRoom()->GetInactivityBeforeEndSession(), 14400000);
    CheckAt(14400000);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    const int levels = Levels();
    EXPECT_EQ(levels, 1);  // level 3, at the first check
    CheckAt(14400001);
    EXPECT_EQ(m_main->GetPendingEndReason(), 5);
    EXPECT_EQ(Levels(), levels);  // nothing else in that step
    EXPECT_EQ(C_TInputProbe::LastInputTime(), m_clock->MonotonicMs());  // idle time restarts
    EXPECT_EQ(m_peer.WaitForRequests(QStringLiteral("logs/disconnectlog"), 1).size(), 1);
    EXPECT_EQ(Reports(), QStringList{"Timeout"});
}

TEST_F(C_TInactivityTimeoutTest, UnpluggedOrAPermanentRoomDoNotEndAtTheDefaultLimit)
{
    m_main->SetUnpluggedMode(true);
    CheckAt(14400001);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_EQ(C_TInputProbe::LastInputTime(), m_clock->MonotonicMs());
    m_main->SetUnpluggedMode(false);

    S_TSessionDescription permanent;
    permanent.m_permanent = true;
    m_main->GetRoom()->OnSessionDescription(&permanent);
    m_start = m_clock->MonotonicMs();
    CheckAt(36000000);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    CheckAt(36000001);
    EXPECT_EQ(m_main->GetPendingEndReason(), 5);
    EXPECT_EQ(m_peer.WaitForRequests(QStringLiteral("logs/disconnectlog"), 1).size(), 1);
    EXPECT_EQ(Reports(), QStringList{"Timeout"});
}

// A stamp from another thread can land between the check's reading of the clock and of the
// last input: an elapsed time of -1 is no input gap, not a huge one.
TEST_F(C_TInactivityTimeoutTest, AStampLaterThanTheChecksNowEndsNothing)
{
    CheckAt(30000);
    const int levels = Levels();
    m_input->StampInput();
    m_clock->Advance(-1);
    m_input->CheckInactivity();
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    // Level 0 for the input, nothing more.
    EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("PlateformCallBack(INACTIVITY,0)")).size(), 1);
    EXPECT_EQ(Levels(), levels + 1);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("logs/disconnectlog")).size(), 0);
}

// The screen share stamps from its own thread while the GUI thread runs its steps on the
// real clock: no end is requested and no level is told.
TEST_F(C_TInactivityTimeoutTest, AStampingThreadDuringTenThousandStepsEndsNothing)
{
    C_TClock::Set(nullptr);
    m_input->MarkActivity();
    const int levels = Levels();
    std::atomic<bool> stop{false};
    std::atomic<long> stamps{0};
    std::thread share([&] {
        while (!stop.load()) {
            m_input->StampInput();
            ++stamps;
        }
    });
    // The steps begin once the thread stamps.
    while (stamps.load() == 0) std::this_thread::yield();
    for (int step = 0; step < 10000; ++step) {
        m_input->CheckInactivity();
        m_input->UpdateFrame();
    }
    stop = true;
    share.join();
    C_TClock::Set(&*m_clock);
    EXPECT_GT(stamps.load(), 0);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_EQ(Levels(), levels);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("logs/disconnectlog")).size(), 0);
}

}  // namespace
