// The central page switch against the network, maintenance and start state; hiding the
// panels; saving the geometry; closing the window.
#include "c_tcalltracerecorder.h"
#include "c_teventmanager.h"
#include "c_tloginpanel.h"
#include "tscripteventtypes.h"
#include "tvantrelworld.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTimerEvent>

namespace {
// Five values joined by the same separator. The strings differ only in the third value, so the
// zero there is what makes a case count as not ready and show page 3.
const QString kAllOnes = QStringLiteral("1#|:|~1#|:|~1#|:|~1#|:|~1");
const QString kThirdDown = QStringLiteral("1#|:|~1#|:|~0#|:|~1#|:|~1");

class VantrelPages : public VantrelWorld
{
protected:
    int Shown() const { return C_TVantrelProbe(*m_window).Ui().stackedWidgetTable->currentIndex(); }
};

// Each call opens the settings anew. QSettings objects with the same names share their data within
// one process, so what the window writes under these names is visible here at once.
QSettings Store()
{
    return QSettings(QStringLiteral("Qellan"), QStringLiteral("VantrelGUI"));
}
}  // namespace

TEST_F(VantrelPages, PageSwitchFollowsNetworkStartAndMaintenance)
{
    // The pages in asked are requested in order; shown is the page then expected on screen, and
    // afterNetwork the page expected to be kept for the network's return.
    struct S_TCase
    {
        const char* name;
        QString network;
        bool started;
        bool maintenance;
        bool tableAllowed;
        bool unplugged;
        QList<int> asked;
        int shown;
        int afterNetwork;
    };
    // A request that cannot be shown is still kept: when not ready, asking for 2 shows 3 and keeps
    // 2, and asking for 3 next leaves that 2 in place. Unplugged mode shows page 2 despite the
    // zero. Page 6, when not allowed, gives 0 in both columns.
    const QList<S_TCase> cases = {
        {"ready and started", kAllOnes, true, false, true, false, {2}, 2, 2},
        {"ready, not started", kAllOnes, false, false, true, false, {2}, 0, 2},
        {"not ready, not started", kThirdDown, false, false, true, false, {2}, 3, 2},
        {"not ready, then page 3", kThirdDown, false, false, true, false, {2, 3}, 3, 2},
        {"maintenance", kAllOnes, true, true, true, false, {2}, 4, 2},
        {"table not allowed", kAllOnes, true, false, false, false, {6}, 0, 0},
        {"unplugged", kThirdDown, true, false, true, true, {2}, 2, 2},
    };
    for (const S_TCase& c : cases) {
        C_TVantrelProbe(*m_window).Ui().stackedWidgetTable->setCurrentIndex(0);
        m_probe->PageAfterNetwork() = -1;
        m_probe->Started() = c.started;
        m_probe->TablePageAllowed() = c.tableAllowed;
        m_main->SetUnpluggedMode(c.unplugged);
        m_probe->Maintenance() = false;
        Message(TGuiMessage::CORE_NETWORK_STATE, 0, c.network);
        // The network message can switch the page and set the kept page by itself, so both are
        // reset again; the checks then see only the maintenance message and the requests.
        C_TVantrelProbe(*m_window).Ui().stackedWidgetTable->setCurrentIndex(0);
        m_probe->PageAfterNetwork() = -1;
        if (c.maintenance) Message(TGuiMessage::CORE_MAINTENANCE, 1);
        for (int page : c.asked) m_window->ShowCentralPage(page);
        EXPECT_EQ(Shown(), c.shown) << c.name;
        EXPECT_EQ(m_probe->PageAfterNetwork(), c.afterNetwork) << c.name;
        EXPECT_EQ(m_probe->RequestedPage(), c.asked.last()) << c.name;
    }
}

TEST_F(VantrelPages, StartedCodeShowsTheRequestedPage)
{
    m_window->ShowCentralPage(2);
    EXPECT_EQ(Shown(), 0);
    Message(TGuiMessage::CORE_STARTED, 1);
    EXPECT_EQ(Shown(), 2);
}

