// The login panel and its form "LoginPanel": the object tree with its texts, contexts and
// properties; the panel's steps; the existence check against the fake back end, its guard
// while it waits and every way it leads to the account panel; the link texts and the focus.
#include "c_tbackendpeer.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpanelhost.h"
#include "c_ttaggingtranslator.h"
#include "c_ttestanswers.h"
#include "testsupport.h"
#include "tformcheck.h"
#include "ttestthemes.h"
#include "ui_loginpanel.h"
#include "c_ttestseams.h"
#include "c_tpathmanager.h"
#include "tcontrollerreset.h"
#include "c_tsharedbackendpeer.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using TestSupport::GridCell;

namespace {
// %1 stands for the link colour and %2 for the visible text. The expected strings must match the
// form's markup character for character, as they are compared whole.
const char kLoginLinkTemplate[] = "<html><head/><body><p><a href=\"#\" style=\"color:%1\">%2</a></p></body></html>";

// Fills in the text but puts a literal %1 back where the colour goes, so the result is still a
// template. The two-argument arg replaces both markers in one pass and does not look into what it
// inserted. LoginLink("Je ne suis pas %2") thus keeps color:%1 and the inner %2, and a later
// arg(colour, address) fills both.
QString LoginLink(const QString& text)
{
    return QString::fromUtf8(kLoginLinkTemplate).arg(QStringLiteral("%1"), text);
}

// Reads the application palette at the time of the call and gives the colour as #rrggbb, the form
// the links carry.
QString LoginLinkColour() { return QApplication::palette().color(QPalette::Link).name(); }
}  // namespace

