#include "c_thomeedit.h"

#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "i_tpackagemanager.h"
#include "tguithread.h"

#include <QLineEdit>
#include <QVBoxLayout>

C_THomeEdit::C_THomeEdit(QWidget* parent, I_TAdminGUI* gui, int number) : C_TWidgetLua(parent, gui), m_number(number)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_edit = new QLineEdit(this);
    m_edit->lower();
    m_layout->addWidget(m_edit);
    // GiveFocus on the panel puts the caret in the field, so that typing reaches it.
    setFocusProxy(m_edit);
    // Hidden until the script shows it; the keys stay with the table.
    C_TWidgetLua::SetVisible(false);
    connect(m_edit, &QLineEdit::returnPressed, this, &C_THomeEdit::onPressed);
}

C_THomeEdit::~C_THomeEdit() = default;

void C_THomeEdit::onPressed()
{
    TASSERT_GUI_THREAD();
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    if (!bridge) return;
    // The bridge refuses 0 and reports a missing function and script errors itself.
    bridge->CallPropertyEvent(QStringLiteral("_G.EditOnReturnPressed()"), quint32(m_number));
}
