#include "c_ttablechatmanager.h"

#include "c_tplaceholderjournal.h"

C_TTableChatManager::~C_TTableChatManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TTableChatManager::~C_TTableChatManager"));
}
