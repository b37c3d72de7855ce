/*
 * Builds the widgets of the dialog for saving during a meeting, stacked in one vertical column.
 * The member pointers are null until setupUi has run, and retranslateUi sets no text, so captions
 * and field contents have to be set by other code.
 */
#include "ui_dialogsavemeetinginmeeting.h"

#include "tshellwidgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using TShellWidgets::Add;

void Ui_DialogSaveMeetingInMeeting::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("DialogSaveMeetingInMeeting"));
    auto* layout = new QVBoxLayout(dialog);
    m_saveCheckBox = Add<QCheckBox>(dialog, "m_saveCheckBox");
    // Both check boxes start ticked. This happens before setupUi returns, so slots connected
    // afterwards do not see the change and must read the initial state themselves.
    m_saveCheckBox->setChecked(true);
    m_saveName = Add<QLineEdit>(dialog, "m_saveName");
    m_exportCheckBox = Add<QCheckBox>(dialog, "m_exportCheckBox");
    m_exportCheckBox->setChecked(true);
    m_exportPathLabel = Add<QLineEdit>(dialog, "m_exportPathLabel");
    m_exportPathLabel->setReadOnly(true);
    m_exportPathButton = Add<QPushButton>(dialog, "m_exportPathButton");
    m_warning_full_res = Add<QLabel>(dialog, "m_warning_full_res");
    buttonBox = Add<QDialogButtonBox>(dialog, "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    // List order is screen order; a new widget must be added here to get a place in the column.
    for (QWidget* widget : {static_cast<QWidget*>(m_saveCheckBox), static_cast<QWidget*>(m_saveName),
                            static_cast<QWidget*>(m_exportCheckBox), static_cast<QWidget*>(m_exportPathLabel),
                            static_cast<QWidget*>(m_exportPathButton), static_cast<QWidget*>(m_warning_full_res),
                            static_cast<QWidget*>(buttonBox)})
        layout->addWidget(widget);
    retranslateUi(dialog);
}

void Ui_DialogSaveMeetingInMeeting::retranslateUi(QDialog*) {}
