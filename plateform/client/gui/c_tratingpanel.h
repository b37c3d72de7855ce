#pragma once
#include "c_twidgetlua.h"

class QLabel;
class QPushButton;

// Stand-in shell of the rating panel until its own work lands: the two objects the main
// window puts theme pictures on.
class C_TRatingPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TRatingPanel(QWidget* parent, I_TAdminGUI* gui);

    void Retranslate();

    QPushButton* m_close = nullptr;
    QLabel* m_icon = nullptr;
};
