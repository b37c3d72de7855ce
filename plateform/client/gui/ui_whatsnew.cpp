/*
 * Builds the small news dialog: a label across the top, and below it a button for more details
 * next to Ok. setupUi creates and lays out the widgets, sets the texts through retranslateUi and
 * then connects the box to the dialog's accept and reject.
 */
#include "ui_whatsnew.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>

void Ui_WhatsNew::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("WhatsNew"));
    dialog->resize(496, 315);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    webView = new QLabel(dialog);
    webView->setObjectName(QStringLiteral("webView"));
    webView->setText(QString());
    // Spans all three columns, while the row below uses one column each for spacer, button and Ok
    // box.
    gridLayout->addWidget(webView, 0, 0, 1, 3);
    // Takes up the spare width, which pushes both buttons to the right edge.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addItem(horizontalSpacer, 1, 0);
    m_changeLog = new QPushButton(dialog);
    m_changeLog->setObjectName(QStringLiteral("m_changeLog"));
    gridLayout->addWidget(m_changeLog, 1, 1);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    gridLayout->addWidget(buttonBox, 1, 2);
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Needs the object names set above to find slots such as on_m_changeLog_clicked.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_WhatsNew::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("WhatsNew", "Nouveaut\303\251s"));
    m_changeLog->setText(QCoreApplication::translate("WhatsNew", "En savoir plus"));
}
