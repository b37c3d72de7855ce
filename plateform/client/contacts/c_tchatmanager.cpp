/*
 * Creates, finds, ends and finally deletes the chats. Private chats, whether opened here or
 * announced by another user, pass through Register into the map and are then announced with
 * NewChat; the room chat stays apart in m_roomChat and is announced under id 0. An ended private
 * chat leaves the map but lives on in m_endedChats until the manager is destroyed. A room chat is
 * ended on leaving the meeting and replaced when the next one is created.
 */
#include "c_tchatmanager.h"

#include "c_tcalltrace.h"
#include "c_tchatinstance.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "c_troomchat.h"
#include "c_tsynchchat.h"
#include "i_tserversmanager.h"
#include "s_tbuffmessage.h"
#include "s_tmessage.h"
#include "tguithread.h"
#include "tlog.h"

#include <QCoreApplication>

namespace {
const QString kNickSeparator = QStringLiteral("#|:|~");

bool InTable()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsInTable();
}
}  // namespace

// The controller's shutdown order is followed through this entry.
C_TChatManager::~C_TChatManager()
{
    TTRACE(QStringLiteral("C_TChatManager::~C_TChatManager"));
    // Gathered first: a chat may sit in the map under several entries, and in no two lists.
    QList<C_TChatInstance*> owned = m_endedChats;
    // The contains() checks keep a chat found in several places from being deleted twice.
    for (C_TChatInstance* chat : m_chats)
        if (!owned.contains(chat)) owned.append(chat);
    if (m_roomChat && !owned.contains(m_roomChat)) owned.append(m_roomChat);
    // The containers are emptied before the deletion, so a lookup made while chats are being
    // destroyed finds no dangling pointer.
    m_chats.clear();
    m_endedChats.clear();
    m_roomChat = nullptr;
    qDeleteAll(owned);
}

// The servers manager has precedence; the room is asked only when there is none, and 0 means that
// neither exists.
quint64 C_TChatManager::RoomOwnerId()
{
    if (auto* servers = I_TServersManager::Get())
        return static_cast<quint64>(servers->GetRoomOwnerID());
    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    return room ? room->GetOwnerID() : 0;
}

// Chat id and contact id have to be final by now: the first is the map key, the second names the
// files LoadHistory reads. LoadHistory also empties the history first, so join lines written while
// the chat was being set up do not remain. Callers emit NewChat afterwards, when the chat can be
// found and its history is loaded.
void C_TChatManager::Register(C_TChatInstance* chat)
{
    m_chats.insert(chat->GetChatId(), chat);
    if (InTable()) chat->JoinAMeeting();
    chat->LoadHistory();
}

C_TChatInstance* C_TChatManager::CreatePrivateChat(quint64 contactId, const QString& room, bool emitNewChat)
{
    TASSERT_GUI_THREAD();
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (!server) {
        TLOG_WARNING(QStringLiteral("C_TChatManager::CreatePrivateChat() no contact server: no chat with 0x") +
                     QString::number(contactId, 16));
        return nullptr;
    }
    auto* chat = new C_TChatInstance(server->GetMyContactId());
    // With contact 0 the chat has the local user as its only member, and GetPrivateChat does not
    // find it.
    if (contactId != 0) {
        chat->AddMember(contactId);
        chat->SetContactId(contactId);
    }
    Register(chat);
    if (emitNewChat) emit NewChat(chat->GetChatId(), static_cast<qint64>(chat->GetOwnerId()), room);
    return chat;
}

