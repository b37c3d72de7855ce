// The panel base: where each dock mode puts a panel in its parent's area, which operations
// move it and which only store, the floating flag, the table redraw on show and hide, and the
// focus hand-back to the renderer widget.
#include "c_tmain.h"
#include "c_trecordingadmingui.h"
#include "c_trenderer2dqtsoft.h"
#include "c_twidgetlua.h"
#include "tcontrollerreset.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {
struct S_TPlacementCase
{
    const char* name;
    QSize area;
    QSize panel;
    int dock;
    int left, right, top, bottom;
    int x, y;  // the centre offsets
    QPoint expected;
};

// A panel of the given size in a parent of the given size, offsets and margins set while the
// panel has no parent yet (so nothing moves before the Reposition under test).
std::unique_ptr<C_TWidgetLua> FreeWidgetLuaPanel(const S_TPlacementCase& c)
{
    auto panel = std::make_unique<C_TWidgetLua>(nullptr, nullptr);
    panel->resize(c.panel);
    panel->SetDock(c.dock);
    panel->SetMarginLeft(c.left);
    panel->SetMarginRight(c.right);
    panel->SetMarginTop(c.top);
    panel->SetMarginBottom(c.bottom);
    panel->SetX(c.x);
    panel->SetY(c.y);
    return panel;
}
}  // namespace

TEST(WidgetLuaPlacement, EachDockModeInItsArea)
{
    const QSize area(800, 600);
    const QSize panel(200, 100);
    using W = C_TWidgetLua;
    const S_TPlacementCase cases[] = {
        {"none", area, panel, W::DK_None, 0, 0, 0, 0, 0, 0, {301, 251}},
        {"none ignores the margins", area, panel, W::DK_None, 30, 10, 20, 5, 0, 0, {301, 251}},
        {"none with offsets", area, panel, W::DK_None, 0, 0, 0, 0, -40, 25, {261, 276}},
        {"top keeps X", area, panel, W::DK_Top, 0, 0, 7, 0, 50, 99, {351, 8}},
        {"bottom keeps X", area, panel, W::DK_Bottom, 0, 0, 0, 5, -50, 99, {251, 496}},
        {"left, margin 0, one pixel in", area, panel, W::DK_Left, 0, 0, 0, 0, 0, 0, {1, 251}},
        {"left keeps Y", area, panel, W::DK_Left, 12, 0, 0, 0, 99, -30, {13, 221}},
        {"right, margin 0, one pixel past", area, panel, W::DK_Right, 0, 0, 0, 0, 0, 0, {601, 251}},
        {"top left ignores the offsets", area, panel, W::DK_TopLeft, 3, 0, 4, 0, 70, 70, {4, 5}},
        {"top right", area, panel, W::DK_TopRight, 0, 6, 4, 0, 70, 70, {595, 5}},
        {"bottom left", area, panel, W::DK_BottomLeft, 3, 0, 0, 8, 70, 70, {4, 493}},
        {"bottom right, margins 10", area, panel, W::DK_BottomRight, 10, 10, 10, 10, 0, 0, {591, 491}},
        {"center, left 30 right 10", area, panel, W::DK_Center, 30, 10, 0, 0, 0, 0, {321, 251}},
        {"center, top 10 bottom 40, ignores offsets", area, panel, W::DK_Center, 0, 0, 10, 40, 90, 90, {301, 221}},
        {"an unknown mode is none", area, panel, 42, 10, 10, 10, 10, 0, 0, {301, 251}},
        {"a negative mode is none", area, panel, -1, 10, 10, 10, 10, 0, 0, {301, 251}},
        // Halves of odd sizes round toward zero: 400 and 100.
        {"odd sizes", QSize(801, 601), QSize(201, 101), W::DK_None, 0, 0, 0, 0, 0, 0, {301, 251}},
        {"odd sizes, center", QSize(801, 601), QSize(201, 101), W::DK_Center, 0, 0, 0, 0, 0, 0, {301, 251}},
    };
    for (const S_TPlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = FreeWidgetLuaPanel(c);
        p->Reposition(c.area.width(), c.area.height());
        EXPECT_EQ(p->pos(), c.expected);
        EXPECT_EQ(p->size(), c.panel);  // placement never resizes
    }
}

