/*
 * Builds the login panel as a three-column grid inside one frame, with the form in column 1 and
 * the outer columns serving as flexible margins. setupUi creates the tree from top to bottom, sets
 * the texts through retranslateUi and connects slots by name last. retranslateUi can be called
 * again after a language change, but it puts raw markers such as %1 back into the texts, so the
 * code that fills them has to run after each call.
 */
#include "ui_loginpanel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMetaObject>
#include <QSizePolicy>

// The panel must be non-null and have no layout yet, as Qt refuses to install a second one on the
// same widget.
void Ui_LoginPanel::setupUi(QWidget* LoginPanel)
{
    // A name already given by the caller is kept.
    if (LoginPanel->objectName().isEmpty()) LoginPanel->setObjectName(QStringLiteral("LoginPanel"));
    LoginPanel->resize(504, 624);
    LoginPanel->setWindowTitle(QStringLiteral("LoginPanel"));

    horizontalLayout_3 = new QHBoxLayout(LoginPanel);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);

    frameLogin = new QFrame(LoginPanel);
    frameLogin->setObjectName(QStringLiteral("frameLogin"));
    frameLogin->setFrameShape(QFrame::StyledPanel);
    frameLogin->setFrameShadow(QFrame::Raised);
    gridLayout_2 = new QGridLayout(frameLogin);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setVerticalSpacing(16);
    gridLayout_2->setContentsMargins(10, 0, 10, 12);

    // The language button has its own frame in the top right cell; the expanding spacer before it
    // pushes it to the right edge.
    frameLangue = new QFrame(frameLogin);
    frameLangue->setObjectName(QStringLiteral("frameLangue"));
    frameLangue->setFrameShape(QFrame::StyledPanel);
    frameLangue->setFrameShadow(QFrame::Raised);
    horizontalLayout_4 = new QHBoxLayout(frameLangue);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setContentsMargins(0, 5, 0, 0);
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer_3);
    toEnglish = new QToolButton(frameLangue);
    toEnglish->setObjectName(QStringLiteral("toEnglish"));
    toEnglish->setIconSize(QSize(32, 32));
    // The number travels with the button as a dynamic property, so a slot can read it back with
    // property("language") from the sender.
    toEnglish->setProperty("language", QVariant(1));
    toEnglish->setText(QString());
    horizontalLayout_4->addWidget(toEnglish);
    gridLayout_2->addWidget(frameLangue, 0, 2, 1, 1);

    // The expanding vertical spacers take up spare height, so the captions and fields keep their
    // natural size when the panel grows.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer, 1, 1, 1, 1);

    labelLoginTitle = new QLabel(frameLogin);
    labelLoginTitle->setObjectName(QStringLiteral("labelLoginTitle"));
    // The title is aligned to the bottom of its cell and the subtitle to the top of the next, so
    // the two stay together even if their rows become taller.
    labelLoginTitle->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    gridLayout_2->addWidget(labelLoginTitle, 2, 1, 1, 1);

    labelLoginSubtitle = new QLabel(frameLogin);
    labelLoginSubtitle->setObjectName(QStringLiteral("labelLoginSubtitle"));
    labelLoginSubtitle->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    gridLayout_2->addWidget(labelLoginSubtitle, 3, 1, 1, 1);

    verticalSpacer_2 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_2, 4, 1, 1, 1);

    // The box is created without entries and retranslateUi does not touch it, so filling it and
    // refreshing its entries is left to other code.
    m_chooseLanguage = new C_TIconedWidget<QComboBox>(frameLogin);
    m_chooseLanguage->setObjectName(QStringLiteral("m_chooseLanguage"));
    gridLayout_2->addWidget(m_chooseLanguage, 5, 1, 1, 1);

    labelLoginMail = new QLabel(frameLogin);
    labelLoginMail->setObjectName(QStringLiteral("labelLoginMail"));
    labelLoginMail->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    gridLayout_2->addWidget(labelLoginMail, 6, 1, 1, 1);

    m_email = new QLineEdit(frameLogin);
    m_email->setObjectName(QStringLiteral("m_email"));
    // The property marks the field for style sheet selectors. The name must match the selector
    // exactly, including case.
    m_email->setProperty("BigEdit", QVariant(true));
    gridLayout_2->addWidget(m_email, 7, 1, 1, 1);

    verticalSpacer_3 = new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_3, 8, 1, 1, 1);

    labelLoginMdp = new QLabel(frameLogin);
    labelLoginMdp->setObjectName(QStringLiteral("labelLoginMdp"));
    labelLoginMdp->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    gridLayout_2->addWidget(labelLoginMdp, 9, 1, 1, 1);

    // This spacer and its twin in column 2 have the same width and policy, which keeps space on
    // both sides of the form. They are set in the password row but act on the whole columns.
    horizontalSpacer_4 = new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_2->addItem(horizontalSpacer_4, 10, 0, 1, 1);
    m_mdp = new QLineEdit(frameLogin);
    m_mdp->setObjectName(QStringLiteral("m_mdp"));
    m_mdp->setProperty("BigEdit", QVariant(true));
    gridLayout_2->addWidget(m_mdp, 10, 1, 1, 1);
    horizontalSpacer_5 = new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_2->addItem(horizontalSpacer_5, 10, 2, 1, 1);

    m_showPassword = new QCheckBox(frameLogin);
    m_showPassword->setObjectName(QStringLiteral("m_showPassword"));
    // Right-to-left direction puts the tick box to the right of its text and moves both to the
    // right edge of the row.
    m_showPassword->setLayoutDirection(Qt::RightToLeft);
    gridLayout_2->addWidget(m_showPassword, 11, 1, 1, 1);

    frameAutoConnect = new QFrame(frameLogin);
    frameAutoConnect->setObjectName(QStringLiteral("frameAutoConnect"));
    frameAutoConnect->setFrameShape(QFrame::StyledPanel);
    frameAutoConnect->setFrameShadow(QFrame::Raised);
    horizontalLayout_5 = new QHBoxLayout(frameAutoConnect);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    // The inner grid is created without a parent and gets one when it is added to
    // horizontalLayout_5 below. Its widgets already have frameAutoConnect as parent. Only rows 4
    // and 5 are used; the empty rows above take no height.
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_rememberMe = new QCheckBox(frameAutoConnect);
    m_rememberMe->setObjectName(QStringLiteral("m_rememberMe"));
    m_rememberMe->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_rememberMe->setLayoutDirection(Qt::LeftToRight);
    m_rememberMe->setStyleSheet(QString());
    // Ticked by default. Code that restores a stored choice has to set the box after setupUi, or
    // this line overrides it.
    m_rememberMe->setChecked(true);
    gridLayout->addWidget(m_rememberMe, 4, 0, 1, 1);
    label_mdp_forgot = new QLabel(frameAutoConnect);
    label_mdp_forgot->setObjectName(QStringLiteral("label_mdp_forgot"));
    label_mdp_forgot->setStyleSheet(QString());
    label_mdp_forgot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(label_mdp_forgot, 4, 1, 1, 1);
    label_stayOffline = new QLabel(frameAutoConnect);
    label_stayOffline->setObjectName(QStringLiteral("label_stayOffline"));
    label_stayOffline->setStyleSheet(QString());
    label_stayOffline->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(label_stayOffline, 5, 1, 1, 1);
    horizontalLayout_5->addLayout(gridLayout);
    gridLayout_2->addWidget(frameAutoConnect, 12, 1, 1, 1);

    m_errorLogin = new QLabel(frameLogin);
    m_errorLogin->setObjectName(QStringLiteral("m_errorLogin"));
    m_errorLogin->setText(QString());  // set once: the window writes it, a language change keeps it
    // The text is always parsed as HTML, so plain text written here must have characters such as <
    // and & escaped to show as intended.
    m_errorLogin->setTextFormat(Qt::RichText);
    m_errorLogin->setScaledContents(false);
    m_errorLogin->setAlignment(Qt::AlignCenter);
    // Wrapping lets a long message grow downwards instead of widening the form column.
    m_errorLogin->setWordWrap(true);
    m_errorLogin->setProperty("Error", QVariant(true));
    gridLayout_2->addWidget(m_errorLogin, 13, 1, 1, 1);

    verticalSpacer_4 = new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_4, 14, 1, 1, 1);

    // This layout also starts without a parent and is adopted by gridLayout_2 once filled. The
    // button is created on frameLogin directly, the widget that the layout ends up managing.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    m_accountLogin = new QPushButton(frameLogin);
    m_accountLogin->setObjectName(QStringLiteral("m_accountLogin"));
    m_accountLogin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_accountLogin->setCursor(QCursor(Qt::PointingHandCursor));
    horizontalLayout->addWidget(m_accountLogin);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    // Equal stretch gives the button about a third of the row: with 300 pixels to share, each part
    // gets about 100, unless the button's minimum size needs more.
    horizontalLayout->setStretch(0, 1);
    horizontalLayout->setStretch(1, 1);
    horizontalLayout->setStretch(2, 1);
    gridLayout_2->addLayout(horizontalLayout, 15, 1, 1, 1);

    verticalSpacer_5 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_5, 16, 1, 1, 1);
    verticalSpacer_6 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(verticalSpacer_6, 17, 1, 1, 1);

    labelChangeAccount = new QLabel(frameLogin);
    labelChangeAccount->setObjectName(QStringLiteral("labelChangeAccount"));
    labelChangeAccount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The span of two columns takes in the right margin column, so this link and the proxy link
    // below line up with the right edge of the grid, beyond the fields.
    gridLayout_2->addWidget(labelChangeAccount, 18, 1, 1, 2);

    labelProxy = new QLabel(frameLogin);
    labelProxy->setObjectName(QStringLiteral("labelProxy"));
    labelProxy->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_2->addWidget(labelProxy, 19, 1, 1, 2);

    frameNotAMember = new QFrame(frameLogin);
    frameNotAMember->setObjectName(QStringLiteral("frameNotAMember"));
    frameNotAMember->setFrameShape(QFrame::StyledPanel);
    frameNotAMember->setFrameShadow(QFrame::Raised);
    horizontalLayout_2 = new QHBoxLayout(frameNotAMember);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(frameNotAMember);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout_2->addWidget(label);
    labelCreateAccount = new QLabel(frameNotAMember);
    labelCreateAccount->setObjectName(QStringLiteral("labelCreateAccount"));
    // The link label takes the spare width and aligns its text left, so the link follows directly
    // after the question in the label before it.
    labelCreateAccount->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    labelCreateAccount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(labelCreateAccount);
    gridLayout_2->addWidget(frameNotAMember, 20, 1, 1, 1);

    horizontalLayout_3->addWidget(frameLogin);

    // The order matters: retranslateUi dereferences the widgets created above, and
    // connectSlotsByName finds children by object name, matching slots of the form on_name_signal.
    // A widget created or named after this point would be left out.
    retranslateUi(LoginPanel);
    QMetaObject::connectSlotsByName(LoginPanel);
}

