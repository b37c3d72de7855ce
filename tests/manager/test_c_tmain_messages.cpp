// Messages to the window: progress, maintenance, the asynchronous path and the link hand-over
// during and outside a table, each on a fresh controller.
#include "c_tmain.h"
#include "c_tnativeevent.h"
#include "c_trecordingadmingui.h"
#include "c_ttestclock.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tcontrollerreset.h"

#include <gtest/gtest.h>

namespace {
// The destructor body runs before the members are destroyed, so the controller is ended while the
// window and the clock it uses still exist. Keep EndController there.
struct Fixture : ::testing::Test
{
    ~Fixture() override { TestSupport::EndController(); }
    void SetUp() override
    {
        TestSupport::MarkHome();
        m_main = C_TMain::Create();
        m_main->AttachGUI(&m_gui);
        // Drops whatever attaching the window sent, so tests can compare complete message lists.
        m_gui.m_calls.clear();
    }
    QList<qint64> Values(qint32 code) const
    {
        QList<qint64> out;
        for (const auto& call : m_gui.Messages(code)) out << call.value;
        return out;
    }
    // As a member it is in place before SetUp creates the controller.
    C_TScopedTestClock m_clock{1700000000000LL};
    C_TRecordingAdminGUI m_gui;
    C_TMain* m_main = nullptr;
};
}

TEST_F(Fixture, ProgressSendsOneMessagePerPercentFromTheLastValue)
{
    // Sends each value from the old one up to, but not including, the new one: 0 to 3 gives 0, 1,
    // 2.
    m_main->SetProgress(3);
    EXPECT_EQ(Values(TGuiMessage::CORE_LOADING_PROGRESS), (QList<qint64>{0, 1, 2}));
    m_main->SetProgress(3);
    m_main->SetProgress(2);  // nothing sent, but the bar now stands at 2
    EXPECT_EQ(Values(TGuiMessage::CORE_LOADING_PROGRESS), (QList<qint64>{0, 1, 2}));
    // Starts from the lowered value, so 2 is sent a second time, followed by 3; from 3 only a 3
    // would come.
    m_main->SetProgress(4);
    EXPECT_EQ(Values(TGuiMessage::CORE_LOADING_PROGRESS), (QList<qint64>{0, 1, 2, 2, 3}));
    for (const auto& call : m_gui.Messages(TGuiMessage::CORE_LOADING_PROGRESS)) EXPECT_TRUE(call.text.isEmpty());
}

TEST_F(Fixture, MaintenanceMessagesAndCountdowns)
{
    const qint32 upgradeBefore = m_main->GetUpgradeCheckCountdown();
    m_main->SetMaintenanceMode(false);  // not in maintenance: the upgrade countdown stays
    EXPECT_EQ(Values(TGuiMessage::CORE_MAINTENANCE), (QList<qint64>{0}));
    EXPECT_EQ(m_main->GetUpgradeCheckCountdown(), upgradeBefore);

    m_main->SetMaintenanceMode(true);
    // The repeat is deliberate: each call sends its message, even when the mode does not change.
    m_main->SetMaintenanceMode(true);
    EXPECT_EQ(Values(TGuiMessage::CORE_MAINTENANCE), (QList<qint64>{0, 1, 1}));
    EXPECT_TRUE(m_main->IsInMaintenance());

    // Unlike the first switch-off, this one really leaves maintenance, and both countdowns are
    // checked afterwards. They have no fixed value, only a range and a step: 0 to 899 steps of 10
    // for the upgrade (899 * 10 = 8990) and of 1000 for the retry (899000).
    m_main->SetMaintenanceMode(false);
    EXPECT_EQ(Values(TGuiMessage::CORE_MAINTENANCE), (QList<qint64>{0, 1, 1, 0}));
    const qint32 upgrade = m_main->GetUpgradeCheckCountdown();
    const qint32 retry = m_main->GetMaintenanceCountdown();
    EXPECT_GE(upgrade, 0);
    EXPECT_LE(upgrade, 8990);
    EXPECT_EQ(upgrade % 10, 0);
    EXPECT_GE(retry, 0);
    EXPECT_LE(retry, 899000);
    EXPECT_EQ(retry % 1000, 0);
}

