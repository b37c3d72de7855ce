/*
 * Runs one conversation by turning member changes, invitations and messages into lines of
 * m_history, then telling the rest of the program. The line goes into the history before
 * NewMessage is emitted, so a view that reads the history in its slot finds it there. Outgoing
 * private messages go to the contact server and then through ReceiveMessage, the path that stores
 * the line and writes the month file. LoadHistory and the month files depend on m_contactId, which
 * has to be set before they are used.
 */
#include "c_tchatinstance.h"

#include "c_olkuser.h"
#include "c_tchatline.h"
#include "c_tclock.h"
#include "c_tcontactserver.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "i_tserversmanager.h"
#include "s_tcontactmessage.h"
#include "tevent.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QWidget>

#include <atomic>

namespace {
// Added to the creation time of each new chat's id, so two chats of one millisecond differ.
std::atomic<qint64> g_chatCounter{0};
// History months start here.
constexpr int kFirstHistoryYear = 2015;
// A room link for an invitation lasts 35 minutes.
constexpr qint64 kInviteLinkSeconds = 2100;

QDateTime ChatNowLocal()
{
    return QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs());
}

// Lower-case hexadecimal without a prefix, so 255 gives "ff"; the log texts add the "0x"
// themselves.
QString ChatHex(quint64 value)
{
    return QString::number(value, 16);
}
}  // namespace

// fetch_add returns the counter before the increment: with the counter at 4, two chats made at
// millisecond 1000 get the ids 1004 and 1005.
C_TChatInstance::C_TChatInstance(quint64 ownerId)
    : m_chatId(C_TClock::WallMs() + g_chatCounter.fetch_add(1)), m_ownerId(ownerId)
{
    // The owner counts as a member from the start, so adding one contact brings the list to the
    // two members that mark a two-person chat.
    m_members.append(ownerId);
}

C_TChatInstance::~C_TChatInstance() = default;

// Without a main object or an event manager, as during startup or shutdown, the event is dropped
// silently.
void C_TChatInstance::PostChatEvent(int code)
{
    C_TMain* main = C_TMain::Get();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->PostEvent(TEvent(code));
}

quint8 C_TChatInstance::LocalActionZone()
{
    I_TServersManager* servers = I_TServersManager::Get();
    return servers ? servers->GetActionZone() : 1;
}

// NewMessage goes out while m_members still lacks the user, MemberChanged once it holds them; a
// slot that reads the members should use the second. Adding a present member writes no line and
// emits nothing.
void C_TChatInstance::AddMember(quint64 userId)
{
    TASSERT_GUI_THREAD();
    if (m_members.contains(userId)) return;
    m_history.AddLine(C_TChatLine::kMemberJoined, userId, QString(), ChatNowLocal());
    emit NewMessage();
    m_members.append(userId);
    emit MemberChanged();
}

void C_TChatInstance::RemoveMember(quint64 userId)
{
    TASSERT_GUI_THREAD();
    if (!m_members.contains(userId)) return;
    m_history.AddLine(C_TChatLine::kMemberLeft, userId, QString(), ChatNowLocal());
    emit NewMessage();
    m_members.removeAll(userId);
    emit MemberChanged();
}

// Applies the difference between the two lists: joins first, then leaves, with one MemberChanged
// at the end. From {1, 2} to {2, 3}, 3 joins, 1 leaves and the list ends as {2, 3}. Members that
// stay keep their place, so the order can differ from the argument's, and an id given twice joins
// once.
void C_TChatInstance::SetMembers(const QList<quint64>& members)
{
    TASSERT_GUI_THREAD();
    bool changed = false;
    for (quint64 id : members) {
        if (m_members.contains(id)) continue;
        m_history.AddLine(C_TChatLine::kMemberJoined, id, QString(), ChatNowLocal());
        emit NewMessage();
        m_members.append(id);
        changed = true;
    }
    // Walks backwards so that removeAt(i) shifts only entries already checked.
    for (int i = m_members.size() - 1; i >= 0; --i) {
        const quint64 id = m_members[i];
        if (members.contains(id)) continue;
        m_history.AddLine(C_TChatLine::kMemberLeft, id, QString(), ChatNowLocal());
        emit NewMessage();
        m_members.removeAt(i);
        changed = true;
    }
    if (changed) emit MemberChanged();
}

