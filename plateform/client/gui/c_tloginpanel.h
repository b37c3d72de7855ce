#pragma once
#include "c_twidgetlua.h"
#include "ui_loginpanel.h"

#include <QObject>
#include <QPixmap>

// The sign-in panel, in two steps: the user types an e-mail address; the panel asks the back
// end whether an account exists; a known address opens the password step on this panel, any
// other answer hands the address to the account-creation panel. The main window connects the
// login button and the links to its own slots, starts the actual login and writes the error
// line; the panel never shows an error itself.
class C_TLoginPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TLoginPanel(QWidget* parent, I_TAdminGUI* gui);
    ~C_TLoginPanel() override;

    Ui_LoginPanel& GetUi() { return m_ui; }

    // The e-mail field editable; the password row, the eye box, the change-account link and
    // the auto-connect frame hidden.
    void ShowEmailStep();
    // The e-mail locked; the password row, the eye box, the change-account link and the
    // auto-connect frame shown.
    void ShowPasswordStep();
    // True while the panel is at its e-mail step; false from construction until a step is set.
    bool IsEmailStep() const { return m_emailStep; }
    // True while the existence check of EmailEntered waits for the back end.
    bool IsCheckingEmail() const { return m_checkingEmail; }

    // The link colour and the current e-mail into the link labels, and the two placeholders.
    void RefreshTexts();
    // The form's texts again, then RefreshTexts.
    void Retranslate();
    void UpdateLanguageIcon(const QPixmap& icon);

    // Shows or hides, hands the focus to the renderer widget, and when showing focuses the
    // panel and then the e-mail field (which a disabled field refuses).
    void SetVisible(bool visible) override;

public slots:
    // At the e-mail step: the existence check, then the password step or the account panel.
    // Otherwise only moves the focus to the password field.
    void EmailEntered();
    void changeAccountClick();
    void ShowPwd(int state);

private:
    static QString LinkColour();

    Ui_LoginPanel m_ui;
    bool m_emailStep = false;
    // Guards the existence check: the back-end client runs the event loop while it waits, so a
    // second Return or login click must not start a second request.
    bool m_checkingEmail = false;
};
