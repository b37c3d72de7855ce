#pragma once
#include "c_twidgetlua.h"

class QLineEdit;
class QVBoxLayout;

// The panel behind a script's one-line editor: a line edit that scripts place like any
// panel. Return in it calls the running package's global EditOnReturnPressed with the
// editor's number, synchronously; the script may drop and collect the editor meanwhile, so
// the wrapper never deletes the panel at once (it uses deleteLater). Born hidden.
// GUI thread only.
class C_THomeEdit : public C_TWidgetLua
{
    Q_OBJECT
public:
    // parent is the main window's widget (may be null); gui may be null.
    C_THomeEdit(QWidget* parent, I_TAdminGUI* gui, int number);
    ~C_THomeEdit() override;

    QLineEdit* GetEdit() const { return m_edit; }
    int GetNumber() const { return m_number; }

public slots:
    // Return or Enter in the field.
    void onPressed();

private:
    QLineEdit* m_edit = nullptr;      // child of the panel
    QVBoxLayout* m_layout = nullptr;  // child of the panel
    int m_number = 0;                 // the editor's identity towards the script
};
