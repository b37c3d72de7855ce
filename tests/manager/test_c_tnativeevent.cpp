/*
 * Feeds numbered messages straight to C_TNativeEvent::Handle and checks where each one ends up.
 * Messages 3025 and 3027 become calls on the recording GUI, 3028 to 3031 hand their text to the
 * controller or the back-end client, and 3026 raises the stop request. The cases share one
 * controller, so the state left by the first case is still there in the second.
 */
#include "c_tmain.h"
#include "c_tnativeevent.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "testsupport.h"

#include <gtest/gtest.h>

// One controller per process: the cases run in order.
TEST(NativeEvent, HandOverMessagesReachTheControllerAndTheWindow)
{
    C_TMain* main = C_TMain::Create();
    C_TRecordingAdminGUI gui;
    C_TNativeEvent filter(&gui);

    EXPECT_TRUE(filter.Handle(3025, QString()));
    ASSERT_EQ(gui.m_calls.size(), 1);
    EXPECT_EQ(gui.m_calls[0].operation, "AskShowFocusUI");
    EXPECT_EQ(gui.m_calls[0].value, 0);  // never maximised by a hand-over

    EXPECT_TRUE(filter.Handle(3027, QString()));
    EXPECT_EQ(gui.m_calls.last().operation, "StartHomePageCheckSaveToLoad");

    EXPECT_TRUE(filter.Handle(3028, QString()));  // a missing atom: handled, nothing stored
    EXPECT_TRUE(main->GetPendingLink().isEmpty());
    EXPECT_TRUE(filter.Handle(3028, QStringLiteral("L")));
    EXPECT_EQ(main->GetPendingLink(), "L");
    EXPECT_TRUE(main->GetJoinPassword().isEmpty());

    EXPECT_TRUE(filter.Handle(3029, QStringLiteral("T")));  // no back-end client yet: dropped
    // The client is created between two equal 3029 calls: the first must cope without it, the
    // second must store the token.
    C_TNoluBE::Create();
    EXPECT_TRUE(filter.Handle(3029, QStringLiteral("T")));
    EXPECT_EQ(C_TNoluBE::Get()->GetAuthToken(), "T");

    TestSupport::TakeLogLines();
    EXPECT_TRUE(filter.Handle(3030, QStringLiteral("P")));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "C_TMain::SetPrivatePackage > P"));

    EXPECT_TRUE(filter.Handle(3031, QStringLiteral("C")));
    EXPECT_EQ(main->GetPendingJoinCode(), "C");

    EXPECT_FALSE(filter.Handle(4000, QStringLiteral("x")));
    EXPECT_FALSE(filter.Handle(3024, QString()));

    EXPECT_FALSE(main->IsStopRequested());
    long result = 0;
    EXPECT_TRUE(filter.Handle(3026, QString(), &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(main->IsStopRequested());
    // Back to 0, so the 1 read below was written by message 17 and not left over from 3026.
    result = 0;
    EXPECT_TRUE(filter.Handle(17, QString(), &result));
    EXPECT_EQ(result, 1);
}

TEST(NativeEvent, WithoutAWindowTheWindowMessagesAreStillHandled)
{
    C_TMain::Create();
    C_TNativeEvent filter(nullptr);
    EXPECT_TRUE(filter.Handle(3025, QString()));
    EXPECT_TRUE(filter.Handle(3027, QString()));
    // The message pointer is null, so this event type has to be turned down without reading it.
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", nullptr, nullptr));
}
