#pragma once

class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;

// Stand-in shell of the close dialog's form "DialogSaveMeeting" until the saved-meetings work
// lands: the widgets the window connects and fills, with the button box's accept/reject.
class Ui_DialogSaveMeeting
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QLabel* m_labelCause = nullptr;
    QLineEdit* m_saveName = nullptr;
    QPushButton* m_savePathBrowse = nullptr;
    QCheckBox* m_exportCheckBox = nullptr;
    QLineEdit* m_exportPathLabel = nullptr;
    QPushButton* m_exportPathButton = nullptr;
    QLabel* m_warning_full_res = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
