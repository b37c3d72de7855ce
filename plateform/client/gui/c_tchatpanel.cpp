/*
 * Holds the attached chat through a QPointer, so GetChat returns null once that chat is destroyed;
 * each attachment is traced.
 */
#include "c_tchatpanel.h"

#include "c_tcalltrace.h"
#include "c_tchatinstance.h"

C_TChatPanel::C_TChatPanel(QWidget* parent) : QWidget(parent) {}

void C_TChatPanel::SetChat(C_TChatInstance* chat)
{
    m_chat = chat;
    TSTANDIN(QStringLiteral("C_TChatPanel::SetChat(%1,%2)")
                 .arg(objectName(), chat ? QStringLiteral("set") : QStringLiteral("null")));
}

C_TChatInstance* C_TChatPanel::GetChat() const
{
    return m_chat;
}
