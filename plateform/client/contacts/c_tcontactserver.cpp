/*
 * Holds the signed-in user's connection to the contact server and turns its frames into changes of
 * the contact book, the chats and the GUI. On a tick, Update gathers the received bytes in
 * m_receiveBuffer, cuts frames from them and hands each to Dispatch, which picks the handler by
 * type. Outgoing messages only join m_pending; SendPendingMessages then moves them one at a time
 * through m_inFlight into the base's send buffer. A handler can reach code that releases this very
 * connection, so the steps after such a call first compare g_contactServer with this. Released
 * objects wait in g_released until they can be deleted.
 */
#include "c_tcontactserver.h"

#include "c_tcalltrace.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_tmain.h"
#include "c_tmessagelogger.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_trtt.h"
#include "s_taddcontact.h"
#include "s_tcontactmessage.h"
#include "s_tcontactstatus.h"
#include "s_tmessage.h"
#include "s_tremovecontact.h"
#include "s_trtt.h"
#include "s_tserverconnect.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tcontactpresence.h"
#include "tendreasons.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tresulttext.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QMetaObject>

namespace {
// Release clears this pointer before anything else, so it also tells a running handler whether its
// connection is still the current one.
C_TContactServer* g_contactServer = nullptr;  // GUI thread only
// Released connections not deleted yet (GUI thread only).
QList<C_TContactServer*> g_released;
const QString kClassName = QStringLiteral("C_TContactServer");
// SERVER_CONNECT's info codes the refusal codes name.
constexpr int kInfoAccepted = 0;
constexpr int kInfoSessionFull = 1;
constexpr int kInfoUserBanned = 4;
constexpr int kInfoUserClosed = 6;
constexpr int kInfoUserInvalid = 7;

C_TMain* ServerMain()
{
    return C_TMain::Get();
}

C_TContactManager* ServerContacts()
{
    C_TMain* main = ServerMain();
    return main ? main->GetContactManager() : nullptr;
}

C_TChatManager* ServerChats()
{
    C_TMain* main = ServerMain();
    return main ? main->GetChatManager() : nullptr;
}

void ServerToGui(qint32 code, qint64 value, const QString& text)
{
    // Without a controller the message is dropped silently, so callers need no check of their own.
    if (C_TMain* main = ServerMain()) main->SendToGUI(code, value, text);
}

QString ServerHex(quint64 value)
{
    return QString::number(value, 16);
}

// Core message 14's value: the window's message for the refusal.
int RefusalCode(int info)
{
    switch (info) {
    case kInfoSessionFull: return TJoinResult::ROOM_FULL;
    case kInfoUserBanned: return TJoinResult::OWNER_REFUSED;
    case kInfoUserClosed: return TJoinResult::OWNER_BUSY;
    case kInfoUserInvalid: return TJoinResult::NOT_OPEN_3;
    // Any info without a case above ends here. kInfoAccepted would too, but ServerConnect deals
    // with it before asking for a code.
    default: return TJoinResult::SERVER_ERROR;
    }
}
}  // namespace

C_TContactServer::C_TContactServer(const QString& address) : m_ownAddress(address)
{
    CountInstanceCreated(kClassName);
}

C_TContactServer::~C_TContactServer()
{
    TLOG1(QStringLiteral("C_TContactServer destructor thread stopped ?"));
    // Cleared only when it still points here: after a Release a new connection may already have
    // taken the pointer, and the late deletion of the old one must not wipe it.
    if (g_contactServer == this) g_contactServer = nullptr;
    // The queue owns its raw pointers. The message in flight was taken out of the list when it
    // moved to m_inFlight, so it is not deleted twice.
    qDeleteAll(m_pending);
    m_pending.clear();
    m_inFlight.reset();
    CountInstanceDeleted(kClassName);
}

C_TContactServer* C_TContactServer::CreateMyContactServer(const QString& address, quint32 ipv4, const QList<quint16>& ports)
{
    // While a connection exists, the address and ports passed now are ignored; to connect with
    // other values, Release has to come first.
    if (g_contactServer) return g_contactServer;
    auto* server = new C_TContactServer(address);
    g_contactServer = server;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    // The ports and the key are set before Start, so that the connection thread begins with both
    // in place. Without a back end the key is empty.
    server->Configure(ipv4, ports, backEnd ? backEnd->GetContactCryptKey() : QString());
    server->Start();
    TLOG1(QStringLiteral("C_TContactServer::CreateMyContactServer thread start"));
    return server;
}

C_TContactServer* C_TContactServer::GetInstance()
{
    return g_contactServer;
}

