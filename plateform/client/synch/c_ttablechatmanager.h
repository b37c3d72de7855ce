#pragma once
#include <QtGlobal>

// The chat of a table. The body is a stand-in until the synchronisation exchange is built.
class C_TTableChatManager
{
public:
    Q_DISABLE_COPY(C_TTableChatManager)
    C_TTableChatManager() = default;
    ~C_TTableChatManager();
};
