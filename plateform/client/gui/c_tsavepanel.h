#pragma once
#include "c_twidgetlua.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// Stand-in shell of the save panel until the saved-meetings work lands: the saved-meetings
// tree, the page stack and the preview labels the main window names, nothing more.
class C_TSavePanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TSavePanel(QWidget* parent, I_TAdminGUI* gui);

    void Retranslate();

    QTreeWidget* treeHistoric = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;  // page 0 the list and preview, page 1 the rename
    QLabel* roomPreview = nullptr;
    QLabel* m_previewPageMeetingName = nullptr;
    QLabel* m_previewPageDate = nullptr;
    QLabel* m_previewPageUserList = nullptr;
    QPushButton* m_editMeetingValidatePushButton = nullptr;
};