// EnterMeeting is emitted before the status changes and StatusRoomChanged after it. Both go out
// even when the chat was already in a meeting; that case only adds a warning.
void C_TChatInstance::JoinAMeeting()
{
    TASSERT_GUI_THREAD();
    emit EnterMeeting();
    if (m_meetingStatus == kInMeeting)
        TLOG_WARNING(QStringLiteral("C_TChatInstance::JoinAMeeting() two times in another room ???"));
    else
        m_meetingStatus = kInMeeting;
    emit StatusRoomChanged(kInMeeting);
}

// LeaveMeetingSignal and the reset of the pending invitation happen on each call,
// StatusRoomChanged only when the chat was in a meeting. That signal precedes the assignment, so a
// slot should rely on its argument rather than on GetMeetingStatus().
void C_TChatInstance::LeaveMeeting()
{
    TASSERT_GUI_THREAD();
    if (m_widget) m_widget->raise();
    emit LeaveMeetingSignal();
    m_invitePending = false;
    if (m_meetingStatus != kNotInMeeting) {
        emit StatusRoomChanged(kNotInMeeting);
        m_meetingStatus = kNotInMeeting;
    }
}

bool C_TChatInstance::SendInvite()
{
    TASSERT_GUI_THREAD();
    if (!C_TContactServer::GetInstance() || m_ended || !I_TServersManager::Get()) return false;
    if (m_meetingStatus == kNotInMeeting) {
        TLOG_ERROR(QStringLiteral("C_TChatInstance::SendInvite() cannot invite if not in a room"));
        return false;
    }
    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const QString roomId = room ? QString::number(room->GetRoomId()) : QStringLiteral("0");
    const QString key = room ? room->GetKey() : QString();
    // Link validity is given in UTC: a link made at 12:00:00 runs until 12:35:00.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs(), Qt::UTC);
    QString link;
    const int result = backEnd ? backEnd->CreateRoomLink(roomId, QCoreApplication::translate("NoluCore", "Invitation immédiate"),
                                                         now, true, now.addSecs(kInviteLinkSeconds), link)
                               : 666;
    // Zero is the only success; a missing back end takes the same failure path through its nonzero
    // placeholder, and nothing has been sent or stored yet.
    if (result != 0) {
        TLOG_ERROR(QStringLiteral("C_TChatInstance::SendInvite() Room create link failed : ") + QString::number(result));
        return false;
    }
    // The request may have signed the user out (an answer 401): the connection is read again.
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (!server) return false;
    // The text is "key#link", the form UserInviteToMeeting splits again on the receiving side. The
    // local history line keeps only the key, in upper case.
    server->SendContactMessage(m_members, m_chatId, m_ownerId, S_TContactMessage::kActionInvite, key + QLatin1Char('#') + link);
    m_history.AddLine(C_TChatLine::kInviteSent, m_contactId, key.toUpper(), ChatNowLocal());
    NotifyScript();
    emit NewMessage();
    TLOG1(QStringLiteral("C_TChatInstance::SendInvite() ask user 0x") + ChatHex(m_contactId) + QStringLiteral(" to join session ") + key);
    m_invitePending = true;
    return true;
}

void C_TChatInstance::UserInviteToMeeting(quint64 senderId, const QString& text, const QDateTime& utcTime)
{
    TASSERT_GUI_THREAD();
    TLOG2(QStringLiteral("C_TChatInstance::UserInviteToMeeting( Uid 0x") + ChatHex(senderId) + QStringLiteral(", ") + text +
          QLatin1Char(')'));
    // Splits at the first '#': "AB12#xy#z" gives the code "AB12" and the auth "xy#z". Without a
    // '#', the whole text is the code and the auth is emptied, so nothing remains from an earlier
    // invitation.
    const int hash = text.indexOf(QLatin1Char('#'));
    m_inviteCode = hash < 0 ? text : text.left(hash);
    m_inviteAuth = hash < 0 ? QString() : text.mid(hash + 1);
    m_inviter = senderId;
    const QDateTime utc = utcTime.timeSpec() == Qt::UTC ? utcTime : utcTime.toUTC();
    m_history.AddLine(C_TChatLine::kInviteReceived, senderId, text, utc.toLocalTime());
    NotifyScript();
    emit NewMessage();
}

