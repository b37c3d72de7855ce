// The account-creation panel and its form "CreateAccountPanel": the object tree with its
// texts, contexts and properties; the nickname proposal; the captions that follow the
// parent's height; the focus rule and the way back to the login panel.
#include "c_tcreateaccountpanel.h"
#include "c_tpanelhost.h"
#include "c_ttaggingtranslator.h"
#include "tformcheck.h"
#include "ui_createaccountpanel.h"

#include <QApplication>
#include <QPalette>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// The %1 in the style stays unfilled here: the form's own text carries it literally, so the form
// test compares against it as it stands, while the panel test adds .arg(colour) to match the link
// once the panel has coloured it.
QString AccountLink(const QString& text)
{
    return QStringLiteral("<html><head/><body><p><a href=\"#\" style=\"color:%1\">") + text +
           QStringLiteral("</a></p></body></html>");
}
}  // namespace

// Runs setupUi on a plain QWidget instead of the panel class, so these values are the form's own.
// The panel's constructor changes some of them afterwards; it hides the optional fields, for
// example.
TEST(CreateAccountPanelForm, ObjectTreeAndProperties)
{
    QWidget panel;
    Ui_CreateAccountPanel ui;
    ui.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), "CreateAccountPanel");
    // 855 is also the height the panel must return to in a tall window, in the fitting test
    // further down, so both tests change together when the form grows.
    EXPECT_EQ(panel.size(), QSize(402, 855));
    EXPECT_EQ(panel.windowTitle(), "CreateAccountPanel");
    EXPECT_TRUE(panel.styleSheet().isEmpty());

    // One expected object of the form. The pointer is a QObject because the table mixes widgets
    // and layouts, which share no closer base that has a name and a meta-object.
    struct S_TNode
    {
        QObject* object;
        const char* name;
        const char* className;
        // The rectangle is read as column, row, column span, row span: {1, 27, 2, 1} is column 1,
        // row 27, two columns wide.
        QRect cell;  // in gridLayout; empty: not a cell of it
    };
    const S_TNode nodes[] = {
        {ui.horizontalLayout_5, "horizontalLayout_5", "QHBoxLayout", {}},
        {ui.frameCreateAccount, "frameCreateAccount", "QFrame", {}},
        {ui.horizontalLayout_4, "horizontalLayout_4", "QHBoxLayout", {}},
        {ui.frame_top, "frame_top", "QFrame", {}},
        {ui.gridLayout, "gridLayout", "QGridLayout", {}},
        {ui.frameLangue, "frameLangue", "QFrame", {2, 0, 1, 1}},
        {ui.horizontalLayout_6, "horizontalLayout_6", "QHBoxLayout", {}},
        {ui.toEnglish, "toEnglish", "QToolButton", {}},
        {ui.labelLoginTitle, "labelLoginTitle", "QLabel", {1, 2, 1, 1}},
        {ui.labelLoginSubtitle, "labelLoginSubtitle", "QLabel", {1, 3, 1, 1}},
        {ui.labelCreateMail, "labelCreateMail", "QLabel", {1, 5, 1, 1}},
        {ui.m_email, "m_email", "QLineEdit", {1, 6, 1, 1}},
        {ui.labelCreatePseudo, "labelCreatePseudo", "QLabel", {1, 7, 1, 1}},
        {ui.m_pseudo, "m_pseudo", "QLineEdit", {1, 9, 1, 1}},
        {ui.m_firstname, "m_firstname", "QLineEdit", {1, 11, 1, 1}},
        {ui.m_lastname, "m_lastname", "QLineEdit", {1, 12, 1, 1}},
        {ui.m_company, "m_company", "QLineEdit", {1, 13, 1, 1}},
        {ui.m_phone, "m_phone", "QLineEdit", {1, 15, 1, 1}},
        {ui.labelCreateMdp, "labelCreateMdp", "QLabel", {1, 16, 1, 1}},
        {ui.m_mdp, "m_mdp", "QLineEdit", {1, 17, 1, 1}},
        {ui.labelCreateCMdp, "labelCreateCMdp", "QLabel", {1, 18, 1, 1}},
        {ui.m_confirm, "m_confirm", "QLineEdit", {1, 19, 1, 1}},
        {ui.m_showPassword, "m_showPassword", "QCheckBox", {1, 20, 1, 1}},
        {ui.horizontalLayout, "horizontalLayout", "QHBoxLayout", {1, 21, 1, 1}},
        {ui.m_acceptTOS, "m_acceptTOS", "QCheckBox", {}},
        {ui.label_cgu, "label_cgu", "QLabel", {}},
        {ui.horizontalLayout_2, "horizontalLayout_2", "QHBoxLayout", {1, 22, 1, 1}},
        {ui.m_sendCrashDump, "m_sendCrashDump", "QCheckBox", {}},
        {ui.label_send_crash, "label_send_crash", "QLabel", {}},
        {ui.m_errorCreate, "m_errorCreate", "QLabel", {1, 23, 1, 1}},
        {ui.horizontalLayout_3, "horizontalLayout_3", "QHBoxLayout", {1, 25, 1, 1}},
        {ui.m_accountOK, "m_accountOK", "QPushButton", {}},
        {ui.labelBackLogin, "labelBackLogin", "QLabel", {1, 27, 2, 1}},
        {ui.labelProxy, "labelProxy", "QLabel", {1, 28, 2, 1}},
    };
    // The null check is an ASSERT because the lines after it dereference the pointer. Class names
    // are compared exactly, so a subclass with its own meta-object fails, and findChild shows that
    // the name leads to this same object inside the panel's tree.
    for (const S_TNode& n : nodes) {
        SCOPED_TRACE(n.name);
        ASSERT_NE(n.object, nullptr);
        EXPECT_EQ(n.object->objectName(), QLatin1String(n.name));
        EXPECT_STREQ(n.object->metaObject()->className(), n.className);
        EXPECT_EQ(panel.findChild<QObject*>(QLatin1String(n.name)), n.object);
        // A default QRect is null, so rows written with {} skip the cell check; asking the grid
        // for the cell of something that is not directly in it would have no answer to compare.
        if (!n.cell.isNull()) { EXPECT_EQ(TestSupport::GridCell(ui.gridLayout, n.object), n.cell); }
    }
    // Rows 8, 10 and 14 stay empty: the optional fields have no caption.
    for (int row : {8, 10, 14})
        for (int column = 0; column < ui.gridLayout->columnCount(); ++column)
            EXPECT_EQ(ui.gridLayout->itemAtPosition(row, column), nullptr) << row;

    EXPECT_EQ(ui.frame_top->minimumWidth(), 262);
    EXPECT_EQ(ui.frame_top->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(ui.gridLayout->verticalSpacing(), 16);
    EXPECT_EQ(TestSupport::LayoutMargins(ui.gridLayout), QMargins(10, 0, 10, 12));
    EXPECT_EQ(TestSupport::LayoutMargins(ui.horizontalLayout_6), QMargins(0, 5, 0, 0));
    EXPECT_EQ(ui.horizontalLayout->spacing(), 0);
    EXPECT_EQ(ui.horizontalLayout_2->spacing(), 0);
    // property() gives an invalid QVariant for a name that was not set, and toBool() turns that
    // into false, so a missing or misspelt property fails here just like a false one.
    for (QLineEdit* edit : {ui.m_email, ui.m_pseudo, ui.m_firstname, ui.m_lastname, ui.m_company, ui.m_phone, ui.m_mdp,
                            ui.m_confirm})
        EXPECT_TRUE(edit->property("BigEdit").toBool()) << edit->objectName().toStdString();
    EXPECT_TRUE(ui.m_errorCreate->property("Error").toBool());
    EXPECT_TRUE(ui.m_errorCreate->hasScaledContents());
    EXPECT_TRUE(ui.m_errorCreate->wordWrap());
    // 0x84 is Qt's AlignVCenter (0x80) plus AlignHCenter (0x04).
    EXPECT_EQ(int(ui.m_errorCreate->alignment()), 0x84);
    EXPECT_EQ(ui.m_errorCreate->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // An unset property would read as 0, so the value 1 also proves that the property exists.
    EXPECT_EQ(ui.toEnglish->property("language").toInt(), 1);
    EXPECT_EQ(ui.toEnglish->iconSize(), QSize(32, 32));
    EXPECT_FALSE(ui.m_accountOK->isEnabled()) << "until the terms box is ticked";
    EXPECT_EQ(ui.m_accountOK->focusPolicy(), Qt::WheelFocus);
    EXPECT_EQ(ui.m_accountOK->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ui.m_showPassword->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(ui.m_acceptTOS->text().isEmpty());
    EXPECT_TRUE(ui.m_sendCrashDump->text().isEmpty());
    EXPECT_EQ(ui.label_cgu->textFormat(), Qt::RichText);
    EXPECT_TRUE(ui.label_cgu->wordWrap());
    // Sums of Qt's alignment flags: left 0x01, right 0x02, horizontal centre 0x04, top 0x20,
    // bottom 0x40, vertical centre 0x80. So 0x41 is bottom left, 0x24 top centre and 0x82 right,
    // centred vertically. The whole value is compared, so an extra or a lost flag fails.
    const std::pair<QLabel*, int> alignments[] = {
        {ui.labelLoginTitle, 0x44}, {ui.labelLoginSubtitle, 0x24}, {ui.labelCreateMail, 0x41},
        {ui.labelCreatePseudo, 0x41}, {ui.labelCreateMdp, 0x41}, {ui.labelCreateCMdp, 0x41},
        {ui.label_cgu, 0x81}, {ui.label_send_crash, 0x81}, {ui.labelBackLogin, 0x82}, {ui.labelProxy, 0x82},
    };
    for (const auto& [label, alignment] : alignments)
        EXPECT_EQ(int(label->alignment()), alignment) << label->objectName().toStdString();
}

TEST(CreateAccountPanelForm, TextsAreTranslatedInTheFormsContext)
{
    QWidget panel;
    Ui_CreateAccountPanel ui;
    ui.setupUi(&panel);
    // Each text is paired with a lambda instead of a copy of its value, because the same table is
    // read again after every retranslation and has to see the label's current text.
    const std::pair<std::function<QString()>, QString> texts[] = {
        {[&] { return ui.labelLoginTitle->text(); }, QStringLiteral("Bienvenue sur$PRODUCT")},
        {[&] { return ui.labelLoginSubtitle->text(); }, QStringLiteral("Créer un compte pour accéder aux fonctionalités")},
        {[&] { return ui.labelCreateMail->text(); }, QStringLiteral("Adresse mail")},
        {[&] { return ui.labelCreatePseudo->text(); }, QStringLiteral("Pseudo")},
        {[&] { return ui.labelCreateMdp->text(); }, QStringLiteral("Mot de passe")},
        {[&] { return ui.labelCreateCMdp->text(); }, QStringLiteral("Confirmation du mot de passe")},
        {[&] { return ui.m_showPassword->text(); }, QStringLiteral("Afficher les mots de passe")},
        {[&] { return ui.label_cgu->text(); }, QStringLiteral("J'ai lu et j'accepte les CGU")},
        {[&] { return ui.label_send_crash->text(); }, QStringLiteral("QVR_Enable_SendCrash")},
        {[&] { return ui.m_accountOK->text(); }, QStringLiteral("CREER")},
        {[&] { return ui.labelBackLogin->text(); }, AccountLink(QStringLiteral("J'ai déja un compte"))},
        {[&] { return ui.labelProxy->text(); }, AccountLink(QStringLiteral("Configurer un proxy"))},
    };
    // Two passes with no tagging translator yet show that retranslating starts from the source
    // text: code that built on the label's current text would differ in the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        ui.retranslateUi(&panel);
        for (const auto& [read, source] : texts) EXPECT_EQ(read(), source) << "pass " << pass;
    }
    // Has to come after the untagged passes: from here on a translated text comes back as
    // "context|source", for example "CreateAccountPanel|CREER", which proves both that the text is
    // looked up and in which context.
    C_TTaggingTranslator tagging;
    ui.retranslateUi(&panel);
    for (const auto& [read, source] : texts) EXPECT_EQ(read(), QStringLiteral("CreateAccountPanel|") + source);
    // The error label and the window title stay without the tag, so the form does not send them
    // through translation.
    EXPECT_TRUE(ui.m_errorCreate->text().isEmpty());
    EXPECT_EQ(panel.windowTitle(), "CreateAccountPanel");
}

// Checks what the panel's constructor adds to the bare form, then that Retranslate() redoes the
// panel's own texts, such as placeholders and the coloured link, along with the form's.
TEST(CreateAccountPanel, ConstructionState)
{
    QWidget window;
    C_TCreateAccountPanel panel(&window, nullptr);
    Ui_CreateAccountPanel& ui = panel.GetUi();
    // isHidden() is asked because the window is never shown here, so isVisible() would be false
    // for all widgets and prove nothing. The list type is spelled out since the elements have
    // different widget classes and could not be deduced.
    for (QWidget* hidden : std::initializer_list<QWidget*>{ui.m_firstname, ui.m_lastname, ui.m_company, ui.m_phone,
                                                           ui.label_send_crash, ui.m_sendCrashDump, ui.m_errorCreate})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    // The focus test relies on this: with the e-mail field disabled, GiveFocus() lands on the
    // password field.
    EXPECT_FALSE(ui.m_email->isEnabled());
    EXPECT_EQ(ui.m_mdp->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.m_confirm->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.m_showPassword->iconSize(), QSize(32, 32));
    // The attribute is a stored flag, so it can be checked on any platform although it concerns
    // the focus ring of macOS.
    for (QLineEdit* edit : {ui.m_email, ui.m_pseudo, ui.m_firstname, ui.m_lastname, ui.m_company, ui.m_phone, ui.m_mdp,
                            ui.m_confirm})
        EXPECT_FALSE(edit->testAttribute(Qt::WA_MacShowFocusRect));
    const std::pair<QLineEdit*, const char*> placeholders[] = {
        {ui.m_email, "Email (obligatoire)"},
        {ui.m_pseudo, "Pseudo (obligatoire)"},
        {ui.m_mdp, "Mot de passe (obligatoire, 6 caractères minimum)"},
        {ui.m_confirm, "Confirmation mot de passe (obligatoire)"},
        {ui.m_firstname, "Prénom"},
        {ui.m_lastname, "Nom"},
        {ui.m_company, "Société"},
        {ui.m_phone, "Téléphone"},
    };
    for (const auto& [edit, text] : placeholders) EXPECT_EQ(edit->placeholderText(), QString::fromUtf8(text));
    // Taken from the application palette, as a fixed colour would tie the test to one theme.
    // name() gives the #rrggbb form that fits into the style.
    const QString colour = QApplication::palette().color(QPalette::Link).name();
    EXPECT_EQ(ui.labelBackLogin->text(), AccountLink(QStringLiteral("J'ai déja un compte")).arg(colour));
    // The order includes the fields that are hidden and the e-mail field that is disabled, so
    // their places hold for when they are shown or enabled.
    const QList<QWidget*> order = {ui.m_email, ui.m_pseudo,   ui.m_firstname, ui.m_lastname,
                                   ui.m_company, ui.m_phone,  ui.m_mdp,       ui.m_confirm,
                                   ui.m_acceptTOS, ui.m_sendCrashDump, ui.m_accountOK};
    // Compares neighbours, hence the stop one short of the end: 11 widgets give 10 pairs, and what
    // follows the last button is left open.
    for (int i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(TestSupport::NextTabStop(order[i]), order[i + 1]) << order[i]->objectName().toStdString();

    C_TTaggingTranslator tagging;
    panel.Retranslate();
    EXPECT_EQ(ui.m_pseudo->placeholderText(), "CreateAccountPanel|Pseudo (obligatoire)");
    // A retranslated link text comes back with its %1, so the panel has to fill in the colour
    // again; without that step the raw marker would show up here.
    EXPECT_EQ(ui.labelBackLogin->text(),
              QStringLiteral("CreateAccountPanel|") + AccountLink(QStringLiteral("J'ai déja un compte")).arg(colour));
    EXPECT_EQ(ui.m_accountOK->text(), "CreateAccountPanel|CREER");
}

TEST(CreateAccountPanel, NicknameProposals)
{
    // The part before the first "@" is split at its dots and each word gets a capital first
    // letter, the rest lower case. "First-second Third-fourth-fifth" has 31 characters, too many,
    // so the second word shrinks to its initial: "First-second T". "Abcdefghijklmnopq R" has 19
    // even so, which leaves the initials "AR". Empty parts in front or between dots vanish, but a
    // trailing dot leaves a trailing space. Without an "@" there is no proposal.
    const std::pair<const char*, const char*> cases[] = {
        {"first.last@x.io", "First Last"},
        {"FIRST-SECOND.THIRD-FOURTH-FIFTH@x.io", "First-second T"},
        {"a..b@x.io", "A B"},
        {"first.@x.io", "First "},
        {"abcdefghijklmnopq.r@x.io", "AR"},
        {"abcdefghijklmnop@x.io", "Abcdefghijklmnop"},  // 16: still fits
        {".lead@x.io", "Lead"},
        {"éric.dupont@x.fr", "Éric Dupont"},
        {"a@b@x.io", "A"},  // the first "@" ends the local part
        {"@x.io", ""},
        {"nox", ""},
        {"", ""},
    };
    QWidget window;
    C_TCreateAccountPanel panel(&window, nullptr);
    for (const auto& [email, nickname] : cases) {
        SCOPED_TRACE(email);
        // Needed between cases: a nickname already in the field is kept, so without clearing it
        // the first proposal would stand for all later addresses.
        panel.GetUi().m_pseudo->clear();
        panel.GetUi().m_email->setText(QString::fromUtf8(email));
        panel.onEmailEntered();
        EXPECT_EQ(panel.GetUi().m_pseudo->text(), QString::fromUtf8(nickname));
        // The static function must agree with what the handler put into the field, so either can
        // be used for a proposal.
        EXPECT_EQ(C_TCreateAccountPanel::ProposeNickname(QString::fromUtf8(email)), QString::fromUtf8(nickname));
        EXPECT_LE(panel.GetUi().m_pseudo->text().size(), C_TCreateAccountPanel::kNicknameMaxLength);
    }
}

TEST(CreateAccountPanel, ANicknameAlreadyThereIsKept)
{
    // The host supplies both panels, since the link back needs a login panel to go to.
    // MakePanels() comes before Account() is asked for.
    C_TPanelHost host;
    host.MakePanels();
    C_TCreateAccountPanel* account = host.Account();
    account->GetUi().m_email->setText(QStringLiteral("first.last@x.io"));
    account->onEmailEntered();
    // Confirms that the proposal really works here; otherwise "Mine" at the end could be explained
    // by a handler that does nothing.
    ASSERT_EQ(account->GetUi().m_pseudo->text(), "First Last");
    account->GetUi().m_pseudo->setText(QStringLiteral("Mine"));
    // Back to the login panel and here again with another address.
    emit account->GetUi().labelBackLogin->linkActivated(QStringLiteral("#"));
    // This address would propose "Other One" if the field were empty, so the final check covers
    // two things: the way back did not clear the nickname, and the handler did not overwrite it.
    account->GetUi().m_email->setText(QStringLiteral("other.one@x.io"));
    account->onEmailEntered();
    EXPECT_EQ(account->GetUi().m_pseudo->text(), "Mine");
}

TEST(CreateAccountPanel, CaptionsFollowTheParentsHeight)
{
    QWidget window;
    window.resize(1024, 900);
    C_TCreateAccountPanel panel(&window, nullptr);
    // A child counts as visible only while its ancestors are. Showing the window after the panel
    // was made brings the panel up with it, which gives isVisible() on the captions a meaning.
    window.show();
    panel.SetDock(C_TWidgetLua::DK_Center);
    const Ui_CreateAccountPanel& ui = panel.GetUi();
    const QList<QLabel*> captions = {ui.labelCreateMail, ui.labelCreatePseudo, ui.labelCreateMdp, ui.labelCreateCMdp};
    struct S_TCase
    {
        int height;
        bool shown;
    };
    // 801 and 800 sit on either side of the limit: captions need a height above 800. The order
    // alternates between shown and hidden, so each call has to change the state the previous one
    // left.
    for (const S_TCase c : {S_TCase{801, true}, S_TCase{800, false}, S_TCase{1200, true}, S_TCase{300, false}}) {
        SCOPED_TRACE(c.height);
        // The window itself stays 900 high, so the outcome depends on the height passed in and not
        // on the parent's real size.
        panel.Reposition(1024, c.height);
        for (QLabel* caption : captions) EXPECT_EQ(caption->isVisible(), c.shown) << caption->objectName().toStdString();
        // The base placement still runs.
        EXPECT_EQ(panel.pos(), QPoint(512 - panel.width() / 2 + 1, c.height / 2 - panel.height() / 2 + 1));
    }
}

TEST(CreateAccountPanel, ItFitsTheWindowItIsCentredInWithoutItsCaptions)
{
    // The form is 855 px high with its captions; a window of 640 takes it without them.
    QWidget window;
    window.resize(1024, 640);
    C_TCreateAccountPanel panel(&window, nullptr);
    panel.SetDock(C_TWidgetLua::DK_Center);
    window.show();
    panel.show();
    // The parent is a plain QWidget that does not report its size to the panel, so the test passes
    // the size by hand after each resize.
    panel.Reposition(window.width(), window.height());
    EXPECT_LE(panel.height(), window.height());
    // geometry() is in the parent's coordinates, as is window.rect(), so the two compare directly;
    // the height check alone would miss a panel placed partly outside.
    EXPECT_TRUE(window.rect().contains(panel.geometry())) << panel.geometry().y() << " " << panel.height();
    // A tall window gives the captions and the form's full height back.
    window.resize(1024, 1000);
    panel.Reposition(window.width(), window.height());
    // Hiding the captions must not shrink the panel for good. At 1000 the full form starts at y =
    // 500 - 427 + 1 = 74 and ends at 929, inside the window.
    EXPECT_EQ(panel.height(), 855);
    EXPECT_TRUE(window.rect().contains(panel.geometry()));
}

TEST(CreateAccountPanel, FocusAndPasswordEcho)
{
    QWidget window;
    C_TCreateAccountPanel panel(&window, nullptr);
    window.show();
    panel.GiveFocus();
    // focusWidget() of the window names the child that holds its focus even when the window is not
    // the active one, so the check does not depend on the desktop activating it.
    EXPECT_EQ(window.focusWidget(), panel.GetUi().m_mdp) << "the e-mail field is disabled";
    panel.GetUi().m_showPassword->setFocus();
    // A key press takes the route of a real user and toggles the box together with its signals.
    // One press must switch both password fields, and the second press below must switch both
    // back.
    QTest::keyClick(panel.GetUi().m_showPassword, Qt::Key_Space);
    EXPECT_EQ(panel.GetUi().m_mdp->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(panel.GetUi().m_confirm->echoMode(), QLineEdit::Normal);
    QTest::keyClick(panel.GetUi().m_showPassword, Qt::Key_Space);
    EXPECT_EQ(panel.GetUi().m_mdp->echoMode(), QLineEdit::Password);
    EXPECT_EQ(panel.GetUi().m_confirm->echoMode(), QLineEdit::Password);
}

TEST(CreateAccountPanel, TheWayBackShowsTheLoginPanelAtItsEmailStep)
{
    C_TPanelHost host;
    host.MakePanels();
    host.Window()->show();
    C_TLoginPanel* login = host.Login();
    C_TCreateAccountPanel* account = host.Account();
    // Moves the login panel away from its starting state first, with an address, the password step
    // and hidden, so that the checks after the link show a real reset.
    login->GetUi().m_email->setText(QStringLiteral("ann@example.test"));
    login->ShowPasswordStep();
    login->SetVisible(false);
    account->GetUi().m_email->setText(QStringLiteral("ann@example.test"));
    account->GetUi().m_pseudo->setText(QStringLiteral("Ann"));
    account->GetUi().m_mdp->setText(QStringLiteral("secret"));

    // Emits the signal a click on the link would give, with the "#" that the link has as its href;
    // no mouse position inside the rich text is needed.
    emit account->GetUi().labelBackLogin->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(login->IsEmailStep());
    EXPECT_TRUE(login->GetUi().m_email->text().isEmpty());
    EXPECT_TRUE(login->GetUi().m_email->isEnabled());
    EXPECT_FALSE(account->isVisible());
    // This panel's fields keep what they hold.
    EXPECT_EQ(account->GetUi().m_pseudo->text(), "Ann");
    EXPECT_EQ(account->GetUi().m_mdp->text(), "secret");
}
