/*
 * Takes one channel through its session handshake on the GUI thread and turns a refusal or an end
 * into an end reason for the controller. ServerConnect handles admission; SessionCreate or
 * SessionConnect then puts the connection in the table, and SessionDisconnect takes it back to
 * logged. Messages read on another thread come in through PostHandshake, which queues a copy for
 * HandleHandshake to dispatch. ReadMessages is the shared reading loop. The handlers share the
 * connection pointer, null once detached, and an alive flag that outlives the client, so that
 * loops and queued calls can tell when it is gone.
 */
#include "c_tsequencerclientconnect.h"

#include "c_tmain.h"
#include "c_tmessagelogger.h"
#include "c_tluabridge.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_trtt.h"
#include "c_tthreadednetworkclienttcp.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "s_tmessage.h"
#include "s_trtt.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondisconnect.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tendreasons.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tresulttext.h"

#include <QCoreApplication>

namespace {
// Both the SERVER_CONNECT status and the SESSION_CONNECT error are mapped with these values,
// through EndReasonForStatus.
constexpr int kStatusAdmitted = 0;
constexpr int kStatusSessionFull = 1;
constexpr int kStatusSlotsFull = 2;
constexpr int kStatusBanned = 4;
constexpr int kStatusNoValidSession = 8;
constexpr int kStatusMaxSession = 13;
constexpr int kStatusContactFailed = 15;
constexpr int kStatusWaitOwner = 28;
constexpr int kStatusWaitPassword = 29;
constexpr int kStatusSessionClosed = 99;
// Reason codes of SESSION_DISCONNECT, a separate numbering from the statuses above: 4 is a kick
// here but a ban there.
constexpr quint32 kDisconnectShutdown = 16;
constexpr quint32 kDisconnectKick = 4;

// Lower-case digits without prefix or padding: 255 gives "ff", which ServerConnect logs as "user
// 0x0ff".
QString Hex(quint64 value)
{
    return QString::number(value, 16);
}
}  // namespace

C_TSequencerClientConnect::C_TSequencerClientConnect(I_TNetworkServer* network, bool logical)
    : m_network(network), m_logical(logical), m_alive(std::make_shared<std::atomic<bool>>(true))
{
}

C_TSequencerClientConnect::~C_TSequencerClientConnect()
{
    // Loops and queued replays hold their own reference to the flag, so they can still read it
    // after the client's memory is released.
    m_alive->store(false);
}

void C_TSequencerClientConnect::ClearCreator()
{
    TASSERT_GUI_THREAD();
    // Only the logical client keeps the creator mark for the table build.
    if (m_logical) m_sessionCreator = false;
}

void C_TSequencerClientConnect::Detach()
{
    // Only the pointer is dropped, as the connection is not owned. A ReadMessages loop in progress
    // reloads it before each message and so stops at the next one.
    m_network = nullptr;
}

void C_TSequencerClientConnect::AskInitTable() {}

void C_TSequencerClientConnect::CheckQuit()
{
    TASSERT_GUI_THREAD();
    // A check that found a channel not yet in the table is repeated; none asked, none made.
    C_TMain* main = C_TMain::Get();
    if (main && main->IsSessionReadyRequested()) main->SetSessionReady();
}

// Statuses without a case of their own, such as 8 or 15, fall to the default and give
// kCannotConnect. The waiting statuses 28 and 29 have no case either, so ServerConnect must return
// on them before it asks for a reason. reportText may be null.
int C_TSequencerClientConnect::EndReasonForStatus(int status, QString* reportText)
{
    QString text;
    int reason = TEndReason::kCannotConnect;
    switch (status) {
    case kStatusSessionFull:
    case kStatusSlotsFull:
        text = QStringLiteral("RoomFull");
        reason = TEndReason::kRoomFull;
        break;
    case kStatusSessionClosed:
        text = QStringLiteral("RoomClose");
        reason = TEndReason::kRoomClose;
        break;
    case kStatusMaxSession:
        text = QStringLiteral("CannotConnectMaxSession");
        reason = TEndReason::kCannotConnectMaxSession;
        break;
    case kStatusBanned:
        // The text stays empty here, so a caller that wants a report text must accept an empty
        // one.
        reason = TEndReason::kBanned;
        break;
    default:
        text = QStringLiteral("CannotConnect");
        break;
    }
    if (reportText) *reportText = text;
    return reason;
}