void C_TContactServer::Release(bool immediate)
{
    // With no current connection this step is skipped, but the call still goes on to delete those
    // released earlier.
    if (C_TContactServer* server = g_contactServer) {
        g_contactServer = nullptr;
        server->Disconnect();
        g_released.append(server);
    }
    // The object lives in its connection thread, whose stop it waits for: it is deleted on
    // the GUI thread, after the step now running; at shutdown at once.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue the deletion on, so it is done
    // here as well.
    if (immediate || !app) {
        // The list is copied and emptied before the deletes, so that no code reached from a
        // destructor finds pointers to objects already being destroyed.
        const QList<C_TContactServer*> released = g_released;
        g_released.clear();
        qDeleteAll(released);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [] {
            // Two releases before the event loop runs queue two of these calls: the first deletes
            // both connections and the second finds the list empty. The same holds when an
            // immediate Release came in between.
            const QList<C_TContactServer*> released = g_released;
            g_released.clear();
            qDeleteAll(released);
        },
        Qt::QueuedConnection);
}

void C_TContactServer::Configure(quint32 ipv4, const QList<quint16>& ports, const QString& key)
{
    SetKindNameCache(GetKindName());
    C_TThreadedNetworkClientTCP::Configure(ipv4, ports, TChannel::kContact);
    SetCryptKey(key.toUtf8());
    // The logged size counts four bits for each hexadecimal digit: a key of 64 characters is
    // logged as AES 256.
    if (key.isEmpty())
        TLOG1(QStringLiteral("C_TContactServer::Configure() session Nolu-encrypted"));
    else
        TLOG1(QStringLiteral("C_TContactServer::Configure() session encrypted in AES ") + QString::number(4 * key.size()));
}

void C_TContactServer::SetMyContact(const QString& nick, const QString& idText)
{
    m_ownNick = nick;
    // An empty id changes the nick alone; an id set earlier stays in force.
    if (idText.isEmpty()) return;
    // A quint64 holds sixteen hexadecimal digits, and longer text would overflow the conversion.
    // For example, 00112233445566778899AABBCCDDEEFF becomes 00112233CCDDEEFF, which is then read
    // in base 16.
    const QString digits = idText.size() > 16 ? idText.left(8) + idText.right(8) : idText;
    bool ok = false;
    const quint64 id = digits.toULongLong(&ok, 16);
    m_ownContactId = ok ? id : 0;
    SetUserID(m_ownContactId);
}

QString C_TContactServer::GetKindName()
{
    return QStringLiteral("serverContact#") + m_ownAddress;
}

void C_TContactServer::ReportNetworkStatus(C_TNetworkState* state)
{
    if (!state) {
        C_TMain* main = ServerMain();
        state = main ? main->GetNetworkState() : nullptr;
    }
    if (!state) return;
    const int status = GetStatus();
    // kConnected counts as well, so the entry shows the server as up before ServerConnect has
    // raised the status to kLogged.
    state->SetServerStatus(GetAddressText().trimmed(),
                           status == TConnectionStatus::kConnected || status == TConnectionStatus::kLogged);
}

void C_TContactServer::SendMyStatus(int status)
{
    TTRACE(QStringLiteral("C_TContactServer::SendMyStatus(%1)").arg(status));
    auto* message = new S_TContactStatus();
    message->m_contactId = m_ownContactId;
    // The frame gets one byte, so the status has to lie between 0 and 255; the GUI below receives
    // the int unchanged.
    message->m_status = static_cast<quint8>(status);
    QueueMessage(message);
    // The GUI is told as soon as the message is queued; this waits neither for the sending nor for
    // an answer.
    ServerToGui(TGuiMessage::CORE_CONTACT_STATUS, status, m_ownAddress);
}

void C_TContactServer::SendContactMessage(const QList<quint64>& members, qint64 chatId, quint64 ownerId, quint8 action,
                                          const QString& text)
{
    auto* message = new S_TContactMessage();
    message->m_owner = ownerId;
    // The signed id travels as its unsigned bit pattern and OnContactMessage casts it back, so a
    // negative id survives the trip: -1 goes out as 0xFFFFFFFFFFFFFFFF.
    message->m_chat = static_cast<quint64>(chatId);
    // The time is taken at queueing, so a line held back by a lost connection keeps the moment it
    // was written.
    message->m_time = static_cast<quint64>(C_TClock::WallMs());
    message->m_members = QVector<quint64>(members.begin(), members.end());
    message->m_text = text;
    message->m_action = action;
    QueueMessage(message);
}

void C_TContactServer::QueueMessage(S_TMessage* message)
{
    if (!message) return;
    // The sender is stamped here for all queued messages. SetMyContact must therefore have run
    // before, else the frame carries 0, and a later change of id does not reach messages already
    // waiting.
    message->m_senderId = m_ownContactId;
    m_pending.append(message);
}

