/*
 * Runs the two-step sign-in form: an e-mail step, then a password step on the same panel. Return
 * in the e-mail field leads to EmailEntered, which asks the back end about the address and either
 * opens the password step or hands the address to the account panel. m_emailStep decides what
 * Return does, and m_checkingEmail blocks a second check while the first one waits. RefreshTexts
 * rebuilds the labels that depend on the palette or the typed address, so it runs again after a
 * language change and on entering the password step.
 */
#include "c_tloginpanel.h"

#include "c_tcreateaccountpanel.h"
#include "c_tcustoresmgr.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "i_tadmingui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPalette>
#include <QPointer>

namespace {
const char* const kLoginContext = "LoginPanel";

QString LoginThemePath(const QString& name)
{
    C_TMain* main = C_TMain::Get();
    C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr;
    // Without a controller or resource manager the path is empty, and the eye box simply has no
    // picture.
    return custo ? custo->GetPath(name) : QString();
}
}  // namespace

C_TLoginPanel::C_TLoginPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    m_ui.setupUi(this);
    m_ui.label_stayOffline->hide();
    QComboBox* languages = m_ui.m_chooseLanguage->GetWidget();
    languages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    languages->clearEditText();
    // Drops whatever entries the form put in the language box, which also starts hidden.
    languages->clear();
    m_ui.m_chooseLanguage->hide();
    m_ui.m_errorLogin->hide();
    m_ui.frameNotAMember->hide();

    m_ui.m_email->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_ui.m_mdp->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_ui.m_mdp->setEchoMode(QLineEdit::Password);

    m_ui.labelChangeAccount->hide();
    m_ui.m_showPassword->setIconSize(QSize(32, 32));
    m_ui.m_showPassword->setIcon(QIcon(LoginThemePath(QStringLiteral("eye.png"))));

    connect(m_ui.m_email, &QLineEdit::returnPressed, this, &C_TLoginPanel::EmailEntered);
    connect(m_ui.m_showPassword, &QCheckBox::stateChanged, this, &C_TLoginPanel::ShowPwd);
    connect(m_ui.labelChangeAccount, &QLabel::linkActivated, this, &C_TLoginPanel::changeAccountClick);

    RefreshTexts();

    // Each call links one pair, so each must start where the last one ended: e-mail, password,
    // remember box, login button, languages.
    setTabOrder(m_ui.m_email, m_ui.m_mdp);
    setTabOrder(m_ui.m_mdp, m_ui.m_rememberMe);
    setTabOrder(m_ui.m_rememberMe, m_ui.m_accountLogin);
    setTabOrder(m_ui.m_accountLogin, languages);

    // Until ShowEmailStep is called, Return in the e-mail field just moves to the password.
    m_emailStep = false;
}

C_TLoginPanel::~C_TLoginPanel() = default;

// Read from the palette at each call, so a changed palette shows at the next RefreshTexts. name()
// gives the #rrggbb form that the style attribute needs, for example #0000ff for pure blue.
QString C_TLoginPanel::LinkColour() { return QApplication::palette().color(QPalette::Link).name(); }

void C_TLoginPanel::RefreshTexts()
{
    const QString colour = LinkColour();
    m_ui.label_mdp_forgot->setText(
        QCoreApplication::translate(kLoginContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Mot de "
                                                   "passe oublié ?</a></p></body></html>")
            .arg(colour));
    m_ui.label_stayOffline->setText(
        QCoreApplication::translate(kLoginContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Rester "
                                                   "hors ligne.</a></p></body></html>")
            .arg(colour));
    m_ui.labelCreateAccount->setText(
        QCoreApplication::translate(kLoginContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Créer un "
                                                   "compte</a></p></body></html>")
            .arg(colour));
    m_ui.m_email->setPlaceholderText(QCoreApplication::translate(kLoginContext, "Email"));
    m_ui.m_mdp->setPlaceholderText(QCoreApplication::translate(kLoginContext, "Mot de passe"));
    // Rebuilt from the template each time, so it names the address of the moment. The typed
    // address goes into rich text: escaped, so it shows as typed and adds no markup.
    m_ui.labelProxy->setText(
        QCoreApplication::translate(kLoginContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Configurer un "
                                              "proxy</a></p></body></html>")
            .arg(colour));
    m_ui.labelChangeAccount->setText(
        QCoreApplication::translate(kLoginContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Je ne "
                                                   "suis pas %2</a></p></body></html>")
            .arg(colour, m_ui.m_email->text().toHtmlEscaped()));
}

