#pragma once
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

// The form "CreateAccountPanel", built on the account-creation panel itself. One pointer per
// widget, layout and spacer, named by object name; the record owns nothing. Texts are
// translated in the context "CreateAccountPanel". Rows 8, 10 and 14 of the grid stay empty:
// the name, company and phone fields have no caption.
class Ui_CreateAccountPanel
{
public:
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QFrame* frameCreateAccount = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QFrame* frame_top = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFrame* frameLangue = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QSpacerItem* horizontalSpacer_3 = nullptr;
    QToolButton* toEnglish = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QLabel* labelLoginTitle = nullptr;
    QLabel* labelLoginSubtitle = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QLabel* labelCreateMail = nullptr;
    QSpacerItem* horizontalSpacer_4 = nullptr;
    QLineEdit* m_email = nullptr;
    QSpacerItem* horizontalSpacer_5 = nullptr;
    QLabel* labelCreatePseudo = nullptr;
    QLineEdit* m_pseudo = nullptr;
    QLineEdit* m_firstname = nullptr;
    QLineEdit* m_lastname = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* labelCreateMdp = nullptr;
    QLineEdit* m_mdp = nullptr;
    QLabel* labelCreateCMdp = nullptr;
    QLineEdit* m_confirm = nullptr;
    QCheckBox* m_showPassword = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* m_acceptTOS = nullptr;
    QLabel* label_cgu = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCheckBox* m_sendCrashDump = nullptr;
    QLabel* label_send_crash = nullptr;
    QLabel* m_errorCreate = nullptr;
    QSpacerItem* verticalSpacer_3 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* m_accountOK = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QSpacerItem* verticalSpacer_4 = nullptr;
    QLabel* labelBackLogin = nullptr;
    QLabel* labelProxy = nullptr;

    void setupUi(QWidget* CreateAccountPanel);
    void retranslateUi(QWidget* CreateAccountPanel);
};
