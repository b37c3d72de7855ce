/*
 * Turns contact actions into queued requests, carries them out against the back end and tells the
 * window and the contact server the outcome. Calls such as AddContact mostly leave an address in a
 * queue; Update takes it to the back end, and OnFriendshipAnswer then sends it to the book, the
 * retry queue or removal. A status for an id outside the book goes through LookUpInvitations,
 * which can turn an invitation into a contact. A back-end request may sign the user out and so
 * empty everything here, which is why m_enabled is tested and records are looked up again after
 * one. After Clear, nothing is processed until SetEnabled(true), and ContactsLoaded can run again.
 */
#include "c_tcontactmanager.h"

#include "c_tcalltrace.h"
#include "c_tchatmanager.h"
#include "c_tclock.h"
#include "c_tcontactserver.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_olkuser.h"
#include "c_troom.h"
#include "s_taddcontact.h"
#include "s_tguicontactlist.h"
#include "s_tguicontactpseudo.h"
#include "s_tremovecontact.h"
#include "tcontactpresence.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {
const QString kInviteCountKey = QStringLiteral("NB_INVITE");
// Numbered from 1 up to the count stored under NB_INVITE. RemoveInvite renumbers the keys after a
// removal so that the numbering stays without gaps.
const QString kInviteKey = QStringLiteral("INVITE_");
const QString kPseudoKey = QStringLiteral("CONTACT_PSEUDO_");
// The one failure that is final: OnFriendshipAnswer removes the address for it, while other
// non-zero results are retried.
constexpr int kNoUser = 404;
constexpr int kBookStatusLogged = 6;

C_TMain* BookMain()
{
    return C_TMain::Get();
}

void BookToGui(qint32 code, qint64 value, const QString& text)
{
    if (C_TMain* main = BookMain()) main->SendToGUI(code, value, text);
}

QString BookUnknown()
{
    return QCoreApplication::translate("ChatClass", "Inconnu");
}

// The configuration value without adding the key.
QString BookConfValue(const QString& key)
{
    C_TMain* main = BookMain();
    return main && main->HasConf(key) ? main->GetConfString(key) : QString();
}

// Reads a user id written in hexadecimal: "1F" gives 31. Text that is empty, malformed or too
// large for 64 bits gives 0, the same value GetContact returns for an unknown address.
quint64 BookHexId(const QString& text)
{
    bool ok = false;
    const quint64 id = text.toULongLong(&ok, 16);
    return ok ? id : 0;
}

// Null unless the connection exists and has reached the logged status, so callers drop their
// message instead of queueing it on a connection still being set up.
C_TContactServer* BookLoggedServer()
{
    C_TContactServer* server = C_TContactServer::GetInstance();
    return server && server->GetStatus() == kBookStatusLogged ? server : nullptr;
}
}  // namespace

// The controller's shutdown order is followed through this entry.
C_TContactManager::~C_TContactManager()
{
    TTRACE(QStringLiteral("C_TContactManager::~C_TContactManager"));
}

// ---- the book ------------------------------------------------------------------------------

quint64 C_TContactManager::GetContact(const QString& address) const
{
    // An id of 0 means either an address outside the book or a record that has no id yet; use
    // IsContact to tell them apart.
    const auto it = m_contacts.constFind(address);
    return it == m_contacts.constEnd() ? 0 : it->m_id;
}

// The book is keyed by address, so finding an id takes a scan of the whole hash. If two addresses
// carry the same id, which one is returned depends on hash order. An empty result means the id is
// unknown, and LookUpInvitations relies on that.
QString C_TContactManager::GetEmail(quint64 id) const
{
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (server && id == server->GetMyContactId()) return server->GetOwnAddress();
    for (auto it = m_contacts.constBegin(); it != m_contacts.constEnd(); ++it)
        if (it->m_id == id) return it.key();
    return QString();
}

// A configured nick wins over the one given whenever its key exists, even if the stored text is
// empty.
QString C_TContactManager::ConfiguredNick(const QString& address, const QString& nick) const
{
    const QString key = kPseudoKey + address;
    C_TMain* main = BookMain();
    return main && main->HasConf(key) ? main->GetConfString(key) : nick;
}

