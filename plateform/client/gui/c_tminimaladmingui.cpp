/*
 * Drives the controller from a window that is not shown. The first core message, through either
 * message method, starts a 100 ms single shot; its timeout calls Start on the controller and then
 * begins the 30 ms tick that calls Update. A quit message from the core becomes a stop request.
 */
#include "c_tminimaladmingui.h"

#include "c_tmain.h"
#include "tguimessagecodes.h"

#include <QMainWindow>

C_TMinimalAdminGUI::C_TMinimalAdminGUI() : m_window(new QMainWindow())
{
    m_window->setWindowTitle(QStringLiteral("Qellan"));
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(100);
    m_tick.setInterval(30);
    connect(&m_startTimer, &QTimer::timeout, this, &C_TMinimalAdminGUI::OnStartTimer);
    connect(&m_tick, &QTimer::timeout, this, [] {
        if (C_TMain* main = C_TMain::Get()) main->Update();
    });
}

C_TMinimalAdminGUI::~C_TMinimalAdminGUI()
{
    delete m_window;
}

void C_TMinimalAdminGUI::ShutGUI()
{
    // The tick keeps running: the steps after the shutdown end the process.
}

void C_TMinimalAdminGUI::RestartApp()
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    // Marked before the stop is requested, so that the exit already knows it must restart.
    main->SetRestartAfterExit(true);
    main->RequestStop();
}

void C_TMinimalAdminGUI::MessageFromCoreForceAsynch(qint32 code, qint64, const QString&)
{
    OnCoreMessage(code);
}

void C_TMinimalAdminGUI::MessageFromCore(qint32 code, qint64, const QString&)
{
    OnCoreMessage(code);
}

void C_TMinimalAdminGUI::OnCoreMessage(qint32 code)
{
    // Later messages do not restart the timer, so Start is triggered once.
    if (!m_coreSpoke) {
        m_coreSpoke = true;
        m_startTimer.start();
    }
    // The core's "quit now"; the window's quit sets the stop request.
    if (code == TGuiMessage::CORE_QUIT)
        if (C_TMain* main = C_TMain::Get()) main->RequestStop();
}

void C_TMinimalAdminGUI::OnStartTimer()
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    main->Start();
    // Started after Start, so that no Update reaches a controller not yet started.
    m_tick.start();
}

QSize C_TMinimalAdminGUI::GetWindowSize()
{
    return m_window->size();
}

QWidget* C_TMinimalAdminGUI::GetParentWidget()
{
    return m_window;
}
