/*
 * Builds the join panel: an error line, a code field and a button in a grid, inside one frame that
 * fills the panel. setupUi creates and names the widgets, then calls retranslateUi, which needs
 * the button to exist. Slots are connected by name last, because that step looks children up by
 * their object names.
 */
#include "ui_joinpanel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSizePolicy>

void Ui_JoinPanel::setupUi(QWidget* JoinPanel)
{
    if (JoinPanel->objectName().isEmpty()) JoinPanel->setObjectName(QStringLiteral("JoinPanel"));
    JoinPanel->resize(419, 170);
    JoinPanel->setWindowTitle(QStringLiteral("JoinPanel"));
    JoinPanel->setAutoFillBackground(false);

    verticalLayout = new QVBoxLayout(JoinPanel);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frameJoin = new QFrame(JoinPanel);
    frameJoin->setObjectName(QStringLiteral("frameJoin"));
    frameJoin->setFrameShape(QFrame::StyledPanel);
    frameJoin->setFrameShadow(QFrame::Raised);
    gridLayout = new QGridLayout(frameJoin);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(12);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(40, -1, 40, 0);  // -1: the style's top margin

    error_label = new QLabel(frameJoin);
    error_label->setObjectName(QStringLiteral("error_label"));
    error_label->setText(QString());
    error_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    error_label->setAlignment(Qt::AlignCenter);
    // A dynamic property has no effect on the label by itself; a style sheet can select on it.
    error_label->setProperty("Error", QVariant(true));
    gridLayout->addWidget(error_label, 1, 0, 1, 1);

    m_codeEdit = new C_TIconedWidget<QLineEdit>(frameJoin);
    m_codeEdit->setObjectName(QStringLiteral("m_codeEdit"));
    gridLayout->addWidget(m_codeEdit, 2, 0, 1, 2);

    // The fixed spacer holds column 0 open so that the button sits on the right. The row needs 160
    // + 12 + 165 = 337 pixels, and 417 with the two side margins of 40, within the initial width
    // of 419.
    horizontalSpacer = new QSpacerItem(160, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    gridLayout->addItem(horizontalSpacer, 4, 0, 1, 1);
    m_joinBtn = new QPushButton(frameJoin);
    m_joinBtn->setObjectName(QStringLiteral("m_joinBtn"));
    m_joinBtn->setMinimumWidth(165);
    gridLayout->addWidget(m_joinBtn, 4, 1, 1, 1);

    verticalLayout->addWidget(frameJoin);

    retranslateUi(JoinPanel);
    QMetaObject::connectSlotsByName(JoinPanel);
}

void Ui_JoinPanel::retranslateUi(QWidget*)
{
    m_joinBtn->setText(QCoreApplication::translate("JoinPanel", "REJOINDRE"));
}
