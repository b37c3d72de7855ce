#include "c_trecordingadmingui.h"
#include "tguimessagecodes.h"

#include <gtest/gtest.h>

// The recording GUI stands for the main window in controller tests; it must keep the
// order and the fields of what the core sends.
TEST(AdminGUI, RecorderKeepsCallsInOrderWithTheirFields)
{
    C_TRecordingAdminGUI recorder;
    I_TAdminGUI* gui = &recorder;
    gui->MessageFromCore(TGuiMessage::CORE_LOADING_PROGRESS, 55, QStringLiteral("a#|:|~b"));
    gui->AskShowFocusUI(true);
    gui->MessageFromCoreForceAsynch(TGuiMessage::CORE_LOADING_PROGRESS, -1, QString());
    gui->ShutGUI();

    ASSERT_EQ(recorder.m_calls.size(), 4);
    EXPECT_EQ(recorder.m_calls[0].operation, "MessageFromCore");
    EXPECT_EQ(recorder.m_calls[0].text, "a#|:|~b");
    EXPECT_EQ(recorder.m_calls[1].value, 1);
    EXPECT_EQ(recorder.m_calls[3].operation, "ShutGUI");
    const auto progress = recorder.Messages(TGuiMessage::CORE_LOADING_PROGRESS);
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[1].value, -1);
    EXPECT_EQ(gui->GetWebcamPanel(), nullptr);
    EXPECT_EQ(gui->GetHeaderPanel(), nullptr);
}
