/*
 * Sets up the room code form and keeps its last error code, so that a language change can rebuild
 * both the placeholder and a shown error.
 */
#include "c_tjoinpanel.h"

#include <QCoreApplication>

namespace {
const char* const kJoinContext = "JoinPanel";
}

C_TJoinPanel::C_TJoinPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    m_ui.setupUi(this);
    m_ui.error_label->hide();
    RefreshTexts();
}

C_TJoinPanel::~C_TJoinPanel() = default;

void C_TJoinPanel::RefreshTexts()
{
    GetCodeEdit()->setPlaceholderText(QCoreApplication::translate(kJoinContext, "Enter the invitation code"));
}

void C_TJoinPanel::Retranslate()
{
    m_ui.retranslateUi(this);
    RefreshTexts();
    SetError(m_lastError);  // a shown error in the new language
}

void C_TJoinPanel::SetError(int code)
{
    // Stored before the early return, so that Retranslate can replay it; the initial -1 replays as
    // nothing.
    m_lastError = code;
    if (code != kErrorNoCode) return;
    m_ui.error_label->setText(QCoreApplication::translate(kJoinContext, "Veuillez entrer le code de la salle."));
    m_ui.error_label->show();
}

void C_TJoinPanel::GiveFocus() { GetCodeEdit()->setFocus(); }
