// ctest: one process per case
// The program's window interface until the main window exists: it shows nothing, offers no
// panel and turns the core's quit and the window's restart into the controller's stop. The
// suite name marks it as a stand-in, so these checks are rewritten with the main window.
#include "c_tmain.h"
#include "c_tminimaladmingui.h"
#include "tguimessagecodes.h"

#include <QMainWindow>

#include <gtest/gtest.h>

TEST(StandInAdminGUI, HiddenWindowTitledQellanAndNoPanels)
{
    C_TMinimalAdminGUI gui;
    I_TAdminGUI* admin = &gui;
    QMainWindow* window = admin->GetMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Qellan");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(admin->GetParentWidget(), window);
    EXPECT_EQ(admin->GetWindowSize(), window->size());
    EXPECT_FALSE(admin->IsContactPanelVisible());
    EXPECT_FALSE(admin->IsVideoVisible());
    EXPECT_EQ(admin->GetCaptureWindow(), nullptr);
    EXPECT_EQ(admin->GetLoginPanel(), nullptr);
    EXPECT_EQ(admin->GetSettingsPanel(), nullptr);
    EXPECT_EQ(admin->GetWebcamPanel(), nullptr);
    EXPECT_EQ(admin->GetHeaderPanel(), nullptr);
    EXPECT_EQ(admin->GetSpareWidget1(), nullptr);
    // Nothing drives the controller before the core has spoken.
    EXPECT_FALSE(gui.IsTicking());
}

TEST(StandInAdminGUI, OnlyTheCoreQuitStopsTheController)
{
    C_TMain* main = C_TMain::Create();
    ASSERT_NE(main, nullptr);
    C_TMinimalAdminGUI gui;

    // Other codes, through either path, leave the controller running and the tick off.
    gui.MessageFromCore(TGuiMessage::CORE_LOADING_PROGRESS, 55, QStringLiteral("a#|:|~b"));
    gui.MessageFromCoreForceAsynch(TGuiMessage::CORE_QUIT_TABLE, 0, QString());
    EXPECT_FALSE(main->IsStopRequested());
    EXPECT_FALSE(gui.IsTicking());

    gui.MessageFromCoreForceAsynch(TGuiMessage::CORE_QUIT, 0, QString());
    EXPECT_TRUE(main->IsStopRequested());
    EXPECT_FALSE(main->GetRestartAfterExit());
}

TEST(StandInAdminGUI, QuitThroughTheDirectPathStopsToo)
{
    C_TMain* main = C_TMain::Create();
    C_TMinimalAdminGUI gui;
    gui.MessageFromCore(TGuiMessage::CORE_QUIT, 0, QString());
    EXPECT_TRUE(main->IsStopRequested());
}

TEST(StandInAdminGUI, RestartStopsAndAsksForTheRestart)
{
    C_TMain* main = C_TMain::Create();
    C_TMinimalAdminGUI gui;
    gui.ShutGUI();  // the tick goes on: the steps after the shutdown end the process
    EXPECT_FALSE(main->IsStopRequested());
    gui.RestartApp();
    EXPECT_TRUE(main->IsStopRequested());
    EXPECT_TRUE(main->GetRestartAfterExit());
}

TEST(StandInAdminGUI, WithoutAControllerQuitAndRestartDoNothing)
{
    ASSERT_EQ(C_TMain::Get(), nullptr);
    C_TMinimalAdminGUI gui;
    gui.MessageFromCore(TGuiMessage::CORE_QUIT, 0, QString());
    gui.RestartApp();
    EXPECT_EQ(C_TMain::Get(), nullptr);
}
