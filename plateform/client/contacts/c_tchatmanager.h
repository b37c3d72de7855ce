#pragma once
#include "c_troomchat.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QtGlobal>

class S_TMessage;

// Every conversation of the signed-in user: the private chats, by chat id (several may share
// one), and the room chat of the current table. Owns them all; an ended chat leaves the map
// and stays owned until the manager goes, so a panel can still read it. GUI thread only.
class C_TChatManager : public QObject
{
    Q_OBJECT
public:
    C_TChatManager() = default;
    ~C_TChatManager() override;
    Q_DISABLE_COPY(C_TChatManager)

    // A chat owned by the local user; null with a WARNING line without a contact-server
    // connection (no own id to send from).
    C_TChatInstance* CreatePrivateChat(quint64 contactId, const QString& room, bool emitNewChat);
    // The chat of an incoming contact message, found or made.
    C_TChatInstance* ReceiveChat(qint64 chatId, quint64 ownerId, const QList<quint64>& members);
    C_TChatInstance* GetChat(qint64 chatId, quint64 ownerId) const;
    C_TChatInstance* GetPrivateChat(quint64 contactId) const;
    // Takes the chat out of the map, never deletes it.
    void RemoveChat(C_TChatInstance* chat);
    // Sets ended, takes the chat out of the map and signals EndOfChat.
    void EndChat(C_TChatInstance* chat);

    QString GetMemberNick(quint64 userId) const;
    void SetMembersNick(const QList<quint64>& members, const QString& nicks);

    void UserLeaveMeeting(quint64 userId, bool clear);
    void LeaveMeeting();

    void CreateRoomChat(quint64 ownerId);
    // The caller owns the message to queue, or gets null.
    S_TMessage* LoadRoomChatFromSave(const QString& folder);
    bool LoadRoomChatFromServer(S_TMessage* allChat);
    // The current table's chat, or null before the first table.
    C_TRoomChat* GetRoomChat() const { return m_roomChat; }
    QList<C_TChatInstance*> GetChats() const { return m_chats.values(); }

signals:
    void NewChat(qint64 chatId, qint64 ownerId, const QString& room);

private:
    // The room's owner as the room servers gave it.
    static quint64 RoomOwnerId();
    // Inserts, joins the meeting when a table runs, loads the months.
    void Register(C_TChatInstance* chat);

    QMultiMap<qint64, C_TChatInstance*> m_chats;  // owned
    C_TRoomChat* m_roomChat = nullptr;            // owned
    QMap<quint64, QString> m_memberNicks;
    QList<C_TChatInstance*> m_endedChats;  // owned: out of m_chats, still read by panels
};
