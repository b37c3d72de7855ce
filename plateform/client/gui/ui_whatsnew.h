#pragma once

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

// The news dialog's form "WhatsNew": the news picture, a "more" button and Ok. One pointer
// per widget; the dialog owns the widgets.
class Ui_WhatsNew
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QGridLayout* gridLayout = nullptr;
    QLabel* webView = nullptr;  // the caller puts the news into it
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* m_changeLog = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
