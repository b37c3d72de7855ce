#include "c_tchatmanager.h"

#include "c_tplaceholderjournal.h"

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
