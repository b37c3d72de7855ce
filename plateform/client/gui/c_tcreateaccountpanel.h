#pragma once
#include "c_twidgetlua.h"
#include "ui_createaccountpanel.h"

#include <QObject>

// The panel on which a new user creates an account, reached from the login panel with the
// typed address. It proposes a nickname, keeps the address read-only, hides the optional
// fields, shows its captions only on a tall parent and leads back to the login panel. The
// request itself, the terms box and link and the back end's answer belong to the main window.
class C_TCreateAccountPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    static constexpr int kNicknameMaxLength = 16;
    // Captions show only on a parent taller than this.
    static constexpr int kCaptionMinParentHeight = 800;

    C_TCreateAccountPanel(QWidget* parent, I_TAdminGUI* gui);
    ~C_TCreateAccountPanel() override;

    Ui_CreateAccountPanel& GetUi() { return m_ui; }

    // The eight placeholders and the link colour of the way back.
    void RefreshTexts();
    void Retranslate();

    // The e-mail field, or the password field while the e-mail field is disabled (always).
    void GiveFocus() override;
    // Shows the four captions on a parent taller than 800 pixels, hides them otherwise, then
    // places the panel.
    void Reposition(int parentWidth, int parentHeight) override;

    // The nickname proposed for an address: empty when the address has no "@" after its first
    // character.
    static QString ProposeNickname(const QString& email);

public slots:
    // Fills the nickname from the e-mail field, unless one is already there.
    void onEmailEntered();
    void backLoginClick();
    void ShowPwd(int state);

private:
    Ui_CreateAccountPanel m_ui;
    int m_formHeight = 0;  // the form's own height, captions shown
};
