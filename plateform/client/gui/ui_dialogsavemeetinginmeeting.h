#pragma once

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Stand-in shell of the save-while-in-meeting form "DialogSaveMeetingInMeeting" until the
// saved-meetings work lands: the widgets the window connects and fills. The form leaves its
// button box unconnected: the window closes the dialog from its button slot.
class Ui_DialogSaveMeetingInMeeting
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QCheckBox* m_saveCheckBox = nullptr;
    QLineEdit* m_saveName = nullptr;
    QCheckBox* m_exportCheckBox = nullptr;
    QLineEdit* m_exportPathLabel = nullptr;
    QPushButton* m_exportPathButton = nullptr;
    QLabel* m_warning_full_res = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