TEST(LoginPanelForm, ObjectTreeAndProperties)
{
    QWidget panel;
    Ui_LoginPanel ui;
    ui.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), "LoginPanel");
    EXPECT_EQ(panel.size(), QSize(504, 624));
    EXPECT_EQ(panel.windowTitle(), "LoginPanel");

    // One row per named object of the form. A widget's parent is the widget whose layout holds it,
    // even through nested layouts, while a nested layout has the outer layout as its parent:
    // m_rememberMe belongs to frameAutoConnect, but gridLayout, which places it, belongs to
    // horizontalLayout_5.
    struct S_TNode
    {
        const char* name;
        QObject* object;
        const char* className;
        QObject* parent;  // the widget or layout that holds it
    };
    const S_TNode nodes[] = {
        {"horizontalLayout_3", ui.horizontalLayout_3, "QHBoxLayout", &panel},
        {"frameLogin", ui.frameLogin, "QFrame", &panel},
        {"gridLayout_2", ui.gridLayout_2, "QGridLayout", ui.frameLogin},
        {"frameLangue", ui.frameLangue, "QFrame", ui.frameLogin},
        {"horizontalLayout_4", ui.horizontalLayout_4, "QHBoxLayout", ui.frameLangue},
        {"toEnglish", ui.toEnglish, "QToolButton", ui.frameLangue},
        {"labelLoginTitle", ui.labelLoginTitle, "QLabel", ui.frameLogin},
        {"labelLoginSubtitle", ui.labelLoginSubtitle, "QLabel", ui.frameLogin},
        {"m_chooseLanguage", ui.m_chooseLanguage, "QWidget", ui.frameLogin},
        {"labelLoginMail", ui.labelLoginMail, "QLabel", ui.frameLogin},
        {"m_email", ui.m_email, "QLineEdit", ui.frameLogin},
        {"labelLoginMdp", ui.labelLoginMdp, "QLabel", ui.frameLogin},
        {"m_mdp", ui.m_mdp, "QLineEdit", ui.frameLogin},
        {"m_showPassword", ui.m_showPassword, "QCheckBox", ui.frameLogin},
        {"frameAutoConnect", ui.frameAutoConnect, "QFrame", ui.frameLogin},
        {"horizontalLayout_5", ui.horizontalLayout_5, "QHBoxLayout", ui.frameAutoConnect},
        {"gridLayout", ui.gridLayout, "QGridLayout", ui.horizontalLayout_5},
        {"m_rememberMe", ui.m_rememberMe, "QCheckBox", ui.frameAutoConnect},
        {"label_mdp_forgot", ui.label_mdp_forgot, "QLabel", ui.frameAutoConnect},
        {"label_stayOffline", ui.label_stayOffline, "QLabel", ui.frameAutoConnect},
        {"m_errorLogin", ui.m_errorLogin, "QLabel", ui.frameLogin},
        {"horizontalLayout", ui.horizontalLayout, "QHBoxLayout", ui.gridLayout_2},
        {"m_accountLogin", ui.m_accountLogin, "QPushButton", ui.frameLogin},
        {"labelChangeAccount", ui.labelChangeAccount, "QLabel", ui.frameLogin},
        {"labelProxy", ui.labelProxy, "QLabel", ui.frameLogin},
        {"frameNotAMember", ui.frameNotAMember, "QFrame", ui.frameLogin},
        {"horizontalLayout_2", ui.horizontalLayout_2, "QHBoxLayout", ui.frameNotAMember},
        {"label", ui.label, "QLabel", ui.frameNotAMember},
        {"labelCreateAccount", ui.labelCreateAccount, "QLabel", ui.frameNotAMember},
    };
    for (const S_TNode& n : nodes) {
        SCOPED_TRACE(n.name);
        // Ends the test before the lines below dereference a null pointer.
        ASSERT_NE(n.object, nullptr);
        EXPECT_EQ(n.object->objectName(), QLatin1String(n.name));
        // For m_chooseLanguage this is plain QWidget, as the template class has no meta object of
        // its own; the cast after the loop checks the real type.
        EXPECT_STREQ(n.object->metaObject()->className(), n.className);
        EXPECT_EQ(n.object->parent(), n.parent);
        EXPECT_EQ(panel.findChild<QObject*>(QLatin1String(n.name)), n.object);
    }
    EXPECT_NE(dynamic_cast<C_TIconedWidget<QComboBox>*>(ui.m_chooseLanguage), nullptr);

    // The grid of the frame: (column, row, column span, row span).
    struct S_TCell
    {
        QObject* object;
        QRect cell;
    };
    // Column 1 holds the form proper. The two links at rows 18 and 19 are two columns wide and so
    // reach into column 2, where the language frame sits at row 0.
    const S_TCell cells[] = {
        {ui.frameLangue, {2, 0, 1, 1}},       {ui.labelLoginTitle, {1, 2, 1, 1}},
        {ui.labelLoginSubtitle, {1, 3, 1, 1}}, {ui.m_chooseLanguage, {1, 5, 1, 1}},
        {ui.labelLoginMail, {1, 6, 1, 1}},    {ui.m_email, {1, 7, 1, 1}},
        {ui.labelLoginMdp, {1, 9, 1, 1}},     {ui.m_mdp, {1, 10, 1, 1}},
        {ui.m_showPassword, {1, 11, 1, 1}},   {ui.frameAutoConnect, {1, 12, 1, 1}},
        {ui.m_errorLogin, {1, 13, 1, 1}},     {ui.horizontalLayout, {1, 15, 1, 1}},
        {ui.labelChangeAccount, {1, 18, 2, 1}}, {ui.labelProxy, {1, 19, 2, 1}},
        {ui.frameNotAMember, {1, 20, 1, 1}},
    };
    for (const S_TCell& c : cells) EXPECT_EQ(GridCell(ui.gridLayout_2, c.object), c.cell) << c.object->objectName().toStdString();
    // This inner grid lies in the auto-connect frame: the check box and the forgotten-password
    // link share row 4, and the offline link sits under that link in row 5.
    EXPECT_EQ(GridCell(ui.gridLayout, ui.m_rememberMe), QRect(0, 4, 1, 1));
    EXPECT_EQ(GridCell(ui.gridLayout, ui.label_mdp_forgot), QRect(1, 4, 1, 1));
    EXPECT_EQ(GridCell(ui.gridLayout, ui.label_stayOffline), QRect(1, 5, 1, 1));
    // Spacers are layout items and not QObjects, so they need a lookup of their own. These two
    // stand left and right of the password field, in its row 10.
    EXPECT_EQ(TestSupport::GridSpacerCell(ui.gridLayout_2, ui.horizontalSpacer_4), QRect(0, 10, 1, 1));
    EXPECT_EQ(TestSupport::GridSpacerCell(ui.gridLayout_2, ui.horizontalSpacer_5), QRect(2, 10, 1, 1));
    EXPECT_EQ(ui.gridLayout_2->verticalSpacing(), 16);
    EXPECT_EQ(TestSupport::LayoutMargins(ui.gridLayout_2), QMargins(10, 0, 10, 12));
    EXPECT_EQ(TestSupport::LayoutMargins(ui.horizontalLayout_4), QMargins(0, 5, 0, 0));
    EXPECT_EQ(TestSupport::LayoutMargins(ui.horizontalLayout_3), QMargins(0, 0, 0, 0));
    EXPECT_EQ(ui.horizontalLayout_3->spacing(), 0);

    // Properties the theme and the window rely on.
    EXPECT_TRUE(ui.m_email->property("BigEdit").toBool());
    EXPECT_TRUE(ui.m_mdp->property("BigEdit").toBool());
    EXPECT_TRUE(ui.m_errorLogin->property("Error").toBool());
    EXPECT_EQ(ui.toEnglish->property("language").toInt(), 1);
    EXPECT_EQ(ui.toEnglish->iconSize(), QSize(32, 32));
    EXPECT_TRUE(ui.toEnglish->text().isEmpty());
    EXPECT_TRUE(ui.m_rememberMe->isChecked());
    EXPECT_EQ(ui.m_rememberMe->layoutDirection(), Qt::LeftToRight);
    // Mirrors the check box, which puts the box to the right of its text, unlike the remember-me
    // box above.
    EXPECT_EQ(ui.m_showPassword->layoutDirection(), Qt::RightToLeft);
    // Whatever is written into the error line is read as markup, so a literal < in a message must
    // be escaped.
    EXPECT_EQ(ui.m_errorLogin->textFormat(), Qt::RichText);
    EXPECT_TRUE(ui.m_errorLogin->wordWrap());
    EXPECT_FALSE(ui.m_errorLogin->hasScaledContents());
    EXPECT_TRUE(ui.m_errorLogin->text().isEmpty());
    EXPECT_EQ(ui.m_accountLogin->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ui.m_accountLogin->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(ui.m_accountLogin->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(ui.labelCreateAccount->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    for (QFrame* frame : {ui.frameLogin, ui.frameLangue, ui.frameAutoConnect, ui.frameNotAMember}) {
        EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
    }
    const std::pair<QLabel*, int> alignments[] = {
        {ui.labelLoginTitle, 0x44},  {ui.labelLoginSubtitle, 0x24}, {ui.labelLoginMail, 0x41},
        {ui.labelLoginMdp, 0x41},    {ui.m_errorLogin, 0x84},       {ui.label_mdp_forgot, 0x82},
        {ui.label_stayOffline, 0x82}, {ui.labelChangeAccount, 0x82}, {ui.labelProxy, 0x82},
        {ui.labelCreateAccount, 0x81},
    };
    for (const auto& [label, alignment] : alignments)
        EXPECT_EQ(int(label->alignment()), alignment) << label->objectName().toStdString();
}

TEST(LoginPanelForm, TextsAreTranslatedInTheFormsContextAndKeepTheirPlaceholders)
{
    QWidget panel;
    Ui_LoginPanel ui;
    ui.setupUi(&panel);
    struct S_TText
    {
        // Reads the widget when it is called and not when the table is built, so the same rows can
        // be checked again after each retranslation.
        std::function<QString()> read;
        QString source;
    };
    // The last five rows are links whose source still holds %1 for the colour; labelChangeAccount
    // also keeps %2 for the address. The form must leave these markers in place, because the panel
    // fills them afterwards.
    const S_TText texts[] = {
        {[&] { return ui.labelLoginTitle->text(); }, QStringLiteral("Bienvenue sur$PRODUCT")},
        {[&] { return ui.labelLoginSubtitle->text(); }, QStringLiteral("Connectez-vous pour accéder aux fonctionalités")},
        {[&] { return ui.labelLoginMail->text(); }, QStringLiteral("Adresse mail")},
        {[&] { return ui.labelLoginMdp->text(); }, QStringLiteral("Mot de passe")},
        {[&] { return ui.m_showPassword->text(); }, QStringLiteral("Afficher le mot de passe")},
        {[&] { return ui.m_rememberMe->text(); }, QStringLiteral("Connexion automatique")},
        {[&] { return ui.m_accountLogin->text(); }, QStringLiteral("CONNEXION")},
        {[&] { return ui.label->text(); }, QStringLiteral("Pas encore membre ?")},
        {[&] { return ui.label_mdp_forgot->text(); }, LoginLink(QStringLiteral("Mot de passe oublié ?"))},
        {[&] { return ui.label_stayOffline->text(); }, LoginLink(QStringLiteral("Rester hors ligne."))},
        {[&] { return ui.labelChangeAccount->text(); }, LoginLink(QStringLiteral("Je ne suis pas %2"))},
        {[&] { return ui.labelProxy->text(); }, LoginLink(QStringLiteral("Configurer un proxy"))},
        {[&] { return ui.labelCreateAccount->text(); }, LoginLink(QStringLiteral("Créer un compte"))},
    };
    // Twice without a translator: the same texts, placeholders untouched.
    for (int pass = 0; pass < 2; ++pass) {
        ui.retranslateUi(&panel);
        for (const S_TText& t : texts) EXPECT_EQ(t.read(), t.source) << "pass " << pass;
    }
    // Checked without LoginLink, so that a mistake in the helper cannot hide a lost marker.
    EXPECT_TRUE(ui.labelChangeAccount->text().contains(QLatin1String("color:%1")));
    EXPECT_TRUE(ui.labelChangeAccount->text().contains(QLatin1String("%2")));
    {
        // Lives in this block alone, so the error line check after it runs without a translator.
        C_TTaggingTranslator tagging;
        ui.retranslateUi(&panel);
        // The prefix stands before the whole markup, which shows that the link is looked up as one
        // string, tags included.
        for (const S_TText& t : texts) EXPECT_EQ(t.read(), QStringLiteral("LoginPanel|") + t.source);
        EXPECT_EQ(panel.windowTitle(), "LoginPanel") << "the window title is not translated";
        EXPECT_TRUE(ui.toEnglish->text().isEmpty());
        EXPECT_TRUE(ui.m_errorLogin->text().isEmpty());
    }
    // The error line the window wrote survives a language change.
    ui.m_errorLogin->setText(QStringLiteral("Votre email est invalide"));
    // The form must not write the error line at all, not even to empty it, or a message on screen
    // would vanish when the language changes.
    ui.retranslateUi(&panel);
    EXPECT_EQ(ui.m_errorLogin->text(), "Votre email est invalide");
}

// A case may make the controller and choose a theme: both end with it.
class LoginPanel : public ::testing::Test
{
protected:
    // Keeps the name of the current theme before the test body can choose another one.
    LoginPanel() : m_theme(C_TPathManager::GetCurrentThemeName()) { TestSupport::MarkHome(); }
    // Runs even when a failed ASSERT leaves the test body early, so the next case starts with the
    // old theme and without a controller.
    ~LoginPanel() override
    {
        C_TPathManager::SetCurrentThemeName(m_theme);
        TestSupport::EndController();
    }

    const QString m_theme;
};

TEST_F(LoginPanel, ConstructionState)
{
    QWidget window;
    // Declared after the window so that it is destroyed first and the window does not delete it a
    // second time. The second argument is null, so this panel has no host to turn to.
    C_TLoginPanel panel(&window, nullptr);
    Ui_LoginPanel& ui = panel.GetUi();
    EXPECT_EQ(panel.size(), QSize(504, 624));
    // A new panel is in neither step by call: until ShowEmailStep runs, Return in the e-mail field
    // starts no check.
    EXPECT_FALSE(panel.IsEmailStep());
    EXPECT_FALSE(panel.IsCheckingEmail());
    EXPECT_TRUE(ui.label_stayOffline->isHidden());
    EXPECT_TRUE(ui.m_chooseLanguage->isHidden());
    // The language selector starts without entries and hidden.
    EXPECT_EQ(ui.m_chooseLanguage->GetWidget()->count(), 0);
    EXPECT_EQ(ui.m_chooseLanguage->GetWidget()->sizeAdjustPolicy(), QComboBox::AdjustToContents);
    EXPECT_TRUE(ui.m_errorLogin->isHidden());
    EXPECT_TRUE(ui.frameNotAMember->isHidden());
    EXPECT_TRUE(ui.labelChangeAccount->isHidden());
    EXPECT_FALSE(ui.m_email->testAttribute(Qt::WA_MacShowFocusRect));
    EXPECT_FALSE(ui.m_mdp->testAttribute(Qt::WA_MacShowFocusRect));
    EXPECT_EQ(ui.m_mdp->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.m_showPassword->iconSize(), QSize(32, 32));
    EXPECT_EQ(ui.m_email->placeholderText(), "Email");
    EXPECT_EQ(ui.m_mdp->placeholderText(), "Mot de passe");
    // The links carry the palette's link colour; no placeholder is left.
    const QString colour = LoginLinkColour();
    for (QLabel* link : {ui.label_mdp_forgot, ui.label_stayOffline, ui.labelCreateAccount, ui.labelChangeAccount}) {
        SCOPED_TRACE(link->objectName().toStdString());
        EXPECT_TRUE(link->text().contains(QStringLiteral("color:") + colour));
        EXPECT_FALSE(link->text().contains(QLatin1String("%1")));
        // This holds for the change-account link as well: the e-mail field is still empty, so %2
        // is replaced by an empty address.
        EXPECT_FALSE(link->text().contains(QLatin1String("%2")));
    }
    // LoginLink leaves %1 open and arg(colour) closes it, which gives the complete text expected
    // in the label.
    EXPECT_EQ(ui.label_mdp_forgot->text(), LoginLink(QStringLiteral("Mot de passe oublié ?")).arg(colour));
    // The tab order: e-mail, password, remember-me, login button, language selector.
    const QList<QWidget*> order = {ui.m_email, ui.m_mdp, ui.m_rememberMe, ui.m_accountLogin,
                                   ui.m_chooseLanguage->GetWidget()};
    // Compares neighbours, so five widgets make four pairs and the loop ends at i = 3, before
    // order[i + 1] would run past the list.
    for (int i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(TestSupport::NextTabStop(order[i]), order[i + 1]) << order[i]->objectName().toStdString();
}

TEST_F(LoginPanel, TheTwoSteps)
{
    QWidget window;
    C_TLoginPanel panel(&window, nullptr);
    Ui_LoginPanel& ui = panel.GetUi();
    // The error line is filled and shown by hand, so that the checks below can tell whether
    // changing the step touches it.
    ui.m_errorLogin->setText(QStringLiteral("x"));
    ui.m_errorLogin->show();
    // The widgets that belong to the password step: hidden together in the e-mail step and shown
    // together afterwards.
    const QList<QWidget*> passwordRow = {ui.labelLoginMdp, ui.m_mdp, ui.m_showPassword, ui.labelChangeAccount,
                                         ui.frameAutoConnect};
    panel.ShowEmailStep();
    EXPECT_TRUE(panel.IsEmailStep());
    EXPECT_TRUE(ui.m_email->isEnabled());
    for (QWidget* w : passwordRow) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // The login button stays in both steps, as it also confirms the address.
    EXPECT_FALSE(ui.m_accountLogin->isHidden());
    EXPECT_FALSE(ui.m_errorLogin->isHidden()) << "the error line keeps its state";
    EXPECT_EQ(ui.m_errorLogin->text(), "x");

    // Typed before the change of step, because ShowPasswordStep puts the field's present content
    // into the change-account link. The angle brackets test the escaping: a<b>@x.io must become
    // a&lt;b&gt;@x.io.
    ui.m_email->setText(QStringLiteral("a<b>@x.io"));
    panel.ShowPasswordStep();
    EXPECT_FALSE(panel.IsEmailStep());
    // The address is locked while the password is asked for; the change-account link is the way
    // back to an editable field.
    EXPECT_FALSE(ui.m_email->isEnabled());
    for (QWidget* w : passwordRow) EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // The link names the address as typed, which shows as text, not markup.
    EXPECT_EQ(ui.labelChangeAccount->text(),
              LoginLink(QStringLiteral("Je ne suis pas %2")).arg(LoginLinkColour(), QStringLiteral("a&lt;b&gt;@x.io")));

    // The eye box.
    window.show();
    ui.m_showPassword->setFocus();
    // A key press on the shown window takes the user's way through the check box instead of
    // calling the panel.
    QTest::keyClick(ui.m_showPassword, Qt::Key_Space);
    EXPECT_TRUE(ui.m_showPassword->isChecked());
    EXPECT_EQ(ui.m_mdp->echoMode(), QLineEdit::Normal);
    // Unticking from code must switch the echo mode too, so the panel has to follow the box's
    // state and not just its clicks.
    ui.m_showPassword->setChecked(false);
    EXPECT_EQ(ui.m_mdp->echoMode(), QLineEdit::Password);

    // Change account: the e-mail step with an empty field, and the link hidden again.
    emit ui.labelChangeAccount->linkActivated(QStringLiteral("#"));
    // The signal was emitted directly, which spares the test from finding the link's place inside
    // the label.
    EXPECT_TRUE(panel.IsEmailStep());
    EXPECT_TRUE(ui.m_email->text().isEmpty());
    EXPECT_TRUE(ui.m_email->isEnabled());
    EXPECT_TRUE(ui.labelChangeAccount->isHidden());
}

TEST_F(LoginPanel, WithoutBackEndOrWindowTheCheckLeavesThePanelAsItWas)
{
    // No controller: no back-end client, no account panel to hand over to.
    ASSERT_EQ(C_TNoluBE::Get(), nullptr);
    QWidget window;
    C_TLoginPanel panel(&window, nullptr);
    window.show();
    panel.ShowEmailStep();
    panel.GetUi().m_email->setText(QStringLiteral("ann@example.test"));
    // With no client to ask and no host to show another panel, the call must return with the step
    // unchanged and the checking state cleared.
    panel.EmailEntered();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.IsEmailStep());
    EXPECT_FALSE(panel.IsCheckingEmail());
}

TEST_F(LoginPanel, RetranslateFillsTheTranslatedTemplates)
{
    QWidget window;
    C_TLoginPanel panel(&window, nullptr);
    // The address is in the field before Retranslate, which has to put it back into the link.
    panel.GetUi().m_email->setText(QStringLiteral("ann@example.test"));
    C_TTaggingTranslator tagging;
    // Wording the form again restores the raw markers, so the panel must then fill in colour and
    // address once more. The expected text is therefore the tagged template with both values in
    // it.
    panel.Retranslate();
    const QString colour = LoginLinkColour();
    EXPECT_EQ(panel.GetUi().labelChangeAccount->text(),
              QStringLiteral("LoginPanel|") +
                  LoginLink(QStringLiteral("Je ne suis pas %2")).arg(colour, QStringLiteral("ann@example.test")));
    EXPECT_EQ(panel.GetUi().labelCreateAccount->text(),
              QStringLiteral("LoginPanel|") + LoginLink(QStringLiteral("Créer un compte")).arg(colour));
    // The placeholders are not among the form's own texts, yet they are looked up in the same
    // LoginPanel context.
    EXPECT_EQ(panel.GetUi().m_email->placeholderText(), "LoginPanel|Email");
    EXPECT_EQ(panel.GetUi().m_mdp->placeholderText(), "LoginPanel|Mot de passe");
    EXPECT_EQ(panel.GetUi().m_accountLogin->text(), "LoginPanel|CONNEXION");

    QPixmap flag(8, 8);
    flag.fill(Qt::blue);
    panel.UpdateLanguageIcon(flag);
    // Qt::ReturnByValue picks the overload that returns a QPixmap instead of a pointer. The size
    // shows that the flag arrived unscaled.
    EXPECT_EQ(panel.GetUi().m_chooseLanguage->GetIconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(8, 8));
}

TEST_F(LoginPanel, ShowingFocusesTheEmailFieldUnlessItIsLocked)
{
    C_TPanelHost host;
    host.MakePanels();
    host.Window()->show();
    C_TLoginPanel* login = host.Login();
    login->ShowEmailStep();
    // Hiding the panel and moving the focus to the join panel makes sure that the focus found
    // below comes from showing the panel again.
    login->SetVisible(false);
    host.Join()->GiveFocus();
    login->SetVisible(true);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(host.Window()->focusWidget(), login->GetUi().m_email);

    login->ShowPasswordStep();
    login->SetVisible(false);
    host.Join()->GiveFocus();
    login->SetVisible(true);
    // A disabled field cannot take the focus, so in the password step it rests on the panel widget
    // itself.
    EXPECT_EQ(host.Window()->focusWidget(), login) << "the locked e-mail field refuses it";
}

TEST_F(LoginPanel, TheEyeIconsComeFromTheTheme)
{
    C_TMain* main = C_TMain::Create();
    ASSERT_NE(main, nullptr);
    // The theme manager asserted next must be there before a theme can be installed and chosen.
    main->Init();
    ASSERT_NE(main->GetCustoManager(), nullptr);
    // One plain colour, so a single pixel is enough to recognise the icon later.
    QImage eye(32, 32, QImage::Format_RGB32);
    eye.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(eye.save(&buffer, "PNG"));
    // An empty result means that the theme was not written, and the case ends there.
    ASSERT_FALSE(TestSupport::WriteTestTheme(QStringLiteral("Eyes"), {{QStringLiteral("UI/eye.png"), png}}).isEmpty());
    // The theme must be in use before MakePanels below, since nothing in this case asks existing
    // panels to load their icons again.
    ASSERT_TRUE(TestSupport::UseInstalledTheme(QStringLiteral("Eyes")));
    C_TPanelHost host;
    host.MakePanels();
    for (QCheckBox* box : {host.Login()->GetUi().m_showPassword, host.Account()->GetUi().m_showPassword}) {
        EXPECT_FALSE(box->icon().isNull());
        EXPECT_EQ(box->iconSize(), QSize(32, 32));
        // Samples the centre of the 32 by 32 icon, away from edges that scaling could blend.
        EXPECT_EQ(QColor(box->icon().pixmap(QSize(32, 32)).toImage().pixel(16, 16)), QColor(Qt::magenta));
    }
}

// The existence check against the fake back end's built-in world.
class LoginPanelCheck : public ::testing::Test
{
protected:
    // The peer is started once for the whole suite and shared; SetUp resets it, so that no script
    // or recorded request passes from one case to the next.
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    LoginPanelCheck() { TestSupport::MarkHome(); }
    // The controller ends in the destructor body, while m_host is still alive; members are
    // destroyed afterwards, and the controller was given a pointer to that host.
    ~LoginPanelCheck() override { TestSupport::EndController(); }
    // This is done here and not in the constructor because ASSERT macros return from the function,
    // which a constructor does not allow. A fatal failure here skips the test body, but TearDown
    // still runs. The controller comes first, as the back-end client exists after its set-up, and
    // the panels are made last.
    void SetUp() override
    {
        m_main = C_TMain::Create();
        ASSERT_NE(m_main, nullptr);
        m_main->Init();
        m_main->AttachGUI(&m_host);
        ASSERT_NE(C_TNoluBE::Get(), nullptr);
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        m_host.MakePanels();
        // The account panel starts hidden, so finding it visible later proves that the login panel
        // handed over to it.
        m_host.Account()->hide();
        m_host.Join()->hide();
        m_host.Window()->show();
        m_login = m_host.Login();
    }
    // Runs before the fixture's destructor, so the deployment is restored while the controller
    // still exists.
    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    // Types the address into the e-mail step and presses Return there.
    void EnterAddress(const QString& address)
    {
        // The e-mail step comes first because it unlocks the field; a locked one would take
        // neither focus nor key. The key press is handled at once and the check waits in an event
        // loop of its own, so the outcome can be read as soon as this helper returns.
        m_login->ShowEmailStep();
        m_login->GetUi().m_email->setText(address);
        m_login->GetUi().m_email->setFocus();
        QTest::keyClick(m_login->GetUi().m_email, Qt::Key_Return);
    }
    // The existence requests the peer has recorded, used both to count them and to look at what
    // was sent.
    QList<QJsonObject> Checks() { return m_peer.Requests(QStringLiteral("users/exists")); }

    C_TMain* m_main = nullptr;
    C_TPanelHost m_host;
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
    C_TLoginPanel* m_login = nullptr;
};

TEST_F(LoginPanelCheck, ReturnBeforeAnyStepOnlyMovesTheFocus)
{
    ASSERT_FALSE(m_login->IsEmailStep());
    m_login->GetUi().m_email->setText(QStringLiteral("ann@example.test"));
    m_login->GetUi().m_email->setFocus();
    QTest::keyClick(m_login->GetUi().m_email, Qt::Key_Return);
    // Outside the e-mail step, Return just moves on to the password field, sends nothing and
    // leaves the address editable.
    EXPECT_EQ(m_host.Window()->focusWidget(), m_login->GetUi().m_mdp);
    EXPECT_TRUE(Checks().isEmpty());
    EXPECT_TRUE(m_login->GetUi().m_email->isEnabled());
}

TEST_F(LoginPanelCheck, AKnownAddressIsLookedUpTrimmedAndOpensThePasswordStep)
{
    // Two blanks before the address and one after it, to tell the trimmed request from the text
    // kept on screen.
    EnterAddress(QStringLiteral("  ann@example.test "));
    const QList<QJsonObject> checks = Checks();
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks.first().value("json").toObject().value("email").toString(), "ann@example.test");
    const Ui_LoginPanel& ui = m_login->GetUi();
    EXPECT_FALSE(m_login->IsEmailStep());
    EXPECT_FALSE(ui.m_email->isEnabled());
    EXPECT_TRUE(ui.m_mdp->isVisible());
    EXPECT_EQ(m_host.Window()->focusWidget(), ui.m_mdp) << "the user types the password next";
    EXPECT_TRUE(ui.labelChangeAccount->isVisible());
    // The link keeps the address as typed: its two leading blanks follow the one in the sentence,
    // hence three before "ann", and the trailing blank stands before the closing tag.
    EXPECT_TRUE(ui.labelChangeAccount->text().contains(QLatin1String("Je ne suis pas   ann@example.test </a>")));
    EXPECT_TRUE(ui.frameAutoConnect->isVisible());
    EXPECT_TRUE(m_login->isVisible());
    EXPECT_FALSE(m_host.Account()->isVisible());

    // Return at the password step asks nothing more of the back end.
    QTest::keyClick(ui.m_email, Qt::Key_Return);
    EXPECT_EQ(Checks().size(), 1);
}

TEST_F(LoginPanelCheck, ASecondReturnWhileTheCheckWaitsIsIgnored)
{
    // Makes the peer hold its answer back, so the check stays open until Release is called.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("users/exists"), C_TBackendPeer::Steps({{{"stall", true}}})));
    // Both flags start false and are set inside the callback, so the case also fails if the
    // callback never runs.
    bool checkingSeen = false;
    bool stalledSeen = false;
    // Runs inside the check's wait, which keeps the event loop going.
    QTimer::singleShot(0, [&] {
        // Waits until the peer holds the request, so that the second Return surely falls into the
        // open check.
        stalledSeen = C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 1; });
        checkingSeen = m_login->IsCheckingEmail();
        QTest::keyClick(m_login->GetUi().m_email, Qt::Key_Return);
        m_login->EmailEntered();  // the window's login button takes this road too
        // Lets the answer go; until then the outer check is still waiting for it.
        m_peer.Release();
    });
    EnterAddress(QStringLiteral("ann@example.test"));
    EXPECT_TRUE(stalledSeen);
    EXPECT_TRUE(checkingSeen);
    EXPECT_FALSE(m_login->IsCheckingEmail());
    // Three triggers, namely the first Return, the second one and the direct call, led to a single
    // request.
    EXPECT_EQ(Checks().size(), 1);
    EXPECT_FALSE(m_login->IsEmailStep()) << "the released answer still opens the password step";
}

