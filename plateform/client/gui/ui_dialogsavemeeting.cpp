/*
 * Builds the save dialog's widgets as one vertical column and ties its button box to the dialog's
 * result. setupUi has to run before any member pointer is used, since they are all null until
 * then. retranslateUi is empty, so captions and field contents have to be set by other code.
 */
#include "ui_dialogsavemeeting.h"

#include "tshellwidgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using TShellWidgets::Add;

void Ui_DialogSaveMeeting::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("DialogSaveMeeting"));
    auto* layout = new QVBoxLayout(dialog);
    m_labelCause = Add<QLabel>(dialog, "m_labelCause");
    m_saveName = Add<QLineEdit>(dialog, "m_saveName");
    m_savePathBrowse = Add<QPushButton>(dialog, "m_savePathBrowse");
    m_exportCheckBox = Add<QCheckBox>(dialog, "m_exportCheckBox");
    m_exportPathLabel = Add<QLineEdit>(dialog, "m_exportPathLabel");
    m_exportPathLabel->setReadOnly(true);
    m_exportPathButton = Add<QPushButton>(dialog, "m_exportPathButton");
    m_warning_full_res = Add<QLabel>(dialog, "m_warning_full_res");
    buttonBox = Add<QDialogButtonBox>(dialog, "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Discard);
    // The casts give the braced list a single element type, which differing pointer types would
    // not allow. List order is the order on screen, top to bottom.
    for (QWidget* widget : {static_cast<QWidget*>(m_labelCause), static_cast<QWidget*>(m_saveName),
                            static_cast<QWidget*>(m_savePathBrowse), static_cast<QWidget*>(m_exportCheckBox),
                            static_cast<QWidget*>(m_exportPathLabel), static_cast<QWidget*>(m_exportPathButton),
                            static_cast<QWidget*>(m_warning_full_res), static_cast<QWidget*>(buttonBox)})
        layout->addWidget(widget);
    retranslateUi(dialog);
    // Save ends in accept and Cancel in reject. Discard has the destructive role, for which the
    // box emits neither signal, so handling it needs a connection of its own.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_DialogSaveMeeting::retranslateUi(QDialog*) {}