QString C_TContactManager::GetNickByEmail(const QString& address) const
{
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (server && address == server->GetOwnAddress()) return server->GetNickname();
    const auto it = m_contacts.constFind(address);
    if (it == m_contacts.constEnd()) return BookUnknown();
    return ConfiguredNick(address, it->m_nick);
}

// Tries the sources in a fixed order: the user's own nickname, the book with its configured nick,
// the nicks set through SetUserNick, then the users of the current room. A contact who is also in
// the room is therefore shown under the book's nick.
QString C_TContactManager::GetNickById(quint64 id) const
{
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (server && id == server->GetMyContactId()) return server->GetNickname();
    for (auto it = m_contacts.constBegin(); it != m_contacts.constEnd(); ++it)
        if (it->m_id == id) return ConfiguredNick(it.key(), it->m_nick);
    const auto nick = m_userNicks.constFind(id);
    if (nick != m_userNicks.constEnd()) return nick.value();
    C_TMain* main = BookMain();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    if (const C_OLKUser* user = room ? room->FindUser(id) : nullptr) return user->GetName();
    return BookUnknown();
}

qint32 C_TContactManager::GetContactStatus(quint64 id) const
{
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (server && id == server->GetMyContactId()) return server->GetMode();
    // A pending contact reads as UNKNOWN whatever status its record holds, so an unconfirmed
    // friend shows no presence.
    for (const S_TContact& contact : m_contacts)
        if (contact.m_id == id) return contact.m_pending ? TContactPresence::UNKNOWN : contact.m_status;
    return TContactPresence::UNKNOWN;
}

C_TContactManager::S_TContact C_TContactManager::GetContactRecord(const QString& address) const
{
    return m_contacts.value(address, S_TContact());
}

quint64 C_TContactManager::GetMyId() const
{
    C_TContactServer* server = C_TContactServer::GetInstance();
    return server ? server->GetMyContactId() : 0;
}

C_TContactManager::S_TQueueSizes C_TContactManager::GetQueueSizes() const
{
    S_TQueueSizes sizes;
    sizes.m_add = m_addQueue.size();
    sizes.m_confirm = m_confirmQueue.size();
    sizes.m_retry = m_retryQueue.size();
    sizes.m_delayed = m_delayedQueue.size();
    sizes.m_delete = m_deleteQueue.size();
    sizes.m_announce = m_announceQueue.size();
    sizes.m_removal = m_removalQueue.size();
    return sizes;
}

bool C_TContactManager::AddContactRecord(const QString& address, const S_TContact& record)
{
    TASSERT_GUI_THREAD();
    // An existing record is never overwritten, so an id, status or flag already set for the
    // address survives a second delivery of the list.
    if (address.isEmpty() || m_contacts.contains(address)) return false;
    m_contacts.insert(address, record);
    return true;
}

void C_TContactManager::RemoveFromBook(const QString& address)
{
    TASSERT_GUI_THREAD();
    m_contacts.remove(address);
}

