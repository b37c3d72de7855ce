/*
 * Makes a frameless tool window that stays on top, and records each request made to it; only
 * OnClose also acts on the window.
 */
#include "c_trecord_on.h"

#include "c_tcalltrace.h"

C_TRecord_On::C_TRecord_On(QWidget* window)
    : QWidget(window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("RecordOn"));
    TSTANDIN(QStringLiteral("C_TRecord_On::C_TRecord_On"));
}

void C_TRecord_On::CheckButton()
{
    TSTANDIN(QStringLiteral("C_TRecord_On::CheckButton"));
}

void C_TRecord_On::ShowContent()
{
    TSTANDIN(QStringLiteral("C_TRecord_On::ShowContent"));
}

void C_TRecord_On::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TRecord_On::Retranslate"));
}

void C_TRecord_On::OnClose()
{
    TSTANDIN(QStringLiteral("C_TRecord_On::OnClose"));
    // close() hides the window without destroying it, since the constructor sets no
    // WA_DeleteOnClose, so it can be shown again.
    close();
}
