#pragma once
#include "c_twidgetlua.h"
#include "ui_joinpanel.h"

#include <QObject>

// The small panel on which a user types a room code. The main window connects the button
// and the code field's Return to its join; the panel holds the form, its texts, its error line
// and its focus rule.
class C_TJoinPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    // No error shown yet.
    static constexpr int kNoError = -1;
    // The code field was empty.
    static constexpr int kErrorNoCode = 0;

    C_TJoinPanel(QWidget* parent, I_TAdminGUI* gui);
    ~C_TJoinPanel() override;

    Ui_JoinPanel& GetUi() { return m_ui; }
    // The line edit inside the code field.
    QLineEdit* GetCodeEdit() const { return m_ui.m_codeEdit->GetWidget(); }

    // The code field's placeholder.
    void RefreshTexts();
    // The button's text, the placeholder, then the last error again in the new language.
    void Retranslate();
    // Records the code; code 0 writes its text into the error line and shows it. Other codes
    // have no text and change nothing visible.
    void SetError(int code);
    int GetError() const { return m_lastError; }

    // The code field's line edit.
    void GiveFocus() override;

private:
    Ui_JoinPanel m_ui;
    int m_lastError = kNoError;
};
