/*
 * Builds the account creation form: setupUi creates the widgets and nested layouts under the given
 * panel, then has retranslateUi fill in the translated texts. Inside two nested frames, a
 * three-column grid holds the fields in its middle column, with stretching spacers on both sides.
 * The widgets are descendants of the panel, so Qt deletes them with it and the pointers kept here
 * own nothing. retranslateUi writes through those pointers, so it must not run before setupUi.
 */
#include "ui_createaccountpanel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMetaObject>
#include <QSizePolicy>

namespace {
// The name is the handle for findChild and for style sheet selectors. A selector can also match
// the BigEdit property; setting it at creation, before the widget is first styled, avoids a forced
// restyle.
QLineEdit* MakeAccountBigEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setProperty("BigEdit", QVariant(true));
    return edit;
}

QLabel* MakeAccountCaption(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Bottom alignment keeps the caption next to the edit below it when the row is taller than the
    // text.
    label->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    return label;
}
}  // namespace

void Ui_CreateAccountPanel::setupUi(QWidget* CreateAccountPanel)
{
    // A name the caller has already given is kept, along with any style rule or lookup that relies
    // on it.
    if (CreateAccountPanel->objectName().isEmpty())
        CreateAccountPanel->setObjectName(QStringLiteral("CreateAccountPanel"));
    CreateAccountPanel->resize(402, 855);
    CreateAccountPanel->setWindowTitle(QStringLiteral("CreateAccountPanel"));
    CreateAccountPanel->setStyleSheet(QString());

    // Given the panel as parent, the layout installs itself on it at once; zero margins and
    // spacing let the outer frame fill the panel edge to edge.
    horizontalLayout_5 = new QHBoxLayout(CreateAccountPanel);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    frameCreateAccount = new QFrame(CreateAccountPanel);
    frameCreateAccount->setObjectName(QStringLiteral("frameCreateAccount"));
    frameCreateAccount->setFrameShape(QFrame::StyledPanel);
    frameCreateAccount->setFrameShadow(QFrame::Raised);
    horizontalLayout_4 = new QHBoxLayout(frameCreateAccount);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);

    frame_top = new QFrame(frameCreateAccount);
    frame_top->setObjectName(QStringLiteral("frame_top"));
    frame_top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    frame_top->setMinimumWidth(262);
    frame_top->setFrameShape(QFrame::StyledPanel);
    frame_top->setFrameShadow(QFrame::Raised);
    gridLayout = new QGridLayout(frame_top);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(16);
    gridLayout->setContentsMargins(10, 0, 10, 12);

    frameLangue = new QFrame(frame_top);
    frameLangue->setObjectName(QStringLiteral("frameLangue"));
    frameLangue->setFrameShape(QFrame::StyledPanel);
    frameLangue->setFrameShadow(QFrame::Raised);
    horizontalLayout_6 = new QHBoxLayout(frameLangue);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setSpacing(0);
    horizontalLayout_6->setContentsMargins(0, 5, 0, 0);
    // Takes the free width and so pushes the language button to the right edge. A spacer has no
    // parent: the layout owns it from addItem on.
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_6->addItem(horizontalSpacer_3);
    toEnglish = new QToolButton(frameLangue);
    toEnglish->setObjectName(QStringLiteral("toEnglish"));
    toEnglish->setIconSize(QSize(32, 32));
    // The language number travels on the button as a dynamic property, so a click handler can read
    // it from its sender.
    toEnglish->setProperty("language", QVariant(1));
    toEnglish->setText(QString());
    horizontalLayout_6->addWidget(toEnglish);
    gridLayout->addWidget(frameLangue, 0, 2, 1, 1);

    // The expanding spacers of rows 1, 4, 24 and 26 absorb the spare height, so the edits stay
    // together when the panel grows taller.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout->addItem(verticalSpacer, 1, 1, 1, 1);
    labelLoginTitle = new QLabel(frame_top);
    labelLoginTitle->setObjectName(QStringLiteral("labelLoginTitle"));
    labelLoginTitle->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    gridLayout->addWidget(labelLoginTitle, 2, 1, 1, 1);
    labelLoginSubtitle = new QLabel(frame_top);
    labelLoginSubtitle->setObjectName(QStringLiteral("labelLoginSubtitle"));
    labelLoginSubtitle->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    gridLayout->addWidget(labelLoginSubtitle, 3, 1, 1, 1);
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout->addItem(verticalSpacer_2, 4, 1, 1, 1);

    labelCreateMail = MakeAccountCaption(frame_top, "labelCreateMail");
    gridLayout->addWidget(labelCreateMail, 5, 1, 1, 1);
    // One spacer on each side, in this row alone, is enough: a column has the same width in all
    // rows, so the whole middle column is held between them.
    horizontalSpacer_4 = new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addItem(horizontalSpacer_4, 6, 0, 1, 1);
    // The edits are created from top to bottom, and Qt's default tab order follows creation:
    // moving one of these blocks changes the path of the Tab key even if its grid row stays the
    // same.
    m_email = MakeAccountBigEdit(frame_top, "m_email");
    gridLayout->addWidget(m_email, 6, 1, 1, 1);
    horizontalSpacer_5 = new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addItem(horizontalSpacer_5, 6, 2, 1, 1);
    labelCreatePseudo = MakeAccountCaption(frame_top, "labelCreatePseudo");
    gridLayout->addWidget(labelCreatePseudo, 7, 1, 1, 1);
    m_pseudo = MakeAccountBigEdit(frame_top, "m_pseudo");
    // Rows 8, 10 and 14 hold no item and take no height, so the gaps in the numbering do not show.
    gridLayout->addWidget(m_pseudo, 9, 1, 1, 1);
    m_firstname = MakeAccountBigEdit(frame_top, "m_firstname");
    gridLayout->addWidget(m_firstname, 11, 1, 1, 1);
    m_lastname = MakeAccountBigEdit(frame_top, "m_lastname");
    gridLayout->addWidget(m_lastname, 12, 1, 1, 1);
    m_company = MakeAccountBigEdit(frame_top, "m_company");
    gridLayout->addWidget(m_company, 13, 1, 1, 1);
    m_phone = MakeAccountBigEdit(frame_top, "m_phone");
    gridLayout->addWidget(m_phone, 15, 1, 1, 1);
    labelCreateMdp = MakeAccountCaption(frame_top, "labelCreateMdp");
    gridLayout->addWidget(labelCreateMdp, 16, 1, 1, 1);
    m_mdp = MakeAccountBigEdit(frame_top, "m_mdp");
    gridLayout->addWidget(m_mdp, 17, 1, 1, 1);
    labelCreateCMdp = MakeAccountCaption(frame_top, "labelCreateCMdp");
    gridLayout->addWidget(labelCreateCMdp, 18, 1, 1, 1);
    m_confirm = MakeAccountBigEdit(frame_top, "m_confirm");
    gridLayout->addWidget(m_confirm, 19, 1, 1, 1);

    m_showPassword = new QCheckBox(frame_top);
    m_showPassword->setObjectName(QStringLiteral("m_showPassword"));
    // Puts the box to the right of its text; it has nothing to do with the language.
    m_showPassword->setLayoutDirection(Qt::RightToLeft);
    gridLayout->addWidget(m_showPassword, 20, 1, 1, 1);

    // Created without a parent: the grid takes ownership at addLayout below.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    m_acceptTOS = new QCheckBox(frame_top);
    m_acceptTOS->setObjectName(QStringLiteral("m_acceptTOS"));
    m_acceptTOS->setText(QString());
    horizontalLayout->addWidget(m_acceptTOS);
    // The words sit in a label of their own because a check box can neither wrap its text nor show
    // rich text. A click on a plain QLabel does not toggle the box beside it.
    label_cgu = new QLabel(frame_top);
    label_cgu->setObjectName(QStringLiteral("label_cgu"));
    // The translation is read as markup, so a literal ampersand or angle bracket in it has to be
    // escaped.
    label_cgu->setTextFormat(Qt::RichText);
    label_cgu->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_cgu->setWordWrap(true);
    horizontalLayout->addWidget(label_cgu);
    gridLayout->addLayout(horizontalLayout, 21, 1, 1, 1);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    // None of the three check boxes gets a state here, so they all start unchecked.
    m_sendCrashDump = new QCheckBox(frame_top);
    m_sendCrashDump->setObjectName(QStringLiteral("m_sendCrashDump"));
    m_sendCrashDump->setText(QString());
    horizontalLayout_2->addWidget(m_sendCrashDump);
    label_send_crash = new QLabel(frame_top);
    label_send_crash->setObjectName(QStringLiteral("label_send_crash"));
    label_send_crash->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(label_send_crash);
    gridLayout->addLayout(horizontalLayout_2, 22, 1, 1, 1);

    // retranslateUi leaves this label alone, so a message on display survives a change of
    // language.
    m_errorCreate = new QLabel(frame_top);
    m_errorCreate->setObjectName(QStringLiteral("m_errorCreate"));
    m_errorCreate->setText(QString());  // set once: the window writes it
    m_errorCreate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Scaling applies to a pixmap only; a long text is wrapped instead.
    m_errorCreate->setScaledContents(true);
    m_errorCreate->setAlignment(Qt::AlignCenter);
    m_errorCreate->setWordWrap(true);
    m_errorCreate->setProperty("Error", QVariant(true));
    gridLayout->addWidget(m_errorCreate, 23, 1, 1, 1);

    verticalSpacer_3 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout->addItem(verticalSpacer_3, 24, 1, 1, 1);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer);
    m_accountOK = new QPushButton(frame_top);
    m_accountOK->setObjectName(QStringLiteral("m_accountOK"));
    // Nothing here enables the button again: that is up to the code that uses the form.
    m_accountOK->setEnabled(false);
    m_accountOK->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_accountOK->setCursor(QCursor(Qt::PointingHandCursor));
    m_accountOK->setFocusPolicy(Qt::WheelFocus);
    horizontalLayout_3->addWidget(m_accountOK);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_2);
    // The indexes are positions in the layout: 0 and 2 are the spacers, 1 is the button. Equal
    // factors aim at a third of the width each, about 100 pixels out of 300, spacing aside. They
    // are set after the items are added, since a factor for an index that does not exist is
    // ignored.
    horizontalLayout_3->setStretch(0, 1);
    horizontalLayout_3->setStretch(1, 1);
    horizontalLayout_3->setStretch(2, 1);
    gridLayout->addLayout(horizontalLayout_3, 25, 1, 1, 1);

    verticalSpacer_4 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout->addItem(verticalSpacer_4, 26, 1, 1, 1);

    labelBackLogin = new QLabel(frame_top);
    labelBackLogin->setObjectName(QStringLiteral("labelBackLogin"));
    labelBackLogin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Spans columns 1 and 2, so the right-aligned link ends at the edge of the grid, not at the
    // edge of the fields.
    gridLayout->addWidget(labelBackLogin, 27, 1, 1, 2);
    labelProxy = new QLabel(frame_top);
    labelProxy->setObjectName(QStringLiteral("labelProxy"));
    labelProxy->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(labelProxy, 28, 1, 1, 2);

    horizontalLayout_4->addWidget(frame_top);
    horizontalLayout_5->addWidget(frameCreateAccount);

    // Comes after the last widget is created, since it writes to labels, a check box and the
    // button.
    retranslateUi(CreateAccountPanel);
    // Connects slots of the panel named after a child and its signal, such as
    // on_m_accountOK_clicked. It needs the object names set above, and renaming a widget drops its
    // connection without a compile error.
    QMetaObject::connectSlotsByName(CreateAccountPanel);
}

