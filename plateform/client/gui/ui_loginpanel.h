#pragma once
#include "c_ticonedwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

// The form "LoginPanel", built on the login panel itself. One pointer per widget, layout and
// spacer, named by object name; the widgets are children of the panel and the record owns
// nothing. Texts are translated in the context "LoginPanel".
class Ui_LoginPanel
{
public:
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frameLogin = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* frameLangue = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QSpacerItem* horizontalSpacer_3 = nullptr;
    QToolButton* toEnglish = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QLabel* labelLoginTitle = nullptr;
    QLabel* labelLoginSubtitle = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    C_TIconedWidget<QComboBox>* m_chooseLanguage = nullptr;
    QLabel* labelLoginMail = nullptr;
    QLineEdit* m_email = nullptr;
    QSpacerItem* verticalSpacer_3 = nullptr;
    QLabel* labelLoginMdp = nullptr;
    QSpacerItem* horizontalSpacer_4 = nullptr;
    QLineEdit* m_mdp = nullptr;
    QSpacerItem* horizontalSpacer_5 = nullptr;
    QCheckBox* m_showPassword = nullptr;
    QFrame* frameAutoConnect = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QCheckBox* m_rememberMe = nullptr;
    QLabel* label_mdp_forgot = nullptr;
    QLabel* label_stayOffline = nullptr;
    QLabel* m_errorLogin = nullptr;
    QSpacerItem* verticalSpacer_4 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* m_accountLogin = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QSpacerItem* verticalSpacer_5 = nullptr;
    QSpacerItem* verticalSpacer_6 = nullptr;
    QLabel* labelChangeAccount = nullptr;
    QLabel* labelProxy = nullptr;
    QFrame* frameNotAMember = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLabel* labelCreateAccount = nullptr;

    // Builds the tree on the panel, sets the texts, then connects the panel's slots by name.
    void setupUi(QWidget* LoginPanel);
    // Sets every translated text again.
    void retranslateUi(QWidget* LoginPanel);
};