TEST_F(Fixture, AsynchronousMessagesCarryCodeValueZeroAndText)
{
    m_main->SendToGUIAsynch(TGuiMessage::CORE_RESTART_NEEDED, QString());
    // Asserted because the lines below index the first call; it also shows that nothing else was
    // sent.
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].operation, "MessageFromCoreForceAsynch");
    EXPECT_EQ(m_gui.m_calls[0].code, TGuiMessage::CORE_RESTART_NEEDED);
    EXPECT_EQ(m_gui.m_calls[0].value, 0);
    EXPECT_TRUE(m_gui.m_calls[0].text.isEmpty());
}

TEST_F(Fixture, LinksDuringATableOnlyWarnAtMostOncePerSecond)
{
    const qint64 t = m_clock->WallMs();
    m_main->SetInTable(true);
    QList<int> sentAt;
    // The first link warns, those at 300 and 600 ms fall within the second, and 1700 warns again.
    // That last one is more than a second after both the last warning and the last attempt (1700 -
    // 600 = 1100), so the test does not settle which of them the interval counts from.
    for (qint64 offset : {0, 300, 600, 1700}) {
        m_clock->SetWallMs(t + offset);
        const int before = m_gui.Messages(TGuiMessage::CORE_ALREADY_IN_ROOM).size();
        m_main->SetLinkToJoin(QStringLiteral("L"), QStringLiteral("pw"));
        if (m_gui.Messages(TGuiMessage::CORE_ALREADY_IN_ROOM).size() > before) sentAt << static_cast<int>(offset);
    }
    EXPECT_EQ(sentAt, (QList<int>{0, 1700}));
    for (const auto& call : m_gui.Messages(TGuiMessage::CORE_ALREADY_IN_ROOM)) {
        EXPECT_EQ(call.value, 0);
        EXPECT_TRUE(call.text.isEmpty());
    }
    // A link that arrives during a table is dropped with its password, not kept for later.
    EXPECT_TRUE(m_main->GetPendingLink().isEmpty());
    EXPECT_TRUE(m_main->GetJoinPassword().isEmpty());
}

TEST_F(Fixture, ALinkOutsideATableIsKeptWithItsPasswordAndClearsTheMeetingText)
{
    // Set first, so that the empty text below can only come from the link.
    m_main->SetMeetingRequestText(QStringLiteral("companion"));
    m_main->SetLinkToJoin(QStringLiteral("L"), QStringLiteral("pw"));
    EXPECT_EQ(m_main->GetPendingLink(), "L");
    EXPECT_EQ(m_main->GetJoinPassword(), "pw");
    EXPECT_TRUE(m_main->GetMeetingRequestText().isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_ALREADY_IN_ROOM).isEmpty());

    // A hand-over link comes with an empty password and replaces the earlier one.
    C_TNativeEvent events(&m_gui);
    // The password "pw" is still stored from the call above, so finding it empty afterwards proves
    // that it was replaced along with the link.
    EXPECT_TRUE(events.Handle(3028, QStringLiteral("L2")));
    EXPECT_EQ(m_main->GetPendingLink(), "L2");
    EXPECT_TRUE(m_main->GetJoinPassword().isEmpty());
}

TEST_F(Fixture, SessionEndMessageAloneRequestsTheStop)
{
    C_TNativeEvent events(&m_gui);
    long result = 0;
    // The stop must not be requested yet, or the last check would prove nothing.
    ASSERT_FALSE(m_main->IsStopRequested());
    // Two separate answers: the return value says that the message was handled, and result, which
    // starts at 0, receives the reply.
    EXPECT_TRUE(events.Handle(17, QString(), &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m_main->IsStopRequested());
}
