#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttempfoldertest.h"
#include "c_ttestclock.h"
#include "testsupport.h"
#include "tguimessagecodes.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
QList<qint64> Values(const QList<C_TRecordingAdminGUI::S_TCall>& calls)
{
    QList<qint64> out;
    for (const auto& call : calls) out << call.value;
    return out;
}
}

// The controller is a process singleton: every case runs in order on the same one.
TEST(ControllerToGUI, MessagesProgressMaintenanceAndHandOverSetters)
{
    C_TScopedTestClock clock(1700000000000LL);
    C_TMain* main = C_TMain::Create();
    main->SendToGUI(TGuiMessage::CORE_LOADING_PROGRESS, 1, QString());  // no window yet: lost

    C_TRecordingAdminGUI gui;
    main->AttachGUI(&gui);
    gui.m_calls.clear();  // the settings message that attaching sends
    main->SendToGUI(TGuiMessage::CORE_LOGIN_RESULT, 777, QStringLiteral("a#|:|~b"));
    main->SendToGUIAsynch(TGuiMessage::CORE_RESTART_NEEDED, QStringLiteral("x"));
    ASSERT_EQ(gui.m_calls.size(), 2);
    EXPECT_EQ(gui.m_calls[0].operation, "MessageFromCore");
    EXPECT_EQ(gui.m_calls[0].value, 777);
    EXPECT_EQ(gui.m_calls[1].operation, "MessageFromCoreForceAsynch");
    EXPECT_EQ(gui.m_calls[1].value, 0);
    EXPECT_EQ(gui.m_calls[1].text, "x");

    // Progress: one message per percent from the last value up to the new one minus 1.
    main->SetProgress(3);
    main->SetProgress(5);
    main->SetProgress(2);  // lower: stored, nothing sent
    main->SetProgress(4);
    EXPECT_EQ(Values(gui.Messages(TGuiMessage::CORE_LOADING_PROGRESS)), QList<qint64>({0, 1, 2, 3, 4, 2, 3}));
    EXPECT_EQ(main->GetProgress(), 4);

    // Maintenance: message 49 each time; the retry comes within 0-899 s, and leaving it
    // brings the upgrade check forward to within 9 s.
    main->SetMaintenanceMode(true);
    EXPECT_GE(main->GetMaintenanceCountdown(), 0);
    EXPECT_LT(main->GetMaintenanceCountdown(), 900000);
    EXPECT_EQ(main->GetMaintenanceCountdown() % 1000, 0);
    main->SetMaintenanceMode(false);
    EXPECT_LT(main->GetUpgradeCheckCountdown(), 9000);
    EXPECT_EQ(main->GetUpgradeCheckCountdown() % 10, 0);
    EXPECT_EQ(Values(gui.Messages(TGuiMessage::CORE_MAINTENANCE)), QList<qint64>({1, 0}));

    // A link during a table is not stored; message 94 at most once a second of calls.
    main->SetInTable(true);
    const qint64 t = C_TClock::WallMs();
    for (qint64 at : {t, t + 300, t + 600, t + 1700}) {
        clock->SetWallMs(at);
        main->SetLinkToJoin(QStringLiteral("L"), QStringLiteral("pw"));
    }
    EXPECT_EQ(gui.Messages(TGuiMessage::CORE_ALREADY_IN_ROOM).size(), 2);
    EXPECT_TRUE(main->GetPendingLink().isEmpty());
    main->SetInTable(false);
    main->SetLinkToJoin(QStringLiteral("L2"), QString());
    EXPECT_EQ(main->GetPendingLink(), "L2");
    EXPECT_TRUE(main->GetJoinPassword().isEmpty());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), " <LOG1> C_TMain::SetLinkToJoin > L2"));

    main->SetPrivatePackage(QStringLiteral("P"));
    EXPECT_EQ(main->GetMeetingRequestPackage(), "P");
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "C_TMain::SetPrivatePackage > P"));

    // Only a project descriptor is kept, and "toLoad.lock" holds its path alone.
    C_TPathManager::Create()->Init();
    const QString lock = C_TPathManager::GetInstance()->GetUserDataFolder() + "toLoad.lock";
    main->SetArgsSaveToLoad(QStringLiteral("/tmp/x/p.txt"));
    EXPECT_FALSE(QFileInfo::exists(lock));
    main->SetArgsSaveToLoad(QStringLiteral("/tmp/x/p.nlso"));
    EXPECT_EQ(TestSupport::ReadFile(lock), QByteArray("/tmp/x/p.nlso"));
    EXPECT_EQ(main->GetPendingProjectPath(), "/tmp/x/p.nlso");
    main->SetArgsSaveToLoad(QStringLiteral("/tmp/x/q.NLSO"));  // case-sensitive ending
    EXPECT_EQ(TestSupport::ReadFile(lock), QByteArray("/tmp/x/p.nlso"));

    main->AttachGUI(nullptr);
}

// The controller holds the window without owning it: a window that goes leaves it with none,
// so a later message (a second case in this process, a line logged after main deleted the
// window) reaches no freed memory. A window never attached changes nothing.
TEST(ControllerToGUI, AWindowThatGoesLeavesTheControllerWithoutOne)
{
    C_TMain* main = C_TMain::Create();
    C_TRecordingAdminGUI kept;
    {
        C_TRecordingAdminGUI gone;
        main->AttachGUI(&gone);
        ASSERT_EQ(main->GetGUI(), &gone);
    }
    EXPECT_EQ(main->GetGUI(), nullptr);
    main->SendToGUI(TGuiMessage::CORE_LOGIN_RESULT, 1, QString());

    main->AttachGUI(&kept);
    { C_TRecordingAdminGUI other; }
    ASSERT_EQ(main->GetGUI(), &kept);
    kept.m_calls.clear();
    main->SendToGUI(TGuiMessage::CORE_LOGIN_RESULT, 2, QString());
    ASSERT_EQ(kept.m_calls.size(), 1);
    EXPECT_EQ(kept.m_calls[0].value, 2);
}
