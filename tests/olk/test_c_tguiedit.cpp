// The script class "GUIEdit" on the real window: a numbered one-line editor of the script's
// own, its text and placeholder, Return calling the package's EditOnReturnPressed with the
// number, and its end when the script lets it go, also from inside that call.
#include "c_tscriptpanelworld.h"

#include "c_tguiedit.h"
#include "c_thomeedit.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest/QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
class OLKGUIEdit : public C_TScriptPanelWorld
{
protected:
    C_THomeEdit* Panel(const char* global)
    {
        C_TGUIEdit* wrapper = Held<C_TGUIEdit>(global);
        return wrapper ? static_cast<C_THomeEdit*>(wrapper->GetWidget()) : nullptr;
    }
    // Return typed in the editor a global holds.
    void PressReturn(const char* global)
    {
        C_THomeEdit* panel = Panel(global);
        ASSERT_NE(panel, nullptr) << global;
        QTest::keyClick(panel->GetEdit(), Qt::Key_Return);
    }
};
}  // namespace

TEST_F(OLKGUIEdit, TheConstructorTakesExactlyOneNumber)
{
    EXPECT_EQ(Eval("select(2, pcall(function() return OLK.GUIEdit() end))"),
              QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Eval("select(2, pcall(function() return OLK.GUIEdit(1, 2) end))"),
              QStringLiteral("Error number of arguments (given 2 -> expected 1)"));
    // What does not read as a number is 0; a text holding one is that number.
    const struct
    {
        const char* argument;
        int number;
    } numbers[] = {{"2", 2}, {"'7'", 7}, {"{}", 0}, {"'x'", 0}, {"true", 0}, {"0", 0}};
    for (const auto& row : numbers) {
        ASSERT_EQ(Run(QByteArray("e = OLK.GUIEdit(") + row.argument + ")"), QString()) << row.argument;
        EXPECT_EQ(Eval("OLK.type(e)"), QStringLiteral("GUIEdit"));
        C_THomeEdit* panel = Panel("e");
        ASSERT_NE(panel, nullptr) << row.argument;
        EXPECT_EQ(panel->GetNumber(), row.number) << row.argument;
    }
}

TEST_F(OLKGUIEdit, ANewEditorIsAHiddenLineOnTheMainWindow)
{
    ASSERT_EQ(Run("e = OLK.GUIEdit(3)"), QString());
    C_THomeEdit* panel = Panel("e");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), m_window.get());
    EXPECT_EQ(panel->GetAdminGUI(), &Admin());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Eval("e:GetVisible()"), QStringLiteral("false"));
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->objectName(), QStringLiteral("verticalLayout"));
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(0)->widget(), panel->GetEdit());

    // Shown, the keys stay with the table until the script gives the editor the focus.
    ASSERT_EQ(Run("e:SetVisible(true)"), QString());
    EXPECT_EQ(Eval("e:GetVisible()"), QStringLiteral("true"));
    EXPECT_EQ(m_window->focusWidget(), m_renderer);
    ASSERT_EQ(Run("e:GiveFocus()"), QString());
    EXPECT_EQ(m_window->focusWidget(), panel->GetEdit());
}