void C_TContactManager::ContactsLoaded()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TContactManager::ContactsLoaded"));
    TLOG1(QStringLiteral("ContactsLoaded - GO"));
    // Stays set until Clear; without it a second call would append the stored invitations to
    // m_invitations again.
    if (m_loaded) return;
    m_loaded = true;

    // The count as stored; a damaged file's count is capped at the highest key present.
    bool ok = false;
    int count = BookConfValue(kInviteCountKey).toInt(&ok);
    if (!ok || count < 0) count = 0;
    int highest = 0;
    if (C_TMain* main = BookMain()) {
        // At most nine digits, so the largest number, 999999999, still fits an int. INVITE_0 and
        // numbers with leading zeros do not match.
        static const QRegularExpression inviteKey(QStringLiteral("^INVITE_([1-9][0-9]{0,8})$"));
        for (const QString& key : main->GetConfKeys()) {
            const QRegularExpressionMatch match = inviteKey.match(key);
            if (match.hasMatch()) highest = qMax(highest, match.captured(1).toInt());
        }
    }
    // With NB_INVITE at 50 and INVITE_3 as the highest key, count becomes 3, which keeps a damaged
    // count from producing a long run of empty invitations. A count below the highest key is kept:
    // 2 with INVITE_5 present stays 2.
    if (count > highest) {
        if (highest > 0 || count > 0)
            TLOG_WARNING(QStringLiteral("C_TContactManager::ContactsLoaded() ") + kInviteCountKey + QStringLiteral(" = ") +
                         QString::number(count) + QStringLiteral(" past the last invitation key, read as ") +
                         QString::number(highest));
        count = highest;
    }
    QStringList invitations;
    for (int i = 1; i <= count; ++i) invitations << BookConfValue(kInviteKey + QString::number(i));
    m_invitations += invitations;

    S_TGuiContactList list;
    list.m_count = m_contacts.size() + count;
    QStringList blocked;
    for (auto it = m_contacts.constBegin(); it != m_contacts.constEnd(); ++it) {
        if (it->m_blocked) {
            blocked << it.key();
            continue;
        }
        list.Add(it.key(), ConfiguredNick(it.key(), it->m_nick));
    }
    for (const QString& address : invitations) list.Add(address, QString());
    // These addresses are still in the book, so RemoveContact queues them for Update to delete.
    // They are gathered first and handled once the loop over m_contacts is done.
    for (const QString& address : blocked) RemoveContact(address);
    // The list goes out before the status messages, which refer to its entries by address.
    BookToGui(TGuiMessage::CORE_CONTACT_LIST, 0, list.ToText());
    for (const QString& address : invitations) BookToGui(TGuiMessage::CORE_CONTACT_STATUS, TContactPresence::UNKNOWN, address);
    for (auto it = m_contacts.constBegin(); it != m_contacts.constEnd(); ++it) {
        const qint32 presence = it->m_pending ? TContactPresence::UNKNOWN : it->m_status;
        // OFFLINE contacts get no status message here, while pending ones are reported as UNKNOWN.
        if (!it->m_pending && it->m_status == TContactPresence::OFFLINE) continue;
        BookToGui(TGuiMessage::CORE_CONTACT_STATUS, presence, it.key());
    }
    TLOG1(QStringLiteral("ContactsLoaded - END"));
}

void C_TContactManager::Clear()
{
    TASSERT_GUI_THREAD();
    m_contacts.clear();
    m_invitations.clear();
    // Every queue: a later login to another account must not run this one's requests.
    m_addQueue.clear();
    m_confirmQueue.clear();
    m_retryQueue.clear();
    m_delayedQueue.clear();
    m_deleteQueue.clear();
    m_announceQueue.clear();
    m_removalQueue.clear();
    m_userNicks.clear();
    m_lookupOrder.clear();
    m_lookupStatus.clear();
    m_invitedUsers.clear();
    m_lookupRunning = false;
    // Answers still on their way carry the old number and are ignored. As m_lookupRunning is reset
    // too, a late answer would otherwise run a second chain of look-ups beside the new one.
    ++m_lookupGeneration;
    // Code that is waiting inside a back-end call when the logout happens sees this on return and
    // stops before it writes to the emptied book or queues.
    m_enabled = false;
    m_loaded = false;
}

// Applies a presence to each record with this id; with none, the id joins the invitation look-ups.
// An id already waiting keeps its place and only its status is replaced, so statuses 1 then 3 for
// one id cause one look-up, which applies 3.
void C_TContactManager::SetContactStatus(quint64 id, qint32 status)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = BookMain();
    bool found = false;
    for (auto it = m_contacts.begin(); it != m_contacts.end(); ++it) {
        if (it->m_id != id) continue;
        found = true;
        const qint32 old = it->m_status;
        // Blocked and pending contacts store UNKNOWN instead of the status received.
        it->m_status = it->m_blocked || it->m_pending ? TContactPresence::UNKNOWN : status;
        // The second argument is true only for a move from IN_TABLE to ONLINE. It compares the
        // previously stored status with the one received, not with the value just stored.
        if (C_TChatManager* chats = main ? main->GetChatManager() : nullptr)
            chats->UserLeaveMeeting(id, old == TContactPresence::IN_TABLE && status == TContactPresence::ONLINE);
    }
    if (found) return;
    // An invited user may have accepted: the back end names each invitation's user. The
    // questions take a round trip each: they go out one after the other, and this returns.
    if (!m_enabled || m_invitations.isEmpty()) return;
    if (!m_lookupStatus.contains(id)) m_lookupOrder.append(id);
    m_lookupStatus.insert(id, status);
    if (m_lookupRunning) return;
    m_lookupRunning = true;
    LookUpInvitations(m_invitations, 0);
}

