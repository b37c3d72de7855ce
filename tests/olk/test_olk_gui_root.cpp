// build: compile alone
// The script root "GUI" on the real window: the wrappers it hands out, which belong to the
// script state and not to the root, and the three requests it passes to the window.
#include "c_tguiworld.h"
#include "c_tloginpanel.h"
#include "tinstancecounters.h"
#include "vantrel.h"

#include <gtest/gtest.h>

namespace {
int LiveWrappers()
{
    return GetInstanceCreatedCount(QStringLiteral("C_TGUIWidget")) - GetInstanceDeletedCount(QStringLiteral("C_TGUIWidget"));
}

// The window's panels a state's set wraps: ten wrappers the root hands out, and the private
// chat's, which it keeps.
constexpr int kWrappersPerState = 11;

class GuiRoot : public C_TGUIWorld
{
};
}  // namespace

TEST_F(GuiRoot, GettersHandOutTheStateWrappersAndTheNotificationGettersNil)
{
    ASSERT_EQ(Run("g = OLK.GUI(); h = OLK.GUI()"), QString());
    EXPECT_EQ(Eval("OLK.rawptr(g:GetContactsPanel()) == OLK.rawptr(g:GetContactsPanel())"), "true");
    // A second root hands out the same wrappers: they are the state's.
    EXPECT_EQ(Eval("OLK.rawptr(g:GetLoginPanel()) == OLK.rawptr(h:GetLoginPanel())"), "true");
    EXPECT_EQ(Eval("OLK.rawptr(g:GetLoginPanel()) ~= OLK.rawptr(g:GetJoinPanel())"), "true");
    EXPECT_EQ(Eval("g:GetRoomNotificationPanel()"), "nil");
    EXPECT_EQ(Eval("g:GetPrivateNotificationPanel()"), "nil");
    const struct
    {
        const char* getter;
        const char* type;
    } getters[] = {
        {"GetContactsPanel", "ContactsPanel"},   {"GetCreateAccountPanel", "AccountPanel"},
        {"GetJoinPanel", "JoinPanel"},           {"GetEditPanel", "EditPanel"},
        {"GetLoginPanel", "LoginPanel"},         {"GetSaveMeetingsPanel", "SaveMeetingsPanel"},
        {"GetSettingsPanel", "SettingsPanel"},   {"GetRightPanel", "RightPanel"},
        {"GetWebcamsPanel", "WebcamsPanel"},     {"GetRatingPanel", "RatingPanel"},
    };
    for (const auto& row : getters)
        EXPECT_EQ(Eval(QByteArray("OLK.type(g:") + row.getter + "())"), QString::fromLatin1(row.type)) << row.getter;
    // Each drives the window's own panel.
    ASSERT_EQ(Run("g:GetLoginPanel():SetMarginTop(7)"), QString());
    EXPECT_EQ(m_window->GetLoginPanel()->GetMarginTop(), 7);
    EXPECT_EQ(Lua().RunError("OLK.LoginPanel()"),
              QStringLiteral("ClassInfo 'LoginPanel' is abstract ( or doesn't have a constructor ) "));
}

TEST_F(GuiRoot, RequestsReachTheWindowAsMessages)
{
    ASSERT_EQ(Run("g = OLK.GUI(); g:RefreshCams(); g:SetMediaPanelVisible(true); g:SetActionPanelVisible(false);"
                  " g:SetMediaPanelVisible(false); g:SetActionPanelVisible(1)"),
              QString());
    const struct
    {
        qint32 code;
        QList<qint64> values;
    } expected[] = {
        {TGuiMessage::CORE_REFRESH_CAMS, {0}},
        {TGuiMessage::CORE_MEDIA_PANEL_VISIBLE, {1, 0}},
        {TGuiMessage::CORE_ACTION_PANEL_VISIBLE, {0, 1}},
    };
    for (const auto& row : expected) {
        const QList<C_TRecordingAdminGUI::S_TCall> calls = m_recorder.Messages(row.code);
        ASSERT_EQ(calls.size(), row.values.size()) << row.code;
        for (int i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].operation, QStringLiteral("MessageFromCore")) << row.code;
            EXPECT_EQ(calls[i].value, row.values[i]) << row.code;
            EXPECT_EQ(calls[i].text, QString()) << row.code;
        }
    }
    EXPECT_EQ(Lua().RunError("OLK.GUI():SetMediaPanelVisible()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
}

// A root collected while the script keeps a wrapper it handed out: the wrapper is the state's
// and still drives its panel.
TEST_F(GuiRoot, AWrapperOutlivesItsCollectedRoot)
{
    C_TLoginPanel* panel = m_window->GetLoginPanel();
    panel->hide();
    ASSERT_EQ(Run("lp = OLK.GUI():GetLoginPanel(); collectgarbage('collect'); collectgarbage('collect')"), QString());
    ASSERT_EQ(Run("lp:SetVisible(true)"), QString());
    EXPECT_FALSE(panel->isHidden());
    ASSERT_EQ(Run("lp:SetVisible(false)"), QString());
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(GuiRoot, ThousandRootsShareOneSetOfWrappersWhichGoesWithTheState)
{
    const int before = LiveWrappers();
    ASSERT_EQ(Run("for i = 1, 1000 do local g = OLK.GUI(); g:GetLoginPanel():GetWidth() end; collectgarbage('collect')"), QString());
    EXPECT_EQ(LiveWrappers(), before + kWrappersPerState);
    m_lua.reset();
    EXPECT_EQ(LiveWrappers(), before);
}

// Without a main-window interface the wrappers hold no panel and the requests send nothing.
TEST_F(GuiRoot, WithoutAWindowTheWrappersHoldNoPanel)
{
    m_main->AttachGUI(nullptr);
    C_TLoginPanel* panel = m_window->GetLoginPanel();
    panel->hide();
    const int width = panel->width();
    ASSERT_EQ(Run("lp = OLK.GUI():GetLoginPanel(); lp:SetVisible(true); lp:SetWidth(300); lp:SetX(5);"
                  " OLK.GUI():RefreshCams(); OLK.GUI():GetWebcamsPanel():Dedock()"),
              QString());
    EXPECT_EQ(Eval("lp:GetWidth() .. ',' .. lp:GetX() .. ',' .. tostring(lp:GetVisible()) .. ',' .. lp:GetDock()"), "0,0,false,0");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->width(), width);
    EXPECT_TRUE(m_recorder.m_calls.isEmpty());
}

// A window closed before the state: its wrappers are left without a panel, not with a freed one.
TEST_F(GuiRoot, AWindowGoneFirstLeavesTheWrappersWithoutAPanel)
{
    ASSERT_EQ(Run("lp = OLK.GUI():GetLoginPanel(); lp:SetWidth(310)"), QString());
    EXPECT_EQ(Eval("lp:GetWidth()"), "310");
    m_main->AttachGUI(nullptr);
    m_recorder.ForwardTo(nullptr);
    m_probe.reset();
    m_window.reset();
    ASSERT_EQ(Run("lp:SetVisible(true); lp:SetX(3); lp:GiveFocus()"), QString());
    EXPECT_EQ(Eval("lp:GetWidth() .. ',' .. tostring(lp:GetVisible())"), "0,false");
}