TEST(WidgetLuaPlacement, ConstructionDerivesTheOffsetsFromTheGeometry)
{
    // A child widget starts at (0, 0) with Qt's default size: repositioned in its parent's
    // size it lands one pixel in from where it was built, odd parent sizes included.
    for (const QSize parentSize : {QSize(800, 600), QSize(801, 601), QSize(333, 77)}) {
        QWidget parent;
        parent.resize(parentSize);
        C_TWidgetLua panel(&parent, nullptr);
        const QPoint built = panel.pos();
        const QSize size = panel.size();
        EXPECT_EQ(panel.GetX(), built.x() + size.width() / 2 - parentSize.width() / 2);
        EXPECT_EQ(panel.GetY(), built.y() + size.height() / 2 - parentSize.height() / 2);
        panel.Reposition(parentSize.width(), parentSize.height());
        EXPECT_EQ(panel.pos(), built + QPoint(1, 1)) << parentSize.width() << "x" << parentSize.height();
    }
    // Without a parent the offsets are the panel's own centre.
    C_TWidgetLua alone(nullptr, nullptr);
    EXPECT_EQ(alone.GetX(), alone.x() + alone.width() / 2);
    EXPECT_EQ(alone.GetY(), alone.y() + alone.height() / 2);
    EXPECT_EQ(alone.GetDock(), C_TWidgetLua::DK_None);
    EXPECT_TRUE(alone.IsFloating());
    EXPECT_EQ(alone.GetAdminGUI(), nullptr);
}

TEST(WidgetLuaPlacement, SettersRepositionInTheParentButSetDockOnlyStores)
{
    QWidget parent;
    parent.resize(800, 600);
    C_TRecordingAdminGUI gui;
    C_TWidgetLua panel(&parent, &gui);
    EXPECT_EQ(panel.GetAdminGUI(), &gui);
    panel.resize(200, 100);
    panel.SetX(0);
    panel.SetY(0);  // recentred: (301, 251)
    ASSERT_EQ(panel.pos(), QPoint(301, 251));

    panel.SetDock(C_TWidgetLua::DK_BottomRight);
    EXPECT_EQ(panel.pos(), QPoint(301, 251)) << "SetDock alone moves nothing";
    EXPECT_EQ(panel.GetDock(), C_TWidgetLua::DK_BottomRight);

    // Each setter moves it with the parent's current size.
    panel.SetMarginRight(10);
    EXPECT_EQ(panel.pos(), QPoint(591, 501));
    panel.SetMarginBottom(10);
    EXPECT_EQ(panel.pos(), QPoint(591, 491));
    parent.resize(1000, 700);
    panel.SetMarginLeft(3);  // not used by this mode, still repositions
    EXPECT_EQ(panel.pos(), QPoint(791, 591));
    panel.SetDock(C_TWidgetLua::DK_TopLeft);
    panel.SetMarginTop(4);
    EXPECT_EQ(panel.pos(), QPoint(4, 5));
    panel.SetDock(C_TWidgetLua::DK_None);
    panel.SetY(-100);
    EXPECT_EQ(panel.pos(), QPoint(401, 201));
    EXPECT_EQ(panel.GetY(), -100);
    EXPECT_EQ(panel.GetX(), 0);
    EXPECT_EQ(panel.GetMarginLeft(), 3);
    EXPECT_EQ(panel.GetMarginRight(), 10);
    EXPECT_EQ(panel.GetMarginTop(), 4);
    EXPECT_EQ(panel.GetMarginBottom(), 10);
}

TEST(WidgetLuaPlacement, WithoutAParentValuesAreStoredAndNothingMoves)
{
    C_TWidgetLua panel(nullptr, nullptr);
    panel.move(17, 23);
    panel.SetDock(C_TWidgetLua::DK_Right);
    panel.SetMarginLeft(5);
    panel.SetMarginRight(6);
    panel.SetMarginTop(7);
    panel.SetMarginBottom(8);
    panel.SetX(9);
    panel.SetY(10);
    EXPECT_EQ(panel.pos(), QPoint(17, 23));
    EXPECT_EQ(panel.GetMarginRight(), 6);
    EXPECT_EQ(panel.GetX(), 9);
}

TEST(WidgetLuaPlacement, APanelShownAfterItsParentResizedTakesItsDocksPlace)
{
    // Shown by anyone (not only by a setter that repositions), a floating panel appears where
    // its dock puts it in the parent's size of the moment; a fixed one stays put.
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating);
        C_TWidgetLua panel(&parent, nullptr);
        panel.resize(200, 100);
        panel.SetDock(C_TWidgetLua::DK_Center);
        panel.SetFloating(floating);
        panel.move(5, 5);
        parent.resize(800, 600);
        panel.show();
        EXPECT_EQ(panel.pos(), floating ? QPoint(301, 251) : QPoint(5, 5));
        panel.hide();
        parent.resize(400, 300);
    }
}