// Takes the first waiting id and compares it with the invitations one by one. An address already
// known as a user is settled at once; otherwise a question is sent and the function returns, to be
// entered again by the answer at index + 1. m_lookupRunning stays true across that wait, so
// SetContactStatus only adds to the queue meanwhile.
void C_TContactManager::LookUpInvitations(QStringList addresses, int index)
{
    // A loop, not a chain of calls: answers known already and ids that need no question
    // must not deepen the stack, however many arrive.
    for (;;) {
        if (m_lookupOrder.isEmpty() || !m_enabled) {
            m_lookupRunning = false;
            return;
        }
        const quint64 id = m_lookupOrder.first();
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        // The id is finished when its addresses run out. Without a back end it is dropped as well,
        // and the loop then empties the queue id by id.
        if (index >= addresses.size() || !backEnd) {
            m_lookupStatus.remove(m_lookupOrder.takeFirst());
            // An id that became a contact while it waited: its status goes the ordinary way.
            while (!m_lookupOrder.isEmpty() && !GetEmail(m_lookupOrder.first()).isEmpty()) {
                const quint64 placed = m_lookupOrder.takeFirst();
                SetContactStatus(placed, m_lookupStatus.take(placed));
            }
            // Each id gets a fresh copy because a match removes its address from m_invitations.
            // With A, B, C and a match on A, index 1 of the copy is still B, whereas in the live
            // list it would be C and B would be skipped.
            addresses = m_invitations;
            index = 0;
            continue;
        }
        const QString address = addresses.at(index);
        const auto known = m_invitedUsers.constFind(address);
        if (known != m_invitedUsers.constEnd()) {
            ApplyInvitationAnswer(id, address, known->first, known->second);
            ++index;
            continue;
        }
        const std::weak_ptr<int> alive = m_alive;
        const quint64 generation = m_lookupGeneration;
        backEnd->UserExistsThen(address, [this, alive, generation, addresses, index, id, address](
                                             int result, const QString& nick, const QString& idText) {
            // The token is tested first: once the manager is destroyed, reading m_lookupGeneration
            // would itself touch freed memory.
            if (alive.expired() || generation != m_lookupGeneration) return;
            TASSERT_GUI_THREAD();
            // A back-end failure just skips the invitation; it is asked again next time.
            if (result == 0) {
                // Stored whether or not the user is the id sought, so the next waiting id can be
                // compared with this address without another round trip.
                m_invitedUsers.insert(address, qMakePair(nick, idText));
                if (m_enabled) ApplyInvitationAnswer(id, address, nick, idText);
            }
            LookUpInvitations(addresses, index + 1);
        });
        return;
    }
}

void C_TContactManager::ApplyInvitationAnswer(quint64 id, const QString& address, const QString& nick,
                                              const QString& idText)
{
    // The invited address belongs to some other user; the invitation stays and the look-up goes
    // on.
    if (BookHexId(idText) != id) return;
    if (!m_contacts.contains(address)) {
        S_TContact contact;
        contact.m_id = id;
        contact.m_nick = nick;
        // Read now rather than when the look-up began, so a status that arrived during the round
        // trip is the one stored.
        contact.m_status = m_lookupStatus.value(id);
        contact.m_pending = false;
        m_contacts.insert(address, contact);
        RemoveInvite(address);
    }
    if (C_TContactServer::GetInstance()) SendAddContact(address);
    BookToGui(TGuiMessage::CORE_CONTACT_ADDED, 0, S_TGuiContactPseudo(address, nick).ToText());
    // What the contact server tells the window after a status it could place.
    if (C_TContactServer::GetInstance()) BookToGui(TGuiMessage::CORE_CONTACT_STATUS, GetContactStatus(id), GetEmail(id));
}

