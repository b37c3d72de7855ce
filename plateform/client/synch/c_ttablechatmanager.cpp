#include "c_ttablechatmanager.h"

#include "c_tcalltrace.h"

C_TTableChatManager::~C_TTableChatManager()
{
    TSTANDIN(QStringLiteral("C_TTableChatManager::~C_TTableChatManager"));
}
