/*
 * Builds the saved-meetings tree, a stack of two pages and the preview labels, all in the
 * constructor, so every public pointer is set once it returns. Retranslate only records its call.
 */
#include "c_tsavepanel.h"

#include "c_tcalltrace.h"
#include "tshellwidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

using TShellWidgets::Add;

C_TSavePanel::C_TSavePanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    setObjectName(QStringLiteral("SavePanel"));
    treeHistoric = Add<QTreeWidget>(this, "treeHistoric");
    treeHistoric->setColumnCount(2);
    m_stackedWidget = Add<QStackedWidget>(this, "m_stackedWidget");
    // Pages are numbered in the order they are added: the preview gets index 0 and is current at
    // first, the edit page gets index 1.
    m_stackedWidget->addWidget(Add<QWidget>(m_stackedWidget, "m_pagePreview"));
    m_stackedWidget->addWidget(Add<QWidget>(m_stackedWidget, "m_pageEdit"));
    roomPreview = Add<QLabel>(this, "roomPreview");
    m_previewPageMeetingName = Add<QLabel>(this, "m_previewPageMeetingName");
    m_previewPageDate = Add<QLabel>(this, "m_previewPageDate");
    m_previewPageUserList = Add<QLabel>(this, "m_previewPageUserList");
    m_editMeetingValidatePushButton = Add<QPushButton>(this, "m_editMeetingValidatePushButton");
}

void C_TSavePanel::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TSavePanel::Retranslate"));
}
