// The join panel and its form "JoinPanel": the object tree and texts with their context, the
// error state with its one text, the re-wording on a language change and the focus rule.
#include "c_tjoinpanel.h"
#include "c_ttaggingtranslator.h"
#include "ui_joinpanel.h"

#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// Checks the join form in two layers: first the bare Ui_JoinPanel set up on a plain QWidget, then
// the C_TJoinPanel built around it. Each panel case makes its own panel inside a local window,
// drives it through SetError, Retranslate or GiveFocus, and reads the result from the widgets that
// GetUi and GetCodeEdit hand out. Expected texts are the source strings unless a translator local
// to the case is installed, so a text changes when the form or panel is told to word itself again.
TEST(JoinPanelForm, ObjectTreeSizesAndProperties)
{
    QWidget panel;
    Ui_JoinPanel ui;
    ui.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), "JoinPanel");
    EXPECT_EQ(panel.size(), QSize(419, 170));
    EXPECT_EQ(panel.windowTitle(), "JoinPanel");
    EXPECT_FALSE(panel.autoFillBackground());
    struct S_TNode
    {
        const char* name;
        QObject* object;
        const char* className;
    };
    const S_TNode nodes[] = {
        {"verticalLayout", ui.verticalLayout, "QVBoxLayout"},
        {"frameJoin", ui.frameJoin, "QFrame"},
        {"gridLayout", ui.gridLayout, "QGridLayout"},
        {"error_label", ui.error_label, "QLabel"},
        {"m_codeEdit", ui.m_codeEdit, "QWidget"},  // the iconed line edit
        {"m_joinBtn", ui.m_joinBtn, "QPushButton"},
    };
    for (const S_TNode& n : nodes) {
        SCOPED_TRACE(n.name);
        // A null pointer has to end the test here, because the class name check below dereferences
        // it.
        ASSERT_NE(n.object, nullptr);
        // The lookup by name finds layouts as well as widgets, since both are QObjects in the
        // panel's tree.
        EXPECT_EQ(panel.findChild<QObject*>(QLatin1String(n.name)), n.object);
        EXPECT_STREQ(n.object->metaObject()->className(), n.className);
    }
    EXPECT_EQ(ui.frameJoin->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(ui.frameJoin->frameShadow(), QFrame::Raised);
    EXPECT_EQ(ui.gridLayout->horizontalSpacing(), 12);
    EXPECT_EQ(ui.gridLayout->verticalSpacing(), 0);
    EXPECT_EQ(ui.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    int left = 0, top = 0, right = 0, bottom = 0;
    ui.gridLayout->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(right, 40);
    EXPECT_EQ(bottom, 0);
    EXPECT_TRUE(ui.error_label->text().isEmpty());
    EXPECT_TRUE(ui.error_label->property("Error").toBool());
    EXPECT_EQ(int(ui.error_label->alignment()), 0x84);
    EXPECT_EQ(ui.error_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(ui.m_joinBtn->minimumWidth(), 165);
    EXPECT_EQ(ui.m_joinBtn->text(), "REJOINDRE");
    // The meta object reports the field as a plain QWidget, so its real template type can be
    // proved only by a cast.
    EXPECT_NE(dynamic_cast<C_TIconedWidget<QLineEdit>*>(ui.m_codeEdit), nullptr);
    // Grid places: the error over the code field, which spans both columns.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(ui.m_codeEdit), &row, &column, &rowSpan, &columnSpan);
    // getItemPosition gives the row first, while QRect takes x first: column 0, row 2, two columns
    // wide, one row high.
    EXPECT_EQ(QRect(column, row, columnSpan, rowSpan), QRect(0, 2, 2, 1));
    ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(ui.m_joinBtn), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QPoint(column, row), QPoint(1, 4));
}

TEST(JoinPanelForm, RetranslationSetsOnlyTheButtonInItsContext)
{
    QWidget panel;
    Ui_JoinPanel ui;
    ui.setupUi(&panel);
    // Set by hand before the retranslation, so that a form which wrote this placeholder would
    // overwrite it and fail below.
    ui.m_codeEdit->GetWidget()->setPlaceholderText(QStringLiteral("kept"));
    C_TTaggingTranslator tagging;
    ui.retranslateUi(&panel);
    // The translator answers with the context, a bar and the source, so the prefix proves both the
    // lookup and its context. A text without the prefix, such as the title, was not looked up.
    EXPECT_EQ(ui.m_joinBtn->text(), "JoinPanel|REJOINDRE");
    EXPECT_EQ(panel.windowTitle(), "JoinPanel");
    EXPECT_EQ(ui.m_codeEdit->GetWidget()->placeholderText(), "kept");
    EXPECT_TRUE(ui.error_label->text().isEmpty());
}

TEST(JoinPanel, ConstructionHidesTheErrorAndSetsThePrompt)
{
    QWidget window;
    // Declared after the window so that it is destroyed first; otherwise the window would delete a
    // child that lives on the stack.
    C_TJoinPanel panel(&window, nullptr);
    EXPECT_EQ(panel.size(), QSize(419, 170));
    // isHidden reads the widget's own hide state, so it works although the window is never shown.
    EXPECT_TRUE(panel.GetUi().error_label->isHidden());
    EXPECT_EQ(panel.GetCodeEdit()->placeholderText(), "Enter the invitation code");
    EXPECT_EQ(panel.GetCodeEdit(), panel.GetUi().m_codeEdit->GetWidget());
    EXPECT_EQ(panel.GetError(), C_TJoinPanel::kNoError);
    EXPECT_TRUE(panel.IsFloating());
}

TEST(JoinPanel, OnlyErrorZeroHasAText)
{
    struct S_TCase
    {
        const char* name;
        QList<int> codes;
        bool shown;
        const char* text;
    };
    const S_TCase cases[] = {
        {"0 shows its text", {0}, true, "Veuillez entrer le code de la salle."},
        {"3 changes nothing visible", {3}, false, ""},
        {"-1 changes nothing visible", {-1}, false, ""},
        {"3 after 0 keeps the text shown", {0, 3}, true, "Veuillez entrer le code de la salle."},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        C_TJoinPanel panel(&window, nullptr);
        // The codes go to one panel in order: in the last case 0 shows the text, then 3 is stored
        // but neither hides nor clears it.
        for (int code : c.codes) panel.SetError(code);
        EXPECT_EQ(panel.GetError(), c.codes.last());
        EXPECT_EQ(!panel.GetUi().error_label->isHidden(), c.shown);
        EXPECT_EQ(panel.GetUi().error_label->text(), QString::fromUtf8(c.text));
    }
}

TEST(JoinPanel, RetranslateRewordsTheShownErrorOnly)
{
    QWidget window;
    C_TJoinPanel panel(&window, nullptr);
    C_TTaggingTranslator english(false);
    english.Add("JoinPanel", "REJOINDRE", "JOIN");
    english.Add("JoinPanel", "Enter the invitation code", "Code, please");
    english.Add("JoinPanel", "Veuillez entrer le code de la salle.", "Please enter the room code.");

    panel.Retranslate();  // before any attempt: no error appears
    EXPECT_TRUE(panel.GetUi().error_label->isHidden());
    EXPECT_EQ(panel.GetUi().m_joinBtn->text(), "JOIN");
    EXPECT_EQ(panel.GetCodeEdit()->placeholderText(), "Code, please");
    EXPECT_EQ(panel.GetError(), C_TJoinPanel::kNoError);

    panel.SetError(C_TJoinPanel::kErrorNoCode);
    EXPECT_EQ(panel.GetUi().error_label->text(), "Please enter the room code.");
    // With the translator gone, Retranslate must look the shown error up again from its source
    // text and leave the label visible.
    QCoreApplication::removeTranslator(&english);
    panel.Retranslate();
    EXPECT_EQ(panel.GetUi().error_label->text(), "Veuillez entrer le code de la salle.");
    EXPECT_FALSE(panel.GetUi().error_label->isHidden());
    EXPECT_EQ(panel.GetUi().m_joinBtn->text(), "REJOINDRE");
}

TEST(JoinPanel, GiveFocusLandsInTheCodeField)
{
    QWidget window;
    C_TJoinPanel panel(&window, nullptr);
    window.show();
    // The focus starts on the button, so that GiveFocus has something to move.
    panel.GetUi().m_joinBtn->setFocus();
    panel.GiveFocus();
    // The window's own focusWidget is asked, which does not depend on the window being active on
    // the desktop.
    EXPECT_EQ(window.focusWidget(), panel.GetCodeEdit());
    // Typed text goes into the code field.
    QTest::keyClicks(panel.GetCodeEdit(), QStringLiteral("abc"));
    EXPECT_EQ(panel.GetCodeEdit()->text(), "abc");
}