TEST_F(OLKGUIEdit, TextAndPlaceholder)
{
    ASSERT_EQ(Run("e = OLK.GUIEdit(1)"), QString());
    EXPECT_EQ(Eval("e:GetText()"), QString());
    ASSERT_EQ(Run("e:SetText('\\195\\169')"), QString());
    EXPECT_EQ(Eval("e:GetText()"), QStringLiteral("é"));
    EXPECT_EQ(Panel("e")->GetEdit()->text(), QStringLiteral("é"));
    ASSERT_EQ(Run("e:SetPlaceholder('code')"), QString());
    EXPECT_EQ(Eval("e:GetText()"), QStringLiteral("é"));
    EXPECT_EQ(Panel("e")->GetEdit()->placeholderText(), QStringLiteral("code"));
    // What the user typed is what the script reads.
    Panel("e")->GetEdit()->clear();
    QTest::keyClicks(Panel("e")->GetEdit(), QStringLiteral("ab 1"));
    EXPECT_EQ(Eval("e:GetText()"), QStringLiteral("ab 1"));
    EXPECT_EQ(Eval("select(2, pcall(function() e:SetText() end))"),
              QStringLiteral("eval:1: Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Eval("select(2, pcall(function() OLK.GUIEdit.GetText(OLK.Color(1, 2, 3, 4)) end))"),
              QStringLiteral("eval:1: Invalid object for this method"));
}

TEST_F(OLKGUIEdit, ReturnCallsEditOnReturnPressedWithTheNumber)
{
    ASSERT_EQ(Run("a = OLK.GUIEdit(1); b = OLK.GUIEdit(2); z = OLK.GUIEdit(0)"), QString());
    PressReturn("b");
    PressReturn("a");
    EXPECT_EQ(Notes(), (QStringList{QStringLiteral("EditOnReturnPressed 2"), QStringLiteral("EditOnReturnPressed 1")}));
    // The number 0 names no editor: the bridge refuses it and nothing is called.
    Log();
    PressReturn("z");
    EXPECT_EQ(Notes(), QStringList());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("ERROR C_TLUABridge::CallPropertyEvent() > par_itemID = 0")});

    // A raising function is the bridge's report; no package, no call.
    ASSERT_EQ(Run("function EditOnReturnPressed(n) error('no ' .. n) end"), QString());
    PressReturn("a");
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), QStringLiteral("no 1")));
    ASSERT_EQ(Run("kept = a"), QString());
    QPointer<C_THomeEdit> panel = Panel("a");
    ASSERT_FALSE(panel.isNull());
    I_TPackageManager::Get()->StopPackage();
    // The state closed and took its editors along.
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isHidden());
    QTest::keyClick(panel->GetEdit(), Qt::Key_Return);
    EXPECT_EQ(Notes(), QStringList());
    ProcessDeletes();
    EXPECT_TRUE(panel.isNull());
}

// The script may drop its last reference and collect inside the call that Return made, that
// is inside the line edit's own signal: the panel outlives the signal and goes with the event
// loop; nothing is left behind.
TEST_F(OLKGUIEdit, AnEditorCollectedInsideItsOwnReturnGoesAfterTheSignal)
{
    const int before = LiveWrappers();
    ASSERT_EQ(Run("e = OLK.GUIEdit(4); e:SetVisible(true)\n"
                  "function EditOnReturnPressed(n)\n"
                  "  local text = e:GetText()\n"
                  "  e = nil\n"
                  "  collectgarbage('collect'); collectgarbage('collect')\n"
                  "  OLK.Test.Note('returned ' .. n .. ' ' .. text)\n"
                  "end"),
              QString());
    ASSERT_EQ(Run("e:SetText('go')"), QString());
    QPointer<C_THomeEdit> panel = Panel("e");
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(LiveWrappers(), before + 1);
    PressReturn("e");
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("returned 4 go")});
    EXPECT_EQ(LiveWrappers(), before);
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isHidden());
    ProcessDeletes();
    EXPECT_TRUE(panel.isNull());
}

// Made before the window attaches, an editor has no parent and no window interface; it works
// all the same.
TEST_F(OLKGUIEdit, WithoutTheWindowAnEditorHasNoParent)
{
    m_main->AttachGUI(nullptr);
    ASSERT_EQ(Run("e = OLK.GUIEdit(5); e:SetText('t'); e:SetWidth(150)"), QString());
    QPointer<C_THomeEdit> panel = Panel("e");
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_EQ(panel->GetAdminGUI(), nullptr);
    EXPECT_EQ(Eval("e:GetText() .. ' ' .. e:GetWidth()"), QStringLiteral("t 150"));
    PressReturn("e");
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("EditOnReturnPressed 5")});
    ASSERT_EQ(Run("e = nil"), QString());
    ASSERT_EQ(Collect(), QString());
    ProcessDeletes();
    EXPECT_TRUE(panel.isNull());
}

// A panel deleted under its wrapper leaves it answering nothing.
TEST_F(OLKGUIEdit, AnEditorWhosePanelWentAnswersNothing)
{
    ASSERT_EQ(Run("e = OLK.GUIEdit(6); e:SetText('x')"), QString());
    delete Panel("e");
    EXPECT_EQ(Eval("'[' .. e:GetText() .. '] ' .. e:GetWidth() .. ' ' .. tostring(e:GetVisible())"),
              QStringLiteral("[] 0 false"));
    ASSERT_EQ(Run("e:SetText('y'); e:SetPlaceholder('p'); e:SetVisible(true); e:GiveFocus()"), QString());
    ASSERT_EQ(Run("e = nil"), QString());
    EXPECT_EQ(Collect(), QString());
}
