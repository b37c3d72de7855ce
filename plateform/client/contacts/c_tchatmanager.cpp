#include "c_tchatmanager.h"

#include "c_tplaceholderjournal.h"
#include "s_tmessage.h"

C_TChatManager::~C_TChatManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TChatManager::~C_TChatManager"));
}

void C_TChatManager::UserLeaveMeeting(quint64 userId, int a, int b)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TChatManager::UserLeaveMeeting(%1,%2,%3)").arg(userId).arg(a).arg(b));
}

void C_TChatManager::LeaveMeeting()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TChatManager::LeaveMeeting"));
}

S_TMessage* C_TChatManager::LoadRoomChatFromSave(const QString& folder)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TChatManager::LoadRoomChatFromSave(%1)").arg(folder));
    return nullptr;
}

bool C_TChatManager::LoadRoomChatFromServer(S_TMessage* allChat)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TChatManager::LoadRoomChatFromServer(%1)")
                                      .arg(allChat ? QString::number(allChat->GetType()) : QStringLiteral("none")));
    return true;
}
