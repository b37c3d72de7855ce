// build: compile alone
// The 21 methods every panel wrapper shares, on the window's own panels: sizes of floating
// panels only, the stored centre offsets, visibility through the window, and a wrapper
// without a panel.
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_tguiworld.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tratingpanel.h"
#include "c_trightpanel.h"
#include "c_tsavepanel.h"
#include "c_tsettingspanel.h"
#include "c_teditpanel.h"
#include "vantrel.h"

#include <gtest/gtest.h>

namespace {
// Drives the panels of a real window from short Lua chunks and compares the result with the
// widgets' own geometry, margins and visibility. Run gives an empty string on success, Eval the
// value of an expression as text, and RunError the error's message. Set-up fixes the window at 800
// by 600, from which the expected positions are worked out, and keeps the login panel's wrapper in
// the Lua global lp for the cases to use.
class GuiCommon : public C_TGUIWorld
{
protected:
    void SetUp() override
    {
        C_TGUIWorld::SetUp();
        // The area the panels live in: the window itself.
        m_window->setMinimumSize(0, 0);
        // Qt holds a resize to the minimum size, so the minimum is lifted first and the result
        // asserted before any position depends on it.
        m_window->resize(800, 600);
        ASSERT_EQ(m_window->size(), QSize(800, 600));
        ASSERT_EQ(Run("lp = OLK.GUI():GetLoginPanel()"), QString());
    }
};
}  // namespace

TEST_F(GuiCommon, SizesChangeOnlyOnFloatingPanelsAndNeverMoveThem)
{
    C_TLoginPanel* panel = m_window->GetLoginPanel();
    ASSERT_TRUE(panel->IsFloating());
    // A place away from the origin, so that a setter which also moved the panel would show.
    panel->move(40, 30);
    const int height = panel->height();
    ASSERT_EQ(Run("lp:SetWidth(300)"), QString());
    EXPECT_EQ(panel->size(), QSize(300, height));
    EXPECT_EQ(panel->pos(), QPoint(40, 30));
    ASSERT_EQ(Run("lp:SetHeight(120)"), QString());
    EXPECT_EQ(panel->size(), QSize(300, 120));
    EXPECT_EQ(panel->pos(), QPoint(40, 30));
    EXPECT_EQ(Eval("lp:GetWidth() .. 'x' .. lp:GetHeight()"), "300x120");

    panel->SetFloating(false);
    // The panel no longer floats, so 250 and 90 are ignored and the earlier 300 by 120 stays.
    ASSERT_EQ(Run("lp:SetWidth(250); lp:SetHeight(90)"), QString());
    EXPECT_EQ(panel->size(), QSize(300, 120));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
}

TEST_F(GuiCommon, OffsetsAreStoredAndUsedOnlyWhereTheDockModeDoes)
{
    C_TLoginPanel* panel = m_window->GetLoginPanel();
    // A fixed size keeps the sums below exact.
    panel->resize(200, 100);
    // DK_TopLeft: the margins place it, plus the one pixel of every mode.
    ASSERT_EQ(Run("lp:SetDock(5); lp:SetMarginLeft(10); lp:SetMarginTop(4)"), QString());
    // Left is 10 + 1 and top is 4 + 1.
    EXPECT_EQ(panel->pos(), QPoint(11, 5));
    // The offset 20 is stored but moves nothing in this mode. It takes effect only after the
    // change to dock 0 below.
    ASSERT_EQ(Run("lp:SetX(20)"), QString());
    EXPECT_EQ(panel->pos(), QPoint(11, 5));
    EXPECT_EQ(Eval("lp:GetX() .. ',' .. lp:GetDock() .. ',' .. lp:GetMarginLeft() .. ',' .. lp:GetMarginTop()"), "20,5,10,4");
    // DK_None at the next repositioning: the centre offset counts, the margins do not.
    ASSERT_EQ(Run("lp:SetDock(0); lp:SetY(-50)"), QString());
    // Offset plus half the window minus half the panel plus one: 20 + 400 - 100 + 1 = 321 across
    // and -50 + 300 - 50 + 1 = 201 down. The 20 is the value set earlier.
    EXPECT_EQ(panel->pos(), QPoint(20 + 400 - 100 + 1, -50 + 300 - 50 + 1));
    EXPECT_EQ(Eval("lp:GetY()"), "-50");
    // DK_BottomRight with its margins.
    ASSERT_EQ(Run("lp:SetDock(8); lp:SetMarginRight(10); lp:SetMarginBottom(10)"), QString());
    // Measured from the far edges: 800 - 10 - 200 + 1 = 591 and 600 - 10 - 100 + 1 = 491.
    EXPECT_EQ(panel->pos(), QPoint(800 - 10 - 200 + 1, 600 - 10 - 100 + 1));
    EXPECT_EQ(Eval("lp:GetMarginRight() + lp:GetMarginBottom()"), "20");
}