void C_TContactManager::SetContactId(const QString& address, quint64 id)
{
    TASSERT_GUI_THREAD();
    auto it = m_contacts.find(address);
    if (it != m_contacts.end()) it->m_id = id;
}

void C_TContactManager::SetAllContactsOffline()
{
    TASSERT_GUI_THREAD();
    C_TMain* main = BookMain();
    for (auto it = m_contacts.begin(); it != m_contacts.end(); ++it) {
        // Pending contacts keep their state, and those already offline cause no repeated message
        // to the window.
        if (it->m_pending || it->m_status == TContactPresence::OFFLINE) continue;
        it->m_status = TContactPresence::OFFLINE;
        BookToGui(TGuiMessage::CORE_CONTACT_STATUS, TContactPresence::OFFLINE, it.key());
        if (C_TChatManager* chats = main ? main->GetChatManager() : nullptr) chats->UserLeaveMeeting(it->m_id, false);
    }
}

// Closes the gap in the numbered keys. Removing B from A, B, C writes A to INVITE_1 and C to
// INVITE_2, removes INVITE_3 and sets NB_INVITE to 2. Returns false, with the configuration
// untouched, for an address that was not invited.
bool C_TContactManager::RemoveInvite(const QString& address)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TContactManager::RemoveInvite(%1)").arg(address));
    if (!m_invitations.contains(address)) return false;
    m_invitations.removeAll(address);
    if (C_TMain* main = BookMain()) {
        for (int i = 0; i < m_invitations.size(); ++i) main->SetConfString(kInviteKey + QString::number(i + 1), m_invitations[i]);
        const QString past = kInviteKey + QString::number(m_invitations.size() + 1);
        if (main->HasConf(past)) main->RemoveConf(past);
        main->SetConfString(kInviteCountKey, QString::number(m_invitations.size()), true);
    }
    return true;
}

void C_TContactManager::WebcamClicked(quint64 userId)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = BookMain();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::WebcamClicked);
    event.m_userId = userId;
    events->PostEvent(event);
}

void C_TContactManager::ContactClicked(const QString& address)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = BookMain();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::ContactClicked);
    // An address outside the book still posts the event, with user id 0.
    event.m_userId = GetContact(address);
    events->PostEvent(event);
}

// ---- friendship requests -----------------------------------------------------------------

C_TContactManager::S_TContact C_TContactManager::QueueEntry(const QString& address, bool pending, bool blocked)
{
    S_TContact entry;
    entry.m_nick = address;
    entry.m_pending = pending;
    entry.m_blocked = blocked;
    return entry;
}

// Queues a request that leaves the contact pending until it is validated. An empty address or one
// already in the book queues nothing, but its invitation is dropped in either case.
void C_TContactManager::AddContact(const QString& address)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TContactManager::AddContact(%1)").arg(address));
    if (!address.isEmpty() && !IsContact(address)) m_addQueue.append(QueueEntry(address, true, false));
    RemoveInvite(address);
}

void C_TContactManager::AcceptInvitation(const QString& address)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TContactManager::AcceptInvitation(%1)").arg(address));
    // Not pending: the other side has already asked, so success makes a confirmed contact at once.
    if (!address.isEmpty() && !IsContact(address)) m_confirmQueue.append(QueueEntry(address, false, false));
    RemoveInvite(address);
}

void C_TContactManager::AddContactDelayed(const QString& address)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TContactManager::AddContactDelayed(%1)").arg(address));
    if (!address.isEmpty() && !IsContact(address)) {
        m_delayedQueue.append(QueueEntry(address, false, false));
        // One time stamp serves the whole delayed queue, so each new request also postpones those
        // already waiting.
        m_lastDelayedMs = C_TClock::WallMs();
    }
    RemoveInvite(address);
}

void C_TContactManager::Invite(const QString& address, const QString& message)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = BookMain();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!m_invitations.contains(address)) {
        m_invitations.append(address);
        // Taken before the request, since a sign-out during it would empty the list.
        const int number = m_invitations.size();
        if (backEnd) backEnd->AddFriendship(address, message);
        if (!m_enabled) return;  // the request signed the user out
        if (main) main->SetConfString(kInviteKey + QString::number(number), address);
    }
    if (main) main->SetConfString(kInviteCountKey, QString::number(m_invitations.size()), true);
    // Fetched again instead of reusing the pointer from before the request. A repeated invitation
    // sends no new request but is still logged here.
    if ((backEnd = C_TNoluBE::Get())) backEnd->LogInfo(QStringLiteral("SEND_INVITE"), address);
}