// Any code other than 16 or 4, zero included, counts as an end by the owner. reportText may be
// null.
int C_TSequencerClientConnect::EndReasonForDisconnect(quint32 reason, QString* reportText)
{
    QString text = QStringLiteral("EndByOwner");
    int end = TEndReason::kEndByOwner;
    if (reason == kDisconnectShutdown) {
        text = QStringLiteral("SessionTimeOver");
        end = TEndReason::kSessionTimeOver;
    } else if (reason == kDisconnectKick) {
        text = QStringLiteral("KickByOwner");
        end = TEndReason::kKickByOwner;
    }
    if (reportText) *reportText = text;
    return end;
}

void C_TSequencerClientConnect::EndTable(int reason)
{
    // The controller records the reason, clears the loss time and sends the disconnection
    // report once, with the text of the reason.
    if (C_TMain* main = C_TMain::Get()) main->RequestEndTable(reason, false);
}

C_TRtt* C_TSequencerClientConnect::RttOf(I_TNetworkServer* network)
{
    // The cast gives null for a null connection as well as for one of another kind, so callers
    // need only test the result.
    auto* threaded = dynamic_cast<C_TThreadedNetworkClientTCP*>(network);
    return threaded ? threaded->GetRtt() : nullptr;
}

// network must not be null on entry. Consumed bytes are cut off once, after the loop: with two
// whole messages of 40 and 60 bytes and 10 bytes of a third, offset ends at 100 and the 10 bytes
// stay for the next pass.
C_TSequencerClientConnect::ReadEnd C_TSequencerClientConnect::ReadMessages(
    I_TNetworkServer* network, QByteArray& buffer, const std::function<void(S_TMessage*)>& handle)
{
    ReadEnd end = ReadEnd::kDone;
    network->ReadTcpData(buffer);
    // Taken before the loop because a handler may destroy the client, after which no member can be
    // read.
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    int offset = 0;
    // Reloaded on each pass, since the handler of the previous message may have detached the
    // client.
    while ((network = m_network.load()) != nullptr) {
        S_TMessage* read = nullptr;
        const int result = S_TMessage::ReadFromByte(buffer, offset, read, network->GetCryptKey());
        if (result == S_TMessage::kReadRejected) {
            end = ReadEnd::kRejected;
            break;
        }
        // The message is still incomplete: this is a normal end, and its bytes stay in the buffer
        // until more arrive.
        if (result == S_TMessage::kReadWait) break;
        std::unique_ptr<S_TMessage> message(read);
        if (!message) break;
        C_TMessageLogger::LogMessage(network, network->GetKindName(), message.get(), true);
        if (message->GetType() == S_TRtt::kType) {
            if (C_TRtt* rtt = RttOf(network)) rtt->OnRtt(static_cast<S_TRtt*>(message.get()));
        } else {
            handle(message.get());
        }
        message.reset();
        // Must come before anything else touches the client. The buffer is left untrimmed too,
        // because it may have been a member of the destroyed client.
        if (!alive->load()) return ReadEnd::kGone;
        // Tested only after the handling, because this result still comes with a valid message.
        if (result == S_TMessage::kReadLast) break;
    }
    if (offset > 0) buffer.remove(0, offset);
    return end;
}

// ---- handshake ---------------------------------------------------------------------------