TEST_F(VantrelPages, NetworkBackReturnsToTheKeptPageUnlessExiting)
{
    m_probe->Started() = true;
    m_window->ShowCentralPage(6);
    Message(TGuiMessage::CORE_NETWORK_STATE, 0, kThirdDown);
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(m_probe->PageAfterNetwork(), 6);

    // While an exit is requested, the returning network leaves page 3 up. The kept 6 must survive
    // that message, because the second one has to bring it back.
    m_probe->ExitRequested() = true;
    Message(TGuiMessage::CORE_NETWORK_STATE, 0, kAllOnes);
    EXPECT_EQ(Shown(), 3);
    m_probe->ExitRequested() = false;
    Message(TGuiMessage::CORE_NETWORK_STATE, 0, kAllOnes);
    EXPECT_EQ(Shown(), 6);
}

TEST_F(VantrelPages, HidingThePanelsPostsHideAll)
{
    Admin().GetLoginPanel()->show();
    const int before = m_main->GetEventManager()->GetPosted().size();
    m_window->HideAllPanels();
    EXPECT_TRUE(Admin().GetLoginPanel()->isHidden());
    const QList<TEvent> posted = m_main->GetEventManager()->GetPosted();
    // The queue may already hold events, so its growth is counted. The assert also stops the test
    // before last() could read an empty list.
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.last().m_type, TScriptEvent::HideAll);
}

TEST_F(VantrelPages, TenMovesWriteTheGeometryOnce)
{
    m_window->show();
    Store().clear();
    for (int i = 0; i < 10; ++i) {
        QMoveEvent move(QPoint(i, i), QPoint(i - 1, i - 1));
        QCoreApplication::sendEvent(m_window.get(), &move);
    }
    QTimer& timer = m_probe->SaveStateTimer();
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 250);
    EXPECT_FALSE(Store().contains("geometry_admin_v2"));
    // A hand-made event with the timer's own id makes it fire now, without waiting 250 ms or
    // running an event loop.
    QTimerEvent tick(timer.timerId());
    QCoreApplication::sendEvent(&timer, &tick);
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(Store().contains("geometry_admin_v2"));
    EXPECT_TRUE(Store().contains("geometry_admin_v2_maximize"));

    Store().clear();
    m_probe->ScreenSharing() = true;
    m_window->SaveState();
    EXPECT_FALSE(Store().contains("geometry_admin_v2"));
}

TEST_F(VantrelPages, UnrestorableGeometryCountsAsNone)
{
    Store().setValue("geometry_admin_v2", QByteArray("not a geometry"));
    // The stored flag says not maximised, so a maximised window shows that the unreadable geometry
    // was treated as missing.
    Store().setValue("geometry_admin_v2_maximize", false);
    Admin().AskShowFocusUI(false);
    EXPECT_TRUE(m_window->isMaximized());
}

TEST_F(VantrelPages, CloseWithoutATrayMinimisesAndPausesTheScripts)
{
    m_window->show();
    m_main->SetScriptPause(false);
    QCloseEvent close;
    QCoreApplication::sendEvent(m_window.get(), &close);
    // A close event starts out accepted, so false shows that the window refused it. A minimised
    // window still counts as visible in Qt, so the next two checks can hold together.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isMinimized());
    EXPECT_TRUE(m_main->AreScriptsPaused());
}

TEST_F(VantrelPages, CloseDuringATableIsRefused)
{
    m_window->show();
    m_probe->InTable() = true;
    m_main->SetScriptPause(false);
    QCloseEvent close;
    QCoreApplication::sendEvent(m_window.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_FALSE(m_main->AreScriptsPaused());
}

TEST_F(VantrelPages, ExitClosesTheSettingsAndQueuesTheExit)
{
    // Emptied first, because the list below is compared whole: exactly two commands, in this
    // order.
    DropCommands();
    m_window->exitApp();
    EXPECT_EQ(Commands(), QList<QByteArray>({Hex("4100"), Hex("0000")}));
    EXPECT_TRUE(m_probe->ExitRequested());
    Admin().CancelExitRequest();
    EXPECT_FALSE(m_probe->ExitRequested());
}