void C_TContactManager::SetContactNick(const QString& address, const QString& nick)
{
    TASSERT_GUI_THREAD();
    auto it = m_contacts.find(address);
    if (it != m_contacts.end()) it->m_nick = nick;
}

// A contact in the book is only queued: it stays visible to IsContact until Update has deleted the
// friendship and then removed the record. An address that is not in the book, or is already queued
// for deletion, loses its invitation and is deleted at the back end straight away.
void C_TContactManager::RemoveContact(const QString& address)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TContactManager::RemoveContact(%1)").arg(address));
    C_TMain* main = BookMain();
    if (!IsContact(address) || m_deleteQueue.contains(address)) {
        RemoveInvite(address);
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->DeleteFriendship(address);
    } else {
        m_deleteQueue.append(address);
    }
    const QString key = kPseudoKey + address;
    if ((main = BookMain()) && main->HasConf(key)) main->RemoveConf(key);
}

// Confirms a contact at the back end and announces it to the contact server. Once a record is
// neither pending nor unannounced, further calls return early, so repeated validations do not
// repeat the request.
void C_TContactManager::Validate(const QString& address)
{
    TASSERT_GUI_THREAD();
    auto it = m_contacts.find(address);
    if (it == m_contacts.end()) {
        TLOG_ERROR(QStringLiteral(" C_TContactManager::Validate() contact ") + address + QStringLiteral(" not present"));
        return;
    }
    if (!it->m_pending && it->m_announced) return;
    if (!it->m_pending) it->m_announced = true;
    it->m_pending = false;
    // Copied because the request below may empty the book, which would leave the iterator
    // dangling; the record is looked up again afterwards for the same reason.
    const bool blocked = it->m_blocked;
    RequestFriendship(address, false, blocked);
    if (!m_enabled) return;
    if (C_TContactServer::GetInstance()) SendAddContact(address);
    it = m_contacts.find(address);
    if (!blocked && it != m_contacts.end()) BookToGui(TGuiMessage::CORE_CONTACT_STATUS, it->m_status, address);
}

void C_TContactManager::SendAddContact(const QString& address)
{
    TASSERT_GUI_THREAD();
    C_TContactServer* server = BookLoggedServer();
    if (!server) return;
    // An address outside the book (removed while its announcement waited) goes out with a
    // default record and stays outside.
    const auto found = m_contacts.constFind(address);
    const S_TContact contact = found != m_contacts.cend() ? *found : S_TContact();
    auto* message = new S_TAddContact();
    message->m_contactId = contact.m_id;
    // The address sent is the user's own; the contact is identified by its id alone.
    message->m_address = server->GetOwnAddress();
    message->m_pending = contact.m_pending;
    message->m_blocked = contact.m_blocked;
    server->QueueMessage(message);
}

void C_TContactManager::RequestFriendship(const QString& address, bool pending, bool blocked)
{
    TASSERT_GUI_THREAD();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    QString nick;
    QString idText;
    // The back end receives the opposite of pending as its confirmed flag. With no back end, 666
    // stands in for an answer: it is neither 0 nor kNoUser, so the request goes to the retry
    // queue.
    const int result = backEnd ? backEnd->AddFriendshipConfirmed(address, !pending, nick, idText) : 666;
    OnFriendshipAnswer(result, address, pending, blocked, nick, idText);
}

void C_TContactManager::ConfirmFriendship(const QString& address, bool pending, bool blocked)
{
    TASSERT_GUI_THREAD();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    QString nick;
    QString idText;
    const int result = backEnd ? backEnd->ConfirmFriendship(address, nick, idText) : 666;
    OnFriendshipAnswer(result, address, pending, blocked, nick, idText);
}

