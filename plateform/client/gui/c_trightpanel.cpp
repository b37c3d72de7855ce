/*
 * Builds the right panel's widgets in the constructor and keeps them in public pointers for the
 * main window to use directly. Tab changes flow from the tab widget's signal to OnTabChanged,
 * which records the new index. SetUndoRedoEnabled is the one operation that changes widgets after
 * construction; the others record their call.
 */
#include "c_trightpanel.h"

#include "c_tcalltrace.h"
#include "c_tchatpanel.h"
#include "tshellwidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using TShellWidgets::Add;

C_TRightPanel::C_TRightPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    setObjectName(QStringLiteral("RightPanel"));
    tabWidget = Add<QTabWidget>(this, "tabWidget");
    // The order of the addTab calls fixes the tab indexes: webcams 0, chat 1, participants 2. Code
    // that selects or compares a tab by number depends on it.
    tabWebcams = Add<QWidget>(tabWidget, "tabWebcams");
    new QVBoxLayout(tabWebcams);
    tabWidget->addTab(tabWebcams, tr("WEBCAMS"));
    tabWidget->addTab(Add<QWidget>(tabWidget, "tabChat"), tr("Tchat"));
    tabWidget->addTab(Add<QWidget>(tabWidget, "tabParticipants"), tr("QVR_Users_list"));
    // Connected after the tabs are in place: adding the first tab moves the current index from -1
    // to 0 and emits currentChanged, which would otherwise reach OnTabChanged during construction.
    connect(tabWidget, &QTabWidget::currentChanged, this, &C_TRightPanel::OnTabChanged);
    user_icon = Add<QLabel>(this, "user_icon");
    user_icon_2 = Add<QLabel>(this, "user_icon_2");
    m_leaveTable = Add<QPushButton>(this, "m_leaveTable");
    table_icon = Add<QLabel>(this, "table_icon");
    m_close = Add<QPushButton>(this, "m_close");
    room_code = Add<QLabel>(this, "room_code");
    m_lockRoom = Add<QCheckBox>(this, "m_lockRoom");
    // Allows the partially checked state, so code reading this box should use checkState():
    // isChecked() is also true when the box is only partially checked.
    m_lockRoom->setTristate(true);
    m_confidentialRoom = Add<QCheckBox>(this, "m_confidentialRoom");
    m_magnetroom = Add<QCheckBox>(this, "m_magnetroom");
    m_FollowCheckBox = Add<QCheckBox>(this, "m_FollowCheckBox");
    labelForceFollow = Add<QLabel>(this, "labelForceFollow");
    m_mediaFollowCheckBox = Add<QCheckBox>(this, "m_mediaFollowCheckBox");
    labelTakeMic = Add<QLabel>(this, "labelTakeMic");
    m_undo = Add<QPushButton>(this, "m_undo");
    m_redo = Add<QPushButton>(this, "m_redo");
    m_roomChatPanel = Add<C_TChatPanel>(this, "roomChatPanel");
    m_refreshTimer.setObjectName(QStringLiteral("m_refreshTimer"));
    // The follow boxes' flash: a timer left at Qt's default of 0 ms would fire on every pass
    // of the event loop and keep a core busy for as long as a session is open.
    m_refreshTimer.setInterval(kFlashMs);
}

void C_TRightPanel::FinishSetup()
{
    TSTANDIN(QStringLiteral("C_TRightPanel::FinishSetup"));
}

void C_TRightPanel::FinishLayout()
{
    TSTANDIN(QStringLiteral("C_TRightPanel::FinishLayout"));
}

void C_TRightPanel::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TRightPanel::Retranslate"));
}

// Each flag drives its own button, so (true, false) leaves undo usable and greys redo. Needs the
// buttons made by the constructor.
void C_TRightPanel::SetUndoRedoEnabled(bool undo, bool redo)
{
    m_undo->setEnabled(undo);
    m_redo->setEnabled(redo);
}

void C_TRightPanel::UpdateUserCount()
{
    TSTANDIN(QStringLiteral("C_TRightPanel::UpdateUserCount"));
}

void C_TRightPanel::onClose()
{
    TSTANDIN(QStringLiteral("C_TRightPanel::onClose"));
}

// Receives the index of the newly current tab, for example 1 when the chat is chosen, and -1 if
// the last tab is ever removed.
void C_TRightPanel::OnTabChanged(int tab)
{
    TSTANDIN(QStringLiteral("C_TRightPanel::OnTabChanged(%1)").arg(tab));
}
