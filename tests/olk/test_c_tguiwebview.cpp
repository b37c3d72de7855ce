// The script class "Webview" on the real window: a hidden panel of the script's own on the
// table's renderer widget, its page methods that show nothing, its common methods, and its end
// when the script lets it go.
#include "c_tscriptpanelworld.h"

#include "c_teventmanager.h"
#include "c_tguiwebview.h"
#include "c_twebview.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
class OLKWebview : public C_TScriptPanelWorld
{
protected:
    C_TWebView* Panel(const char* global)
    {
        C_TGUIWebview* wrapper = Held<C_TGUIWebview>(global);
        return wrapper ? static_cast<C_TWebView*>(wrapper->GetWidget()) : nullptr;
    }
};
}  // namespace

TEST_F(OLKWebview, ANewViewIsAHiddenEmptyPanelOnTheRendererWidget)
{
    ASSERT_EQ(Run("w = OLK.Webview()"), QString());
    EXPECT_EQ(Eval("OLK.type(w)"), QStringLiteral("Webview"));
    C_TWebView* panel = Panel("w");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), m_renderer);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Eval("w:GetVisible()"), QStringLiteral("false"));
    // The base's first state, and its content: one plain widget that offers no context menu.
    EXPECT_TRUE(panel->IsFloating());
    EXPECT_EQ(panel->GetDock(), int(C_TWidgetLua::DK_None));
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->objectName(), QStringLiteral("verticalLayout"));
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(layout->count(), 1);
    QWidget* view = layout->itemAt(0)->widget();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);

    // Shown, the keys stay with the table.
    ASSERT_EQ(Run("w:SetVisible(true)"), QString());
    EXPECT_EQ(Eval("w:GetVisible()"), QStringLiteral("true"));
    EXPECT_EQ(m_window->focusWidget(), m_renderer);
}

// No page is shown: a URL changes nothing, and a local page only looks its theme file up, so a
// missing one gives the theme's report and its script event, nothing else.
TEST_F(OLKWebview, PageMethodsShowNothingAndAMissingLocalPageIsReported)
{
    ASSERT_EQ(Run("w = OLK.Webview()"), QString());
    EXPECT_EQ(Eval("w:GetUrl()"), QString());
    ASSERT_EQ(Run("w:SetUrl('https://127.0.0.1/page.html')"), QString());
    EXPECT_EQ(Eval("w:GetUrl()"), QString());
    EXPECT_TRUE(Panel("w")->isHidden());
    Log();

    const int posted = m_main->GetEventManager()->GetPosted().size();
    ASSERT_EQ(Run("w:LoadLocal('nosuch.png')"), QString());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING nosuch.png does not exist.")});
    const QList<TEvent> events = m_main->GetEventManager()->GetPosted().mid(posted);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().m_type, int(TScriptEvent::LuaErrorEvent));
    EXPECT_EQ(events.first().m_text, QStringLiteral("nosuch.png does not exist."));
    EXPECT_TRUE(Panel("w")->isHidden());

    // The kit's checks hold for the three.
    EXPECT_EQ(Eval("select(2, pcall(function() w:SetUrl() end))"),
              QStringLiteral("eval:1: Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Eval("select(2, pcall(function() w:GetUrl(1) end))"),
              QStringLiteral("eval:1: Error number of arguments (given 1 -> expected 0)"));
    EXPECT_EQ(Eval("select(2, pcall(function() OLK.Webview.LoadLocal(OLK.Color(1, 2, 3, 4), 'a') end))"),
              QStringLiteral("eval:1: Invalid object for this method"));
}

TEST_F(OLKWebview, ItIsPlacedAsEveryPanelIs)
{
    ASSERT_EQ(Run("w = OLK.Webview()"), QString());
    C_TWebView* panel = Panel("w");
    ASSERT_NE(panel, nullptr);
    const QPoint built = panel->pos();
    // Repositioned in the renderer's unchanged size: one pixel right and one down.
    ASSERT_EQ(Run("w:SetX(w:GetX())"), QString());
    EXPECT_EQ(panel->pos(), built + QPoint(1, 1));

    ASSERT_EQ(Run("w:SetWidth(300); w:SetHeight(200)"), QString());
    EXPECT_EQ(panel->size(), QSize(300, 200));
    EXPECT_EQ(Eval("w:GetWidth() .. 'x' .. w:GetHeight()"), QStringLiteral("300x200"));
    ASSERT_EQ(Run("w:SetDock(DK_BottomRight); w:SetMarginRight(10); w:SetMarginBottom(20)"), QString());
    EXPECT_EQ(panel->pos(), QPoint(800 - 10 - 300 + 1, 600 - 20 - 200 + 1));
    EXPECT_EQ(Eval("w:GetDock() .. ' ' .. w:GetMarginRight() .. ' ' .. w:GetMarginBottom()"), QStringLiteral("8 10 20"));
    ASSERT_EQ(Run("w:SetVisible(true); w:GiveFocus()"), QString());
    EXPECT_EQ(m_window->focusWidget(), panel);
}

// The script owns its views: dropped and collected, the panel is hidden at once and deleted
// by the event loop; many made and dropped leave no wrapper and no panel behind.
TEST_F(OLKWebview, ACollectedViewTakesItsPanelAlong)
{
    const int before = LiveWrappers();
    ASSERT_EQ(Run("w = OLK.Webview(); w:SetVisible(true)"), QString());
    QPointer<C_TWebView> panel = Panel("w");
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(LiveWrappers(), before + 1);
    ASSERT_TRUE(panel->isVisible());

    ASSERT_EQ(Run("w = nil"), QString());
    ASSERT_EQ(Collect(), QString());
    EXPECT_EQ(LiveWrappers(), before);
    ASSERT_FALSE(panel.isNull()) << "deleted inside the collection";
    EXPECT_TRUE(panel->isHidden());
    ProcessDeletes();
    EXPECT_TRUE(panel.isNull());

    const int children = m_renderer->findChildren<QWidget*>().size();
    ASSERT_EQ(Run("for i = 1, 200 do local v = OLK.Webview(); v:SetVisible(i % 2 == 0) end"), QString());
    ASSERT_EQ(Collect(), QString());
    ProcessDeletes();
    EXPECT_EQ(LiveWrappers(), before);
    EXPECT_EQ(m_renderer->findChildren<QWidget*>().size(), children);
}

// A panel its parent took first leaves a wrapper without one: it answers 0 and false, and
// its collection is quiet.
TEST_F(OLKWebview, AViewWhosePanelWentAnswersNothing)
{
    ASSERT_EQ(Run("w = OLK.Webview(); w:SetWidth(120)"), QString());
    delete Panel("w");
    EXPECT_EQ(Eval("w:GetWidth() .. ' ' .. tostring(w:GetVisible()) .. ' ' .. w:GetDock()"), QStringLiteral("0 false 0"));
    ASSERT_EQ(Run("w:SetVisible(true); w:SetMarginLeft(5); w:GiveFocus(); w:LoadLocal('nosuch.png')"), QString());
    ASSERT_EQ(Run("w = nil"), QString());
    EXPECT_EQ(Collect(), QString());
    ProcessDeletes();
}