TEST_F(LoginPanelCheck, EveryOtherAnswerLeadsToTheAccountPanelWithTheAddressAsTyped)
{
    struct S_TCase
    {
        const char* name;
        QString address;
        QJsonArray script;  // users/exists steps; empty: the world's answer
        bool offline;       // no full network access: nothing is sent
        // The nickname expected in the account panel, made from the part before the @.
        QString nickname;
        int requests;  // -1: at least one
    };
    const S_TCase cases[] = {
        {"unknown address (404)", QStringLiteral("nobody.here@example.test  "), {}, false, QStringLiteral("Nobody Here"), 1},
        {"server error (500)", QStringLiteral("ann@example.test"),
         C_TBackendPeer::Steps({{{"status", 500}, {"json", QJsonObject()}}}), false, QStringLiteral("Ann"), 1},
        {"dropped connection", QStringLiteral("ann@example.test"),
         C_TBackendPeer::Steps({{{"drop", true}, {"repeat", 10}}}), false, QStringLiteral("Ann"), -1},
        {"no network access", QStringLiteral("x.y@z.io"), {}, true, QStringLiteral("X Y"), 0},
        {"an answer without JSON (666)", QStringLiteral("x.y@z.io"),
         C_TBackendPeer::Steps({{{"status", 200}, {"text", "not json"}}}), false, QStringLiteral("X Y"), 1},
        {"not an address at all", QStringLiteral("nox"), {}, false, QString(), 1},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so each has to drop the scripts and recorded requests of the
        // row before; otherwise the counts below would add up.
        ASSERT_TRUE(m_peer.Reset());
        // A dropped answer makes the client re-check its access; nothing restores it without
        // the running check, so each case starts with full access again.
        if (C_TNetworkManager* network = m_main->GetNetworkManager()) network->ResetOK();
        C_TCreateAccountPanel* account = m_host.Account();
        // Emptied so that a nickname left by the previous row cannot pass for the one expected
        // now.
        account->GetUi().m_pseudo->clear();
        account->hide();
        // The previous row ended with the login panel hidden, and the hand-over can be seen only
        // if it starts visible.
        m_login->show();
        if (!c.script.isEmpty()) { ASSERT_TRUE(m_peer.Script(QStringLiteral("users/exists"), c.script)); }
        // The forced offline state outlasts the row that sets it, so every other row releases it
        // before entering its address.
        if (c.offline) TestSupport::Seams().SetFullAccess(false);
        else TestSupport::Seams().ReleaseFullAccess();

        EnterAddress(c.address);
        if (c.requests >= 0)
            EXPECT_EQ(Checks().size(), c.requests);
        else
            EXPECT_GE(Checks().size(), 1) << "the HTTP layer may try again after a drop";
        EXPECT_FALSE(m_login->isVisible());
        EXPECT_TRUE(account->isVisible());
        // Compared with its blanks: the first row's two trailing ones must arrive here, although
        // the lookup itself uses the trimmed address.
        EXPECT_EQ(account->GetUi().m_email->text(), c.address);
        EXPECT_EQ(account->GetUi().m_pseudo->text(), c.nickname);
        // Address and nickname are filled in where possible, so the cursor waits in the account
        // panel's password field.
        EXPECT_EQ(m_host.Window()->focusWidget(), account->GetUi().m_mdp);
        // The hidden login panel stays in the e-mail step with no check open, ready for another
        // address when it is shown again.
        EXPECT_TRUE(m_login->IsEmailStep());
        EXPECT_FALSE(m_login->IsCheckingEmail());
    }
}
