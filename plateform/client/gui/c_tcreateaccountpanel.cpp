/*
 * Runs the account form: it sets up the fields, proposes a nickname from the address, fits the
 * panel to its parent and leads back to the login panel. Texts come in two layers, the form's own
 * and those of RefreshTexts, which has to run last. Reposition toggles the captions first, then
 * derives the height from the layout, and only then lets the base class place the panel.
 */
#include "c_tcreateaccountpanel.h"

#include <QLayout>

#include "c_tcustoresmgr.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "i_tadmingui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPalette>

namespace {
const char* const kAccountContext = "CreateAccountPanel";

// Gives an empty path when the main object or its resource manager is missing, which leaves the
// icon empty instead of failing.
QString AccountThemePath(const QString& name)
{
    C_TMain* main = C_TMain::Get();
    C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr;
    return custo ? custo->GetPath(name) : QString();
}
}  // namespace

C_TCreateAccountPanel::C_TCreateAccountPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    m_ui.setupUi(this);
    // Read before any Reposition can resize the panel; taken later, it could be an already
    // shrunken height.
    m_formHeight = height();
    for (QLineEdit* edit : {m_ui.m_email, m_ui.m_pseudo, m_ui.m_firstname, m_ui.m_lastname, m_ui.m_company,
                            m_ui.m_phone, m_ui.m_mdp, m_ui.m_confirm})
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_ui.m_mdp->setEchoMode(QLineEdit::Password);
    m_ui.m_confirm->setEchoMode(QLineEdit::Password);

    m_ui.m_showPassword->setIconSize(QSize(32, 32));
    m_ui.m_showPassword->setIcon(QIcon(AccountThemePath(QStringLiteral("eye.png"))));

    m_ui.m_firstname->hide();
    m_ui.m_lastname->hide();
    m_ui.m_company->hide();
    m_ui.m_phone->hide();
    m_ui.label_send_crash->hide();
    m_ui.m_sendCrashDump->hide();
    m_ui.m_email->setEnabled(false);  // filled by the login panel, never edited here
    m_ui.m_errorCreate->hide();

    RefreshTexts();

    // Each call puts the second widget right after the first, so the pairs must run in chain
    // order. Hidden and disabled fields keep their place in the chain, and Qt skips them when
    // tabbing.
    setTabOrder(m_ui.m_email, m_ui.m_pseudo);
    setTabOrder(m_ui.m_pseudo, m_ui.m_firstname);
    setTabOrder(m_ui.m_firstname, m_ui.m_lastname);
    setTabOrder(m_ui.m_lastname, m_ui.m_company);
    setTabOrder(m_ui.m_company, m_ui.m_phone);
    setTabOrder(m_ui.m_phone, m_ui.m_mdp);
    setTabOrder(m_ui.m_mdp, m_ui.m_confirm);
    setTabOrder(m_ui.m_confirm, m_ui.m_acceptTOS);
    setTabOrder(m_ui.m_acceptTOS, m_ui.m_sendCrashDump);
    setTabOrder(m_ui.m_sendCrashDump, m_ui.m_accountOK);

    // setText does not emit editingFinished, so code that fills the address has to call
    // onEmailEntered itself to get a nickname.
    connect(m_ui.m_email, &QLineEdit::editingFinished, this, &C_TCreateAccountPanel::onEmailEntered);
    connect(m_ui.labelBackLogin, &QLabel::linkActivated, this, &C_TCreateAccountPanel::backLoginClick);
    connect(m_ui.m_showPassword, &QCheckBox::stateChanged, this, &C_TCreateAccountPanel::ShowPwd);
}

C_TCreateAccountPanel::~C_TCreateAccountPanel() = default;

void C_TCreateAccountPanel::RefreshTexts()
{
    m_ui.m_email->setPlaceholderText(QCoreApplication::translate(kAccountContext, "Email (obligatoire)"));
    m_ui.m_pseudo->setPlaceholderText(QCoreApplication::translate(kAccountContext, "Pseudo (obligatoire)"));
    m_ui.m_mdp->setPlaceholderText(
        QCoreApplication::translate(kAccountContext, "Mot de passe (obligatoire, 6 caractères minimum)"));
    m_ui.m_confirm->setPlaceholderText(
        QCoreApplication::translate(kAccountContext, "Confirmation mot de passe (obligatoire)"));
    m_ui.m_firstname->setPlaceholderText(QCoreApplication::translate(kAccountContext, "Prénom"));
    m_ui.m_lastname->setPlaceholderText(QCoreApplication::translate(kAccountContext, "Nom"));
    m_ui.m_company->setPlaceholderText(QCoreApplication::translate(kAccountContext, "Société"));
    m_ui.m_phone->setPlaceholderText(QCoreApplication::translate(kAccountContext, "Téléphone"));
    // Read from the palette at each call, so a changed link colour appears at the next refresh.
    const QString colour = QApplication::palette().color(QPalette::Link).name();
    m_ui.labelProxy->setText(
        QCoreApplication::translate(kAccountContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Configurer un "
                                              "proxy</a></p></body></html>")
            .arg(colour));
    m_ui.labelBackLogin->setText(
        QCoreApplication::translate(kAccountContext, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">J'ai "
                                                     "déja un compte</a></p></body></html>")
            .arg(colour));
}

