#pragma once
#include "c_twidgetlua.h"

class QLabel;
class QPushButton;

// Stand-in shell of the rating panel until its own work lands: the two objects the main
// window puts theme pictures on, and SendRating, which records its call and does nothing more.
class C_TRatingPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TRatingPanel(QWidget* parent, I_TAdminGUI* gui);

    void Retranslate();
    void SendRating();

    QPushButton* m_close = nullptr;
    QLabel* m_icon = nullptr;
};