void C_TLoginPanel::Retranslate()
{
    m_ui.retranslateUi(this);
    // Must follow retranslateUi, which can put the form's own texts back over the links and
    // placeholders.
    RefreshTexts();
}

void C_TLoginPanel::UpdateLanguageIcon(const QPixmap& icon) { m_ui.m_chooseLanguage->GetIconLabel()->setPixmap(icon); }

void C_TLoginPanel::ShowEmailStep()
{
    m_ui.m_email->setEnabled(true);
    m_ui.labelLoginMdp->hide();
    m_ui.m_mdp->hide();
    m_ui.m_showPassword->hide();
    m_ui.labelChangeAccount->hide();
    m_ui.frameAutoConnect->hide();
    m_emailStep = true;
}

void C_TLoginPanel::ShowPasswordStep()
{
    // Locked so that the address the back end confirmed stays the one used with the password;
    // changeAccountClick unlocks it.
    m_ui.m_email->setEnabled(false);
    m_ui.labelLoginMdp->show();
    m_ui.m_mdp->show();
    m_ui.m_showPassword->show();
    m_ui.labelChangeAccount->show();
    m_ui.frameAutoConnect->show();
    // Puts the address just confirmed into the change-account link, now visible.
    RefreshTexts();
    m_emailStep = false;
}

void C_TLoginPanel::SetVisible(bool visible)
{
    C_TWidgetLua::SetVisible(visible);
    if (!visible) return;
    setFocus();
    m_ui.m_email->setFocus();  // refused while the field is disabled: the panel keeps it
}

void C_TLoginPanel::EmailEntered()
{
    if (!m_emailStep) {
        m_ui.m_mdp->setFocus();
        return;
    }
    if (m_checkingEmail) return;

    QString nickname;
    QString id;
    int result = -1;  // no back-end client: as unreachable
    // The back-end call runs the event loop, during which this panel can be deleted. The guarded
    // pointer is checked before any member is touched again.
    QPointer<C_TLoginPanel> self(this);
    m_checkingEmail = true;
    if (C_TNoluBE* backEnd = C_TNoluBE::Get())
        result = backEnd->UserExists(m_ui.m_email->text().trimmed(), nickname, id);
    if (!self) return;  // the window went while the event loop ran
    m_checkingEmail = false;

    // Just 0 means a known account; the -1 set above falls through to the account panel like other
    // results.
    if (result == 0) {
        ShowPasswordStep();
        // The user types the password next; Qt would leave the focus on the login button.
        m_ui.m_mdp->setFocus();
        return;
    }
    // Unknown address, no connection, any back-end error: the account panel, address as typed.
    // Without one (no window) the panel stays, so the user is not left with nothing shown.
    C_TCreateAccountPanel* account = m_gui ? m_gui->GetCreateAccountPanel() : nullptr;
    if (!account) return;
    SetVisible(false);
    // The address goes in before onEmailEntered, so that the account panel handles it with its
    // field already filled.
    account->GetUi().m_email->setText(m_ui.m_email->text());
    account->onEmailEntered();
    account->SetVisible(true);
    account->GiveFocus();
}

void C_TLoginPanel::changeAccountClick()
{
    // Enables the field again before it is emptied. The hidden link keeps the old address until
    // the next password step rebuilds it.
    ShowEmailStep();
    m_ui.m_email->clear();
}

// The check box reports 0 when unchecked and 2 when checked.
void C_TLoginPanel::ShowPwd(int state) { m_ui.m_mdp->setEchoMode(state != 0 ? QLineEdit::Normal : QLineEdit::Password); }
