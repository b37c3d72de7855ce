#pragma once

// The chat of a table. The body is a stand-in until the synchronisation exchange is built.
class C_TTableChatManager
{
public:
    C_TTableChatManager() = default;
    ~C_TTableChatManager();
};