C_TChatInstance* C_TChatManager::ReceiveChat(qint64 chatId, quint64 ownerId, const QList<quint64>& members)
{
    TASSERT_GUI_THREAD();
    quint64 contact = 0;
    if (members.size() == 2) {
        C_TContactServer* server = C_TContactServer::GetInstance();
        const quint64 own = server ? server->GetMyContactId() : 0;
        // The contact is the member who is not the local user: with own id 5, {5, 9} gives 9. An
        // existing chat with that contact is returned as it is, under its own id and without
        // NewChat. Any other number of members leaves the contact at 0 and makes a new chat.
        contact = members[0] != own ? members[0] : members[1];
        if (C_TChatInstance* existing = GetPrivateChat(contact)) return existing;
    }
    auto* chat = new C_TChatInstance(ownerId);
    // Replaces the id generated by the constructor with the received one, before Register uses it
    // as the key.
    chat->SetChatId(chatId);
    chat->SetMembers(members);
    if (contact != 0) chat->SetContactId(contact);
    Register(chat);
    emit NewChat(chatId, static_cast<qint64>(ownerId), QString());
    return chat;
}

C_TChatInstance* C_TChatManager::GetChat(qint64 chatId, quint64 ownerId) const
{
    // The room chat is not in the map, so id 0 is checked here first.
    if (chatId == 0 && m_roomChat && m_roomChat->GetOwnerId() == ownerId) return m_roomChat;
    // Several chats can share an id; the owner tells them apart.
    for (C_TChatInstance* chat : m_chats.values(chatId))
        if (chat->GetOwnerId() == ownerId) return chat;
    return nullptr;
}

C_TChatInstance* C_TChatManager::GetPrivateChat(quint64 contactId) const
{
    if (!C_TContactServer::GetInstance()) return nullptr;
    // The size test keeps out a chat that has grown beyond two members or lost one, even if its
    // contact id still matches.
    for (C_TChatInstance* chat : m_chats)
        if (chat->GetMembers().size() == 2 && chat->GetContactId() == contactId) return chat;
    return nullptr;
}

// Compares pointers rather than looking up the id, which removes every entry of the chat. The chat
// itself is not deleted.
void C_TChatManager::RemoveChat(C_TChatInstance* chat)
{
    TASSERT_GUI_THREAD();
    for (auto it = m_chats.begin(); it != m_chats.end();) {
        if (it.value() == chat) it = m_chats.erase(it);
        else ++it;
    }
}

void C_TChatManager::EndChat(C_TChatInstance* chat)
{
    TASSERT_GUI_THREAD();
    if (!chat) return;
    chat->SetEnded();
    RemoveChat(chat);
    // Kept rather than deleted, so pointers still held elsewhere stay valid. The room chat remains
    // in m_roomChat instead, until CreateRoomChat replaces it.
    if (chat != m_roomChat && !m_endedChats.contains(chat)) m_endedChats.append(chat);
    emit chat->EndOfChat();
}

QString C_TChatManager::GetMemberNick(quint64 userId) const
{
    C_TMain* main = C_TMain::Get();
    C_TContactManager* contacts = main ? main->GetContactManager() : nullptr;
    const QString unknown = QCoreApplication::translate("ChatClass", "Inconnu");
    const QString nick = contacts ? contacts->GetNickById(userId) : unknown;
    // The translated "unknown" text doubles as the sign that the contact manager has no nick, so
    // it must stay equal to what GetNickById returns in that case. Only then is a nick stored by
    // SetMembersNick used.
    if (nick == unknown && m_memberNicks.contains(userId)) return m_memberNicks.value(userId);
    return nick;
}

void C_TChatManager::SetMembersNick(const QList<quint64>& members, const QString& nicks)
{
    TASSERT_GUI_THREAD();
    // Nicks match members by position, hence the empty parts are kept: for {7, 8, 9} and the parts
    // "a", "", "b", 7 gets "a", 9 gets "b" and 8 keeps what it had. Too few parts reject the whole
    // list before anything is stored; surplus ones are ignored.
    const QStringList parts = nicks.split(kNickSeparator, Qt::KeepEmptyParts);
    if (parts.size() < members.size()) {
        TLOG_ERROR(QStringLiteral("C_TChatManager::SetMembersNick() Bad list size"));
        return;
    }
    for (int i = 0; i < members.size(); ++i)
        if (!parts[i].isEmpty()) m_memberNicks.insert(members[i], parts[i]);
}