TEST_F(GuiCommon, VisibilityFollowsTheWindow)
{
    C_TLoginPanel* panel = m_window->GetLoginPanel();
    ASSERT_FALSE(m_window->isVisible());
    // This clears the panel's own hidden flag, but Qt calls a widget visible only when its parents
    // are shown too, so GetVisible stays false until the window is.
    ASSERT_EQ(Run("lp:SetVisible(true)"), QString());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(Eval("lp:GetVisible()"), "false");
    m_window->show();
    EXPECT_EQ(Eval("lp:GetVisible()"), "true");
    ASSERT_EQ(Run("lp:SetVisible(false)"), QString());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Eval("lp:GetVisible()"), "false");
    ASSERT_EQ(Run("lp:SetVisible(1)"), QString());
    // The panel's own flag is not changed here; hiding the window alone turns the answer to false.
    m_window->hide();
    EXPECT_EQ(Eval("lp:GetVisible()"), "false");
}

// Each getter's wrapper drives its own panel of the window.
TEST_F(GuiCommon, EveryWrapperDrivesItsOwnPanel)
{
    const struct
    {
        const char* getter;
        C_TWidgetLua* panel;
    } rows[] = {
        {"GetContactsPanel", m_window->GetContactPanel()}, {"GetCreateAccountPanel", m_window->GetCreateAccountPanel()},
        {"GetJoinPanel", m_window->GetJoinPanel()},         {"GetEditPanel", m_window->GetEditPanel()},
        {"GetLoginPanel", m_window->GetLoginPanel()},       {"GetSaveMeetingsPanel", m_window->GetSavePanel()},
        {"GetSettingsPanel", m_window->GetSettingsPanel()}, {"GetRightPanel", m_window->GetRightPanel()},
        {"GetRatingPanel", m_window->GetRatingPanel()},
    };
    // Every row gets a different margin, 3 for the first up to 11 for the ninth, so a wrapper tied
    // to another row's panel would show a wrong number.
    int margin = 3;
    for (const auto& row : rows) {
        ASSERT_NE(row.panel, nullptr) << row.getter;
        ASSERT_EQ(Run(QByteArray("OLK.GUI():") + row.getter + "():SetMarginRight(" + QByteArray::number(margin) + ")"), QString())
            << row.getter;
        // Read natively first and then through the script, so that a setter and getter agreeing on
        // the wrong panel cannot pass.
        EXPECT_EQ(row.panel->GetMarginRight(), margin) << row.getter;
        EXPECT_EQ(Eval(QByteArray("OLK.GUI():") + row.getter + "():GetMarginRight()"), QString::number(margin)) << row.getter;
        ++margin;
    }
}

TEST_F(GuiCommon, TheWebcamsWrapperHoldsNoPanel)
{
    // Setters and focus calls are accepted without an error, and the getters then give zeros and
    // false instead of the values just set.
    ASSERT_EQ(Run("w = OLK.GUI():GetWebcamsPanel(); w:SetVisible(false); w:SetVisible(true); w:SetWidth(30); w:SetX(4);"
                  " w:SetDock(3); w:SetMarginLeft(2); w:GiveFocus()"),
              QString());
    EXPECT_EQ(Eval("w:GetWidth() .. ',' .. w:GetHeight() .. ',' .. w:GetX() .. ',' .. w:GetDock() .. ',' .. w:GetMarginLeft() .. ','"
                   " .. tostring(w:GetVisible())"),
              "0,0,0,0,0,false");
}

// The kit's checks come before any wrapper code.
TEST_F(GuiCommon, WrongCallsAreRefusedByTheKit)
{
    EXPECT_EQ(Lua().RunError("lp:SetWidth()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Lua().RunError("lp:GetWidth(1)"), QStringLiteral("Error number of arguments (given 1 -> expected 0)"));
    // Called with a dot, the root itself is passed as the object, so the type check fails although
    // the argument count is right.
    EXPECT_EQ(Lua().RunError("OLK.GUI():GetJoinPanel().SetWidth(OLK.GUI(), 3)"), QStringLiteral("Invalid object for this method"));
    // A number that is no number reads as 0.
    ASSERT_EQ(Run("lp:SetMarginLeft('x')"), QString());
    EXPECT_EQ(m_window->GetLoginPanel()->GetMarginLeft(), 0);
}