void C_TContactServer::Update()
{
    TTRACE(QStringLiteral("C_TContactServer::Update"));
    // A new connection starts afresh: bytes of the old one are no frame of it.
    if (GetConnectedAt() != m_connectedAt) {
        m_connectedAt = GetConnectedAt();
        m_receiveBuffer.clear();
    }
    ReadTcpData(m_receiveBuffer);
    int offset = 0;
    while (g_contactServer == this) {
        S_TMessage* read = nullptr;
        const int result = S_TMessage::ReadFromByte(m_receiveBuffer, offset, read, GetCryptKey());
        if (result == S_TMessage::kReadWait || result == S_TMessage::kReadRejected) break;
        // Ownership is taken at once, so the frame is freed on every way out of the loop body, the
        // early return included.
        std::unique_ptr<S_TMessage> message(read);
        if (!message) break;
        C_TMessageLogger::LogMessage(this, GetKindName(), message.get(), true);
        TLOG3(QStringLiteral("C_TContactServer::Update() > Receive ") + message->ToString());
        Dispatch(message.get());
        // A back-end answer may have signed the user out: this connection is then released
        // and reads nothing more.
        if (g_contactServer != this) return;
        // kReadLast still comes with a message, so the loop ends only after that message has been
        // dispatched.
        if (result == S_TMessage::kReadLast) break;
    }
    // One removal per tick: a backlog is not shifted frame by frame.
    if (offset > 0) m_receiveBuffer.remove(0, offset);
}

void C_TContactServer::Dispatch(S_TMessage* message)
{
    // The handlers cast the message without checking it, so each may be called only under the type
    // it casts to.
    switch (message->GetType()) {
    case S_TAddContact::kType: OnAddContact(message); break;
    case S_TRemoveContact::kType: OnRemoveContact(message); break;
    case S_TContactStatus::kType: ContactStatus(message); break;
    case S_TContactMessage::kType: OnContactMessage(message); break;
    case S_TServerConnect::kType: ServerConnect(message); break;
    case S_TRtt::kType:
        if (C_TRtt* rtt = GetRtt()) rtt->OnRtt(static_cast<const S_TRtt*>(message));
        break;
    default: break;  // CONTACT_LIST and the rest: logged by the reading, nothing else
    }
}

void C_TContactServer::SendPendingMessages()
{
    TTRACE(QStringLiteral("C_TContactServer::SendPendingMessages"));
    // While disconnected nothing is taken from the queue; the messages stay in order for the next
    // connection.
    if (GetStatus() == TConnectionStatus::kDisconnected) return;
    if (C_TRtt* rtt = GetRtt()) rtt->Update();
    // One message per call: three queued messages need at least three ticks, and a newer one never
    // overtakes the one in flight.
    if (!m_inFlight && !m_pending.isEmpty()) {
        m_inFlight.reset(m_pending.takeFirst());
        m_inFlightWritten = false;
    }
    // SendAll also runs with nothing queued, for bytes already in the send buffer, such as those
    // of the probe.
    if (!m_inFlight) {
        SendAll();
        return;
    }
    if (!m_inFlightWritten) {
        // Written once: a refused SendAll must not put the frame into the buffer again.
        if (!TSendMessage(m_inFlight.get())) {
            TLOG_ERROR(QStringLiteral("C_TContactServer::SendPendingMessages() > ") + m_inFlight->ToString().left(80) +
                       QStringLiteral(" (type ") + QString::number(m_inFlight->GetType()) +
                       QStringLiteral(") cannot be written, dropped"));
            // Dropping the message keeps the queue moving: the flag is still false, so the next
            // tick takes up the following message.
            m_inFlight.reset();
            return;
        }
        m_inFlightWritten = true;
    }
    // When this fails, both the message and its written flag are kept, so the next tick skips the
    // writing and goes straight to SendAll again.
    if (!SendAll()) return;
    WaitForSend();
    m_inFlight.reset();
    m_inFlightWritten = false;
}

void C_TContactServer::ServerConnect(S_TMessage* message)
{
    const int info = static_cast<S_TServerConnect*>(message)->m_error_id;
    // Only acceptance raises the status to kLogged. A refusal leaves the status alone here and is
    // passed on to the GUI, the chat manager, the log and the back end.
    if (info == kInfoAccepted) {
        SetStatus(TConnectionStatus::kLogged);
        ServerToGui(TGuiMessage::CORE_CONTACT_STATUS, TContactPresence::ONLINE, m_ownAddress);
        return;
    }
    ServerToGui(TGuiMessage::CORE_CONTACT_CONNECT_RESULT, RefusalCode(info), QString());
    if (C_TChatManager* chats = ServerChats()) chats->LeaveMeeting();
    TLOG_ERROR(QStringLiteral("C_TContactServer::ServerConnect() Server refused connection with error ") +
               ProtocolInfoToString(info));
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(QStringLiteral("CONTACT_CONNECTION_REFUSED"), QString::number(info));
}