// May run again after a language change: it sets texts only, so typed input and check states stay.
// The context and the source strings are the lookup keys, so rewording one here loses its
// translation until the translation file follows; a key that is not found shows as written.
void Ui_CreateAccountPanel::retranslateUi(QWidget*)
{
    const char* context = "CreateAccountPanel";
    labelLoginTitle->setText(QCoreApplication::translate(context, "Bienvenue sur$PRODUCT"));
    labelLoginSubtitle->setText(
        QCoreApplication::translate(context, "Créer un compte pour accéder aux fonctionalités"));
    labelCreateMail->setText(QCoreApplication::translate(context, "Adresse mail"));
    labelCreatePseudo->setText(QCoreApplication::translate(context, "Pseudo"));
    labelCreateMdp->setText(QCoreApplication::translate(context, "Mot de passe"));
    labelCreateCMdp->setText(QCoreApplication::translate(context, "Confirmation du mot de passe"));
    m_showPassword->setText(QCoreApplication::translate(context, "Afficher les mots de passe"));
    label_cgu->setText(QCoreApplication::translate(context, "J'ai lu et j'accepte les CGU"));
    // A key, not a sentence: without a translation the label shows this identifier.
    label_send_crash->setText(QCoreApplication::translate(context, "QVR_Enable_SendCrash"));
    m_accountOK->setText(QCoreApplication::translate(context, "CREER"));
    // The %1 in the two links is left in place here. Code that fills in the colour has to do so
    // again after each call, because the text is written afresh.
    labelBackLogin->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">J'ai déja un compte</a></p></body></html>"));
    labelProxy->setText(QCoreApplication::translate(
        context, "<html><head/><body><p><a href=\"#\" style=\"color:%1\">Configurer un proxy</a></p></body></html>"));
}