void C_TSequencerClientConnect::ServerConnect(S_TServerConnect* message)
{
    TASSERT_GUI_THREAD();
    I_TNetworkServer* network = m_network.load();
    if (!network || !message) return;
    C_TMain* main = C_TMain::Get();
    const QString name = GetClassName();

    // Set before the status is examined, so a refused or waiting user is also marked as logged and
    // has its id on the connection.
    network->SetStatus(TConnectionStatus::kLogged);
    network->SetUserID(message->m_senderId);
    const int status = message->m_error_id;
    const QString user = QStringLiteral("::ServerConnect() > user 0x0") + Hex(message->m_senderId);

    // Waiting for the owner or for a password is not a refusal: both branches return without
    // ending the table, and only the logical client tells the GUI.
    if (status == kStatusWaitOwner) {
        TLOG1(name + QStringLiteral("::ServerConnect() > Waiting for owner authorisation"));
        if (m_logical && main) main->SendToGUI(TGuiMessage::CORE_CONNECT_STEP, 2, QString());
        return;
    }
    if (status == kStatusWaitPassword) {
        TLOG1(name + QStringLiteral("::ServerConnect() > Waiting for password"));
        if (m_logical && main) main->SendToGUI(TGuiMessage::CORE_ROOM_PASSWORD, 1, QString());
        return;
    }
    // This switch only chooses an extra log line; the end reason is worked out at the bottom of
    // the method.
    switch (status) {
    case kStatusNoValidSession:
        TLOG_ERROR(name + QStringLiteral("::ServerConnect() > No valid session with this token"));
        break;
    case kStatusSessionClosed:
        TLOG1(name + QStringLiteral("::ServerConnect() > Session closed, user not allowed to enter"));
        break;
    case kStatusMaxSession:
        TLOG1(name + QStringLiteral("::ServerConnect() > max session reached"));
        break;
    case kStatusContactFailed:
        TLOG1(name + QStringLiteral("::ServerConnect() > server communation with contact failed - cannot allow"));
        break;
    default:
        break;
    }
    if (status == kStatusAdmitted) {
        if (m_logical) TLOG_SIGNIFICANT(QStringLiteral("Connected on logical server"));
        TLOG1(name + user + QStringLiteral(" connected."));
        if (I_TServersManager* servers = I_TServersManager::Get())
            servers->SetSessionToken(message->m_authorization);
        if (m_logical && main) {
            main->SendToGUI(TGuiMessage::CORE_CONNECT_STEP, 3, QString());
            main->SetProgress(50);
        }
        return;
    }
    TLOG2(name + user + QStringLiteral(" discconnected from server with error ") + ProtocolInfoToString(status));
    EndTable(EndReasonForStatus(status, nullptr));
}

void C_TSequencerClientConnect::SessionCreate(S_TSessionCreate* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    const QString name = GetClassName();
    if (message->session_id == 0) {
        TLOG_ERROR(name + QStringLiteral("::SessionCreate() > created bad session ID=0"));
        return;
    }
    // A second creation is refused while the mark is set; SessionDisconnect clears it, which
    // allows a new one.
    if (m_sessionCreator) {
        TLOG_ERROR(name + QStringLiteral("::SessionCreate() > m_sessionCreator not false ?"));
        return;
    }
    I_TNetworkServer* network = m_network.load();
    if (!network) return;
    network->SetSessionID(message->session_id);
    // The creator takes slot 0, whereas a user who joins gets the slot from the server's message.
    network->SetUserSlot(0);
    network->SetStatus(TConnectionStatus::kInTable);
    m_sessionCreator = true;
    m_tableInitPending = true;
}

