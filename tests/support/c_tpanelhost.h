#pragma once
// A stand-in main window for the panel tests: a plain top-level widget that parents the
// login, account-creation, join and contact panels, and the window interface that hands them out (the
// rest recorded as C_TRecordingAdminGUI does). The panels are made by MakePanels, so a test
// can create the controller first.
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_trecordingadmingui.h"

#include <QWidget>

#include <memory>

class C_TPanelHost : public C_TRecordingAdminGUI
{
public:
    explicit C_TPanelHost(const QSize& size = QSize(1024, 900)) : m_window(std::make_unique<QWidget>())
    {
        m_window->resize(size);
    }

    void MakePanels()
    {
        m_login = new C_TLoginPanel(m_window.get(), this);
        m_account = new C_TCreateAccountPanel(m_window.get(), this);
        m_join = new C_TJoinPanel(m_window.get(), this);
        m_contacts = new C_TContactPanel(m_window.get(), this);
    }

    QWidget* Window() const { return m_window.get(); }
    C_TLoginPanel* Login() const { return m_login; }
    C_TCreateAccountPanel* Account() const { return m_account; }
    C_TJoinPanel* Join() const { return m_join; }
    C_TContactPanel* Contacts() const { return m_contacts; }

    QWidget* GetParentWidget() override { return m_window.get(); }
    C_TLoginPanel* GetLoginPanel() override { return m_login; }
    C_TCreateAccountPanel* GetCreateAccountPanel() override { return m_account; }
    C_TJoinPanel* GetJoinPanel() override { return m_join; }
    C_TContactPanel* GetContactPanel() override { return m_contacts; }

private:
    std::unique_ptr<QWidget> m_window;  // owns the panels
    C_TLoginPanel* m_login = nullptr;
    C_TCreateAccountPanel* m_account = nullptr;
    C_TJoinPanel* m_join = nullptr;
    C_TContactPanel* m_contacts = nullptr;
};