TEST(WidgetLuaPlacement, ANonFloatingPanelGoesToTheOriginAndStaysThere)
{
    QWidget parent;
    parent.resize(800, 600);
    C_TWidgetLua panel(&parent, nullptr);
    panel.resize(200, 100);
    panel.SetX(0);
    panel.SetY(0);
    ASSERT_EQ(panel.pos(), QPoint(301, 251));
    panel.SetFloating(false);
    EXPECT_FALSE(panel.IsFloating());
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
    panel.SetDock(C_TWidgetLua::DK_BottomRight);
    panel.SetMarginRight(10);
    panel.SetMarginBottom(10);
    panel.Reposition(800, 600);
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
    // Floating again: placed by the next reposition, the stored values intact.
    panel.SetFloating(true);
    panel.Reposition(800, 600);
    EXPECT_EQ(panel.pos(), QPoint(591, 491));
}

// The redraw a show or hide asks for: the renderer's full-render request and the window's
// centre refresh, which ForceNewRender makes once the renderer is ready.
class WidgetLuaRedraw : public ::testing::Test
{
protected:
    WidgetLuaRedraw() { TestSupport::MarkHome(); }
    ~WidgetLuaRedraw() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        ASSERT_NE(m_main, nullptr);
        m_main->AttachGUI(&m_gui);
        m_renderer = C_TRenderer2DQtSoft::Create();
        ASSERT_NE(m_renderer, nullptr);
        m_main->SetRendererReady(true);
        m_window.resize(800, 600);
        m_window.show();
        Clear();
    }

    void Clear()
    {
        m_renderer->m_fullRepaintRequested = false;
        m_gui.m_calls.clear();
    }
    int Refreshes() const
    {
        int n = 0;
        for (const auto& call : m_gui.m_calls)
            if (call.operation == QLatin1String("RefreshCenterPanel")) ++n;
        return n;
    }

    C_TMain* m_main = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TRenderer2DQtSoft* m_renderer = nullptr;
    QWidget m_window;
};

TEST_F(WidgetLuaRedraw, FloatingPanelsRedrawTheTableOnShowAndHide)
{
    C_TWidgetLua panel(&m_window, nullptr);
    panel.hide();
    Clear();
    panel.show();
    EXPECT_TRUE(m_renderer->m_fullRepaintRequested);
    EXPECT_EQ(Refreshes(), 1);
    Clear();
    panel.hide();
    EXPECT_TRUE(m_renderer->m_fullRepaintRequested);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(WidgetLuaRedraw, NonFloatingPanelsTriggerNothing)
{
    C_TWidgetLua panel(&m_window, nullptr);
    panel.SetFloating(false);
    panel.hide();
    Clear();
    panel.show();
    panel.hide();
    EXPECT_FALSE(m_renderer->m_fullRepaintRequested);
    EXPECT_EQ(Refreshes(), 0);
}

TEST(WidgetLuaFocus, SetVisibleLeavesTheFocusOnTheRendererWidget)
{
    QWidget window;
    window.resize(800, 600);
    C_TRenderer2DQtSoft* renderer = C_TRenderer2DQtSoft::Create();
    ASSERT_NE(renderer, nullptr);
    renderer->setParent(&window);  // as the window's table page holds it
    renderer->show();
    C_TWidgetLua panel(&window, nullptr);
    auto* edit = new QWidget(&panel);
    edit->setFocusPolicy(Qt::StrongFocus);
    window.show();
    edit->setFocus();
    ASSERT_EQ(window.focusWidget(), edit);

    panel.SetVisible(true);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(window.focusWidget(), renderer);
    edit->setFocus();
    panel.SetVisible(false);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(window.focusWidget(), renderer);
    renderer->setParent(nullptr);
    C_TRenderer2DQtSoft::DeleteInstance();
}

TEST(WidgetLuaFocus, SetVisibleBeforeTheRendererExistsSkipsTheFocus)
{
    // Before the controller's start (a hand-over or a page switch) there is no renderer.
    ASSERT_EQ(C_TRenderer2DQtSoft::GetInstance(), nullptr);
    QWidget window;
    C_TWidgetLua panel(&window, nullptr);
    window.show();
    panel.SetVisible(false);
    EXPECT_FALSE(panel.isVisible());
    panel.SetVisible(true);
    EXPECT_TRUE(panel.isVisible());
}

TEST(WidgetLuaFocus, GiveFocusFocusesThePanel)
{
    QWidget window;
    C_TWidgetLua panel(&window, nullptr);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    window.show();
    other->setFocus();
    panel.GiveFocus();
    EXPECT_EQ(window.focusWidget(), &panel);
}
