#include "c_tchatmanager.h"

#include "c_tcalltrace.h"
#include "c_tchatinstance.h"
#include "s_tmessage.h"

C_TChatManager::~C_TChatManager()
{
    TSTANDIN(QStringLiteral("C_TChatManager::~C_TChatManager"));
    delete m_roomChat;
}

void C_TChatManager::UserLeaveMeeting(quint64 userId, int a, int b)
{
    TSTANDIN(QStringLiteral("C_TChatManager::UserLeaveMeeting(%1,%2,%3)").arg(userId).arg(a).arg(b));
}

void C_TChatManager::LeaveMeeting()
{
    TSTANDIN(QStringLiteral("C_TChatManager::LeaveMeeting"));
}

S_TMessage* C_TChatManager::LoadRoomChatFromSave(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TChatManager::LoadRoomChatFromSave(%1)").arg(folder));
    return nullptr;
}

bool C_TChatManager::LoadRoomChatFromServer(S_TMessage* allChat)
{
    TSTANDIN(QStringLiteral("C_TChatManager::LoadRoomChatFromServer(%1)")
                 .arg(allChat ? QString::number(allChat->GetType()) : QStringLiteral("none")));
    if (!m_roomChat) m_roomChat = new C_TChatInstance();
    return true;
}