void C_TCreateAccountPanel::Retranslate()
{
    m_ui.retranslateUi(this);
    // Must follow retranslateUi, which writes the form's own texts again and could overwrite the
    // placeholders and coloured links.
    RefreshTexts();
}

void C_TCreateAccountPanel::GiveFocus()
{
    // A disabled field cannot take the focus, and the constructor disables this one.
    if (m_ui.m_email->isEnabled())
        m_ui.m_email->setFocus();
    else
        m_ui.m_mdp->setFocus();
}

void C_TCreateAccountPanel::Reposition(int parentWidth, int parentHeight)
{
    const bool captions = parentHeight > kCaptionMinParentHeight;
    m_ui.labelCreateMail->setVisible(captions);
    m_ui.labelCreatePseudo->setVisible(captions);
    m_ui.labelCreateMdp->setVisible(captions);
    m_ui.labelCreateCMdp->setVisible(captions);
    // The form's height holds the captions; without them the panel takes its layout's height,
    // at most the window's less the placement's one-pixel inset at each end, so that it fits
    // the smaller window it is centred in.
    if (QLayout* form = layout()) {
        // Settles the layout after the visibility change, so that the hint below counts just the
        // captions now shown.
        form->activate();
        const int hint = sizeHint().height();
        // With a form height of 700, a hint of 650 on a tall parent gives 700. On a parent 600
        // high, without captions, a hint of 650 gives 598 and a hint of 520 stays 520.
        resize(width(), captions ? qMax(m_formHeight, hint) : qMin(hint, parentHeight - 2));
    }
    // Comes after the resize, so that the placement works with the new height.
    C_TWidgetLua::Reposition(parentWidth, parentHeight);
}

QString C_TCreateAccountPanel::ProposeNickname(const QString& email)
{
    const int at = email.indexOf(QLatin1Char('@'));
    if (at <= 0) return QString();
    // Dots separate the name's pieces: "jean.dupont@…" becomes "Jean Dupont". Empty pieces from
    // doubled dots are skipped in the loop, so "a..b@…" gives "A B".
    const QStringList pieces = email.left(at).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QString nickname;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        if (piece.isEmpty()) continue;
        nickname += piece.at(0).toUpper();
        const QString rest = piece.mid(1).toLower();
        // A rest that does not fit leaves only the initial, and no blank after it.
        if (nickname.size() + rest.size() <= kNicknameMaxLength) {
            nickname += rest;
            if (i + 1 < pieces.size()) nickname += QLatin1Char(' ');
        }
    }
    // Initials and blanks are added without a length check: a first piece of 16 letters, a blank
    // and an initial make 18 characters, cut back to 16 here.
    return nickname.left(kNicknameMaxLength);
}

void C_TCreateAccountPanel::onEmailEntered()
{
    if (!m_ui.m_pseudo->text().isEmpty()) return;  // a nickname already there is the user's
    const QString nickname = ProposeNickname(m_ui.m_email->text());
    if (!nickname.isEmpty()) m_ui.m_pseudo->setText(nickname);
}

void C_TCreateAccountPanel::backLoginClick()
{
    // The login panel returns at its e-mail step with the address cleared. Without a GUI or login
    // panel, this panel is hidden all the same.
    if (C_TLoginPanel* login = m_gui ? m_gui->GetLoginPanel() : nullptr) {
        login->SetVisible(true);
        login->ShowEmailStep();
        login->GetUi().m_email->clear();
    }
    SetVisible(false);
}

void C_TCreateAccountPanel::ShowPwd(int state)
{
    // Any state but unchecked shows the text, and both password fields switch together.
    const QLineEdit::EchoMode mode = state != 0 ? QLineEdit::Normal : QLineEdit::Password;
    m_ui.m_mdp->setEchoMode(mode);
    m_ui.m_confirm->setEchoMode(mode);
}