// The argument is unused because the widgets are reached through the members, so setupUi must have
// run first. The error line, the language box and the language button are left as they are.
void Ui_LoginPanel::retranslateUi(QWidget*)
{
    const char* context = "LoginPanel";
    // translate does not expand $PRODUCT; the marker stays in the label until other code replaces
    // it. Translations have to keep it too.
    labelLoginTitle->setText(QCoreApplication::translate(context, "Bienvenue sur$PRODUCT"));
    labelLoginSubtitle->setText(
        QCoreApplication::translate(context, "Connectez-vous pour accéder aux fonctionalités"));
    labelLoginMail->setText(QCoreApplication::translate(context, "Adresse mail"));
    labelLoginMdp->setText(QCoreApplication::translate(context, "Mot de passe"));
    m_showPassword->setText(QCoreApplication::translate(context, "Afficher le mot de passe"));
    m_rememberMe->setText(QCoreApplication::translate(context, "Connexion automatique"));
    // %1 stands where the link colour goes and is still unfilled after this call. Clicking the
    // link emits linkActivated with "#" and opens nothing by itself, so the action depends on a
    // connected slot.
    label_mdp_forgot->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Mot de passe oublié ?</a></p></body></html>"));
    label_stayOffline->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Rester hors ligne.</a></p></body></html>"));
    m_accountLogin->setText(QCoreApplication::translate(context, "CONNEXION"));
    // This text has two markers, the colour as %1 and the account as %2. QString::arg fills the
    // lowest number first, so in chained calls the colour must come before the account.
    labelChangeAccount->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Je ne suis pas %2</a></p></body></html>"));
    labelProxy->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Configurer un proxy</a></p></body></html>"));
    label->setText(QCoreApplication::translate(context, "Pas encore membre ?"));
    // The same colour marker as in the other links; a translation that drops it would lose the
    // link colour.
    labelCreateAccount->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Créer un compte</a></p></body></html>"));
}
