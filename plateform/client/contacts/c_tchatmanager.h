#pragma once
#include <QObject>
#include <QString>
#include <QtGlobal>

class C_TChatInstance;
class S_TMessage;

// The chats. The body is a stand-in until chat is built: it records its calls in the call
// trace. NewChat announces a chat to the chat widgets (the contact panel's entries).
class C_TChatManager : public QObject
{
    Q_OBJECT
public:
    Q_DISABLE_COPY(C_TChatManager)
    C_TChatManager() = default;
    ~C_TChatManager();

    void UserLeaveMeeting(quint64 userId, int a, int b);
    void LeaveMeeting();
    // The room chat of a table loaded from a save: the message to send to the server, or
    // none (the caller deletes it). Records "C_TChatManager::LoadRoomChatFromSave(<folder>)".
    S_TMessage* LoadRoomChatFromSave(const QString& folder);
    // The room chat from an ALL_CHAT message; none gives an empty chat. Records
    // "C_TChatManager::LoadRoomChatFromServer(<type or none>)"; true. Makes an empty room
    // chat when there is none (the dump is not read yet).
    bool LoadRoomChatFromServer(S_TMessage* allChat);
    // The current room's chat, or null before the table's chat has arrived.
    C_TChatInstance* GetRoomChat() const { return m_roomChat; }

signals:
    void NewChat(qint64 chatId, qint64 ownerId, const QString& name);

private:
    C_TChatInstance* m_roomChat = nullptr;  // owned
};