void C_TSequencerClientConnect::SessionConnect(S_TSessionConnect* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    const QString name = GetClassName();
    I_TNetworkServer* network = m_network.load();
    if (!network) {
        EndTable(TEndReason::kCannotConnect);
        return;
    }
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    if (!package) {
        TLOG_ERROR(name + QStringLiteral("::SessionConnect() CRITICAL ERROR : no package load"));
        EndTable(TEndReason::kCannotConnect);
        return;
    }
    I_TServersManager* servers = I_TServersManager::Get();
    C_TMain* main = C_TMain::Get();
    if (message->error_id != 0) {
        if (m_logical)
            TLOG_SIGNIFICANT(name + QStringLiteral("::SessionConnect() > error ") + ProtocolInfoToString(message->error_id));
        // Requested before the logical connection is closed below, so the refusal's own reason
        // reaches the controller first.
        EndTable(EndReasonForStatus(message->error_id, nullptr));
        // A refusal on a secondary channel also closes the logical connection, since the table
        // ends for all channels.
        if (!m_logical && servers) {
            if (I_TNetworkServer* logical = servers->GetNetwork(TChannel::kLogical)) logical->Disconnect();
        }
        if (servers) servers->SetTimeOver();
        return;
    }
    if (message->session_id == 0) {
        TLOG_ERROR(name + QStringLiteral("::SessionConnect() > connect to bad session ID=0"));
        EndTable(TEndReason::kCannotConnect);
        return;
    }
    network->SetSessionID(message->session_id);
    network->SetUserSlot(message->slot_id);
    network->SetStatus(TConnectionStatus::kInTable);
    TLOG1(name + QStringLiteral("::SessionConnect() > user slot ") + QString::number(message->slot_id)
          + QStringLiteral(" start session"));
    if (m_logical) {
        TLOG_SIGNIFICANT(QStringLiteral("Server logical start session"));
        if (C_TNoluBE* backEnd = C_TNoluBE::Get())
            backEnd->LogInfo(QStringLiteral("SESSION"), Hex(message->session_id), false);
        if (servers) servers->SetUserSlot(message->slot_id);
        if (C_TPackage* current = packages->GetCurrentPackage())
            if (C_TLUABridge* bridge = current->GetScriptBridge()) bridge->SetGlobalMode();
        if (main) main->SetProgress(55);
    }
    // Comes last because the session id, slot and status must be in place when a derived client
    // asks for its table; the base version does nothing.
    AskInitTable();
}

void C_TSequencerClientConnect::SessionDisconnect(S_TSessionDisconnect* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    if (m_logical) TLOG_SIGNIFICANT(QStringLiteral("Session logical disconnect"));
    // Cleared even when the client is already detached, before the connection is tested.
    m_sessionCreator = false;
    I_TNetworkServer* network = m_network.load();
    if (!network) return;
    network->SetSessionID(0);
    network->SetStatus(TConnectionStatus::kLogged);
    // The other channels only reset their connection; ending the table is left to the logical
    // client.
    if (!m_logical) return;
    C_TMain* main = C_TMain::Get();
    // A table that has already ended keeps its reason, rather than having it replaced by the one
    // from this message.
    if (main && main->IsTableEnded()) return;
    EndTable(EndReasonForDisconnect(message->m_info, nullptr));
}

// ---- handshake from a connection thread --------------------------------------------------

bool C_TSequencerClientConnect::HandleHandshake(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return false;
    switch (message->GetType()) {
    case S_TServerConnect::kType: ServerConnect(static_cast<S_TServerConnect*>(message)); return true;
    case S_TSessionConnect::kType: SessionConnect(static_cast<S_TSessionConnect*>(message)); return true;
    case S_TSessionCreate::kType: SessionCreate(static_cast<S_TSessionCreate*>(message)); return true;
    case S_TSessionDisconnect::kType: SessionDisconnect(static_cast<S_TSessionDisconnect*>(message)); return true;
    // The content of the description is not read; its arrival only triggers the repeated ready
    // check.
    case S_TSessionDescription::kType: CheckQuit(); return true;
    default: return false;
    }
}

void C_TSequencerClientConnect::PostHandshake(const S_TMessage* message)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!message || !app) return;
    // The caller keeps its message and may free it at once, as ReadMessages does, so the queued
    // call owns a copy.
    std::shared_ptr<S_TMessage> copy(S_TMessage::Clone(message));
    if (!copy) return;
    // The call is queued on the application object, not on this client, so Qt does not cancel it
    // when the client dies; the captured flag is tested before the client is used.
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    // Queued calls to one receiver run in posting order, so the handshake keeps its order.
    QMetaObject::invokeMethod(
        app,
        [this, alive, copy] {
            if (alive->load()) HandleHandshake(copy.get());
        },
        Qt::QueuedConnection);
}