// The user stays a member of the chat; MemberChanged only makes listeners look at the members
// again. With clear set, the pending invitation is dropped too.
void C_TChatManager::UserLeaveMeeting(quint64 userId, bool clear)
{
    TASSERT_GUI_THREAD();
    for (C_TChatInstance* chat : m_chats) {
        if (!chat->HasMember(userId)) continue;
        emit chat->MemberChanged();
        if (!clear) continue;
        TLOG2(QStringLiteral("C_TChatInstance::UserLeaveMeeting() 0x") + QString::number(userId, 16));
        chat->ClearInvitePending();
    }
}

void C_TChatManager::LeaveMeeting()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TChatManager::LeaveMeeting"));
    // A copy: a slot of the signals may change the map.
    for (C_TChatInstance* chat : m_chats.values()) chat->LeaveMeeting();
    // Private chats outlive the meeting, the room chat does not. The IsEnded test prevents a
    // second EndOfChat, since an ended room chat stays in m_roomChat.
    if (m_roomChat && !m_roomChat->IsEnded()) EndChat(m_roomChat);
}

void C_TChatManager::CreateRoomChat(quint64 ownerId)
{
    TASSERT_GUI_THREAD();
    for (C_TChatInstance* chat : m_chats.values()) chat->JoinAMeeting();
    if (C_TRoomChat* previous = m_roomChat) {
        // Cleared before EndOfChat is emitted, so a slot that asks for the room chat does not get
        // the one that is ending.
        m_roomChat = nullptr;
        previous->SetEnded();
        RemoveChat(previous);
        emit previous->EndOfChat();
        // Panels attached to it detach on EndOfChat; the event loop deletes it after that.
        previous->deleteLater();
    }
    m_roomChat = new C_TRoomChat(ownerId);
    m_roomChat->JoinAMeeting();
}

S_TMessage* C_TChatManager::LoadRoomChatFromSave(const QString& folder)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TChatManager::LoadRoomChatFromSave(%1)").arg(folder));
    CreateRoomChat(RoomOwnerId());
    S_TMessage* message = m_roomChat->Load(folder);
    // Announced after Load, so listeners find the saved lines already in place.
    emit NewChat(0, static_cast<qint64>(m_roomChat->GetOwnerId()), QString());
    return message;
}

// A null message is valid and gives an empty room chat with the result true; a message of another
// type gives false. In each case the room chat is created and NewChat emitted, so the result
// reports only on the content. The message is not deleted here.
bool C_TChatManager::LoadRoomChatFromServer(S_TMessage* allChat)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TChatManager::LoadRoomChatFromServer(%1)")
               .arg(allChat ? QString::number(allChat->GetType()) : QStringLiteral("none")));
    CreateRoomChat(RoomOwnerId());
    bool result = true;
    if (const auto* body = dynamic_cast<const S_TBuffMessage*>(allChat)) {
        C_TSynchChat synch;
        if (!synch.Deserialize(body->m_buff)) {
            TLOG_ERROR(QStringLiteral("C_TChatManager::LoadRoomChatFromServer() > deserialize format error"));
            result = false;
        }
        // Oldest first in the blob: each line goes in front, so the newest ends first.
        C_TChatHistory* history = m_roomChat->GetHistory();
        // With entries A, B, C from oldest to newest, the history becomes C, B, A. Entry times are
        // UTC milliseconds and are converted to the local time that lines keep.
        for (const C_TSynchChat::S_TEntry& entry : synch.GetEntries())
            history->Prepend(new C_TChatLine(C_TChatLine::kMessage, entry.m_uid, QString::fromUtf8(entry.m_text),
                                             QDateTime::fromMSecsSinceEpoch(entry.m_time, Qt::UTC).toLocalTime(),
                                             entry.m_zone));
    } else if (allChat) {
        TLOG_ERROR(QStringLiteral("C_TChatManager::LoadRoomChatFromServer() > deserialize format error"));
        result = false;
    }
    emit NewChat(0, static_cast<qint64>(m_roomChat->GetOwnerId()), QString());
    return result;
}