void C_TContactServer::ContactStatus(S_TMessage* message)
{
    C_TContactManager* contacts = ServerContacts();
    if (!contacts) return;
    const auto* status = static_cast<S_TContactStatus*>(message);
    const quint64 id = status->m_contactId;
    TLOG2(QStringLiteral("C_TContactServer::ContactStatus() : CONTACT_STATUS ") + contacts->GetEmail(id) +
          QStringLiteral(" : ") + QString::number(status->m_status));
    contacts->SetContactStatus(id, status->m_status);
    // The invitation lookups ask the back end, which may have signed the user out.
    if (g_contactServer != this || !(contacts = ServerContacts())) return;
    // The presence is read back from the book instead of echoing the frame, because the book may
    // give another value, such as UNKNOWN for someone who is not a contact.
    ServerToGui(TGuiMessage::CORE_CONTACT_STATUS, contacts->GetContactStatus(id), contacts->GetEmail(id));
}

void C_TContactServer::OnRemoveContact(S_TMessage* message)
{
    C_TContactManager* contacts = ServerContacts();
    if (!contacts) return;
    // Looked up before the removal: once the entry is gone the id may no longer lead to an
    // address, and the steps below all need it.
    const QString address = contacts->GetEmail(static_cast<S_TRemoveContact*>(message)->m_contactId);
    // A notice for an unknown id, or a second one for a contact already removed, stops here
    // without reaching the back end or the GUI.
    if (address.isEmpty() || !contacts->IsContact(address)) return;
    contacts->RemoveFromBook(address);
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->DeleteFriendship(address);
    ServerToGui(TGuiMessage::CORE_CONTACT_STATUS, TContactPresence::REMOVED, address);
}

void C_TContactServer::OnAddContact(S_TMessage* message)
{
    C_TContactManager* contacts = ServerContacts();
    if (!contacts) return;
    const auto* add = static_cast<S_TAddContact*>(message);
    // The address in the frame comes first; the id is looked up in the book only when the frame
    // has none.
    const QString address = add->m_address.isEmpty() ? contacts->GetEmail(add->m_contactId) : add->m_address;
    if (address.isEmpty()) return;
    // Someone already in the book is validated instead of added, so a repeated notice does not ask
    // for a second entry.
    if (contacts->IsContact(address))
        contacts->Validate(address);
    else
        contacts->AddContactDelayed(address);
}

void C_TContactServer::OnContactMessage(S_TMessage* message)
{
    C_TChatManager* chats = ServerChats();
    if (!chats) return;
    const auto* chatMessage = static_cast<S_TContactMessage*>(message);
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(chatMessage->m_time), Qt::UTC);
    const qint64 chatId = static_cast<qint64>(chatMessage->m_chat);
    const quint64 owner = chatMessage->m_owner;
    const quint64 sender = chatMessage->m_senderId;
    const QList<quint64> members(chatMessage->m_members.begin(), chatMessage->m_members.end());
    // Null means the chat is not known yet. A message or an invitation then creates it, an end
    // notice is dropped, and the nicks do not use it.
    C_TChatInstance* chat = chats->GetChat(chatId, owner);
    switch (chatMessage->m_action) {
    case S_TContactMessage::kActionMessage:
        if (!chat) chat = chats->ReceiveChat(chatId, owner, members);
        chat->ReceiveMessage(sender, chatMessage->m_text, time, C_TChatLine::kNoZone);
        break;
    case S_TContactMessage::kActionInvite:
        if (!chat) chat = chats->ReceiveChat(chatId, owner, members);
        chat->UserInviteToMeeting(sender, chatMessage->m_text, time);
        break;
    case S_TContactMessage::kActionNicks: chats->SetMembersNick(members, chatMessage->m_text); break;
    case S_TContactMessage::kActionEnd: {
        if (!chat) break;
        // Determined before EndChat, because chat may no longer be valid after that call; the
        // table step below relies on this flag alone.
        const bool roomChat = chat == chats->GetRoomChat();
        // Only the room's owner puts a user out of a table; anyone else's notice is ignored.
        if (roomChat && sender != chat->GetOwnerId()) {
            TLOG_WARNING(QStringLiteral("C_TContactServer::OnContactMessage() end of room chat from 0x") + ServerHex(sender) +
                         QStringLiteral(" ignored: not the room owner"));
            break;
        }
        chats->EndChat(chat);
        // The end of a private chat stops at the chat itself; the end of the room chat also takes
        // the user out of the table.
        if (roomChat)
            if (C_TMain* main = ServerMain()) main->RequestEndTable(TEndReason::kKickByOwner, false);
        break;
    }
    default: break;
    }
}
