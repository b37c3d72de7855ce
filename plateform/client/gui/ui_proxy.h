#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;

// The network dialog's form "Proxy": proxy switch, type, address, port and credentials, and
// the room-server port list. One pointer per widget; the dialog owns the widgets.
class Ui_Proxy
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QFormLayout* formLayout = nullptr;
    QLabel* m_proxyLabel = nullptr;
    QCheckBox* m_enableProxy = nullptr;
    QLabel* label = nullptr;
    QComboBox* m_proxyType = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* m_host = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* m_port = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* label_5 = nullptr;
    QLineEdit* m_pwd = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* m_portCombo = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
