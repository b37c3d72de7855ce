#pragma once
#include "c_ticonedwidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The form "JoinPanel", built on the join panel itself; the record owns nothing. Its
// retranslation sets only the button's text: the panel sets the code field's prompt and the
// error line.
class Ui_JoinPanel
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frameJoin = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* error_label = nullptr;
    C_TIconedWidget<QLineEdit>* m_codeEdit = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* m_joinBtn = nullptr;

    void setupUi(QWidget* JoinPanel);
    void retranslateUi(QWidget* JoinPanel);
};