// The file is closed before DeleteFiles runs, because that static method knows nothing of the file
// this history holds open.
void C_TChatInstance::ClearChat(quint8 zone)
{
    TASSERT_GUI_THREAD();
    m_history.RemoveLines(zone);
    m_history.CloseFile();
    // Only a chat that writes month files deletes them, and only when it kept no line: a
    // cleared zone of a private chat, or the room chat, must not take the files of others.
    if (m_history.IsWriteEnabled() && m_history.GetCount() == 0) C_TChatHistory::DeleteFiles(m_contactId);
    emit Clear();
}

void C_TChatInstance::LoadHistory()
{
    TASSERT_GUI_THREAD();
    const QDate today = ChatNowLocal().date();
    const int year = today.year();
    const int month = today.month();
    // In January the previous month is December of the year before: 2024/1 gives 2023/12.
    const int previousYear = month == 1 ? year - 1 : year;
    const int previousMonth = month == 1 ? 12 : month - 1;
    m_hasOlderHistory = C_TChatHistory::HasOlderHistory(previousYear, previousMonth, m_contactId);
    m_historyYear = year;
    m_historyMonth = month;
    // Emptied first, so that a second call does not load the same lines twice.
    m_history.Clear();
    // Months run from oldest to newest because LoadMonth puts its lines at the front; the current
    // month's lines thus end up first. In March 2024 the loop covers twelve months for each of
    // 2015 to 2023, then January to March.
    for (int y = kFirstHistoryYear; y <= year; ++y)
        for (int m = 1; m <= (y == year ? month : 12); ++m) m_history.LoadMonth(y, m, m_contactId);
}

// Nothing to do for a chat whose lines reach the month files as they arrive; a derived chat can
// override this.
bool C_TChatInstance::Save(const QString&)
{
    TASSERT_GUI_THREAD();
    return false;
}

bool C_TChatInstance::Save(const QString&, quint8)
{
    TASSERT_GUI_THREAD();
    return false;
}

S_TMessage* C_TChatInstance::Load(const QString&)
{
    TASSERT_GUI_THREAD();
    return nullptr;
}

void C_TChatInstance::ReceiveMessage(quint64 senderId, const QString& text, const QDateTime& time, quint8 zone)
{
    TASSERT_GUI_THREAD();
    QDateTime utc = time;
    if (utc.timeSpec() != Qt::UTC) utc = utc.toUTC();
    const QDateTime local = utc.toLocalTime();
    auto* line = new C_TChatLine(C_TChatLine::kMessage, senderId, text, local, zone);
    // The JSON text is taken before Prepend, which hands the line over to the history; the pointer
    // is not used after that.
    const QByteArray json = m_history.IsWriteEnabled() ? line->ToJsonText() : QByteArray();
    m_history.Prepend(line);
    // The line's own local time picks the month file, so a message sent on 31 January and received
    // in February goes to January's file.
    m_history.WriteLine(json, m_contactId, local);
    // Lines of other zones are stored without notice: with the local user in zone 2, a line of
    // zone 3 stays silent, while zones 2 and 255 notify.
    if (zone == C_TChatLine::kNoZone || zone == LocalActionZone()) {
        NotifyScript();
        emit NewMessage();
    }
}

// The zone argument is ignored: the local copy is stored under zone 255 with the user's own
// contact id as sender. Once the chat has ended, the text is neither sent nor stored.
void C_TChatInstance::SendMessage(const QString& text, quint8)
{
    TASSERT_GUI_THREAD();
    C_TContactServer* server = C_TContactServer::GetInstance();
    if (!server || m_ended) return;
    server->SendContactMessage(m_members, m_chatId, m_ownerId, S_TContactMessage::kActionMessage, text);
    ReceiveMessage(server->GetMyContactId(), text, QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs(), Qt::UTC),
                   C_TChatLine::kNoZone);
}

// ReceiveMessage, SendInvite and UserInviteToMeeting all call this virtual method, so an override
// changes the script event for all three.
void C_TChatInstance::NotifyScript()
{
    TASSERT_GUI_THREAD();
    PostChatEvent(TScriptEvent::ChatPrivateReceive);
}