// Sorts the answer into three cases: no such user removes the address, another failure queues a
// retry with the same flags, and success writes the record. Retries pass through the add queue, so
// a failed ConfirmFriendship is repeated as RequestFriendship with its pending flag still false.
void C_TContactManager::OnFriendshipAnswer(int result, const QString& address, bool pending, bool blocked,
                                           const QString& nick, const QString& idText)
{
    // The request may have signed the user out: nothing goes back into the book or a queue.
    if (!m_enabled) return;
    if (result == kNoUser) {
        BookToGui(TGuiMessage::CORE_INVITE_UNREGISTERED, 0, address);
        RemoveContact(address);
        return;
    }
    if (result != 0) {
        m_retryQueue.append(QueueEntry(address, pending, blocked));
        return;
    }
    // Creates the record if the address is new. For an existing one, the status and the announced
    // flag are kept, as only the four fields below are written.
    S_TContact& contact = m_contacts[address];
    contact.m_pending = pending;
    contact.m_blocked = blocked;
    contact.m_nick = nick;
    contact.m_id = BookHexId(idText);
    // The record is written before this so that RemoveContact finds the address in the book and
    // queues the deletion. A blocked contact is neither shown nor announced.
    if (blocked) {
        RemoveContact(address);
        return;
    }
    BookToGui(TGuiMessage::CORE_CONTACT_ADDED, 0, S_TGuiContactPseudo(address, nick).ToText());
    m_announceQueue.append(address);
}

// The order of the steps spreads one change over several ticks: what a step adds to a queue served
// earlier waits for the next call. An added contact is requested in one tick and announced in the
// next; a deletion reaches the back end in one tick and leaves the book in the next.
void C_TContactManager::Update()
{
    TASSERT_GUI_THREAD();
    if (!m_enabled) return;
    const qint64 nowMs = C_TClock::WallMs();
    const quint32 nowSeconds = static_cast<quint32>(nowMs / 1000);
    // Starts the retry interval at the first call; counted from 0, the interval would already have
    // passed.
    if (m_lastRetrySeconds == 0) m_lastRetrySeconds = nowSeconds;

    if (!m_announceQueue.isEmpty()) {
        const QString address = m_announceQueue.takeFirst();
        if (C_TContactServer::GetInstance()) SendAddContact(address);
    }
    if (!m_removalQueue.isEmpty()) {
        const QString address = m_removalQueue.takeFirst();
        if (C_TContactServer* server = BookLoggedServer()) {
            auto* message = new S_TRemoveContact();
            // The id must be read before the record is removed below, or it would be 0. Without a
            // logged connection the message is left out, but the record still goes.
            message->m_contactId = GetContact(address);
            server->QueueMessage(message);
        }
        m_contacts.remove(address);
    }
    if (!m_addQueue.isEmpty()) {
        const S_TContact entry = m_addQueue.takeFirst();
        RequestFriendship(entry.m_nick, entry.m_pending, entry.m_blocked);
        if (!m_enabled) return;
    }
    if (!m_confirmQueue.isEmpty()) {
        const S_TContact entry = m_confirmQueue.takeFirst();
        ConfirmFriendship(entry.m_nick, entry.m_pending, entry.m_blocked);
        if (!m_enabled) return;
    }
    if (!m_deleteQueue.isEmpty()) {
        const QString address = m_deleteQueue.takeFirst();
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->DeleteFriendship(address);
        // Clear has emptied the removal queue if the user was signed out; appending now would
        // carry this address into the next session.
        if (!m_enabled) return;
        m_removalQueue.append(address);
    }
    // Strictly greater: with the last pass at 1000 and 900 seconds configured, the next is at
    // 1901. The mark moves even when the queue is empty, so a request that fails at 1850 is also
    // picked up at 1901. One entry leaves per interval, so three failures need three intervals.
    if (nowSeconds > m_lastRetrySeconds + m_config.m_retrySeconds) {
        if (!m_retryQueue.isEmpty()) m_addQueue.append(m_retryQueue.takeFirst());
        m_lastRetrySeconds = nowSeconds;
    }
    // Requests delayed at 10000 and 14000 ms both leave once the clock passes 19000. All move
    // together, but the add queue still sends one per tick.
    while (!m_delayedQueue.isEmpty() && nowMs > m_lastDelayedMs + m_config.m_delayedMs)
        m_addQueue.append(m_delayedQueue.takeFirst());
}
