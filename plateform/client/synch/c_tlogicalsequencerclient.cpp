/*
 * Turns the logical channel's bytes into messages and acts on them. UpdateFrame fills the receive
 * buffer, ProcessMessageList cuts it up, and Dispatch routes each message to a session handler, a
 * manager, OnFrame or the emitter. A session description that arrives while a table start is
 * pending leads through OnDescription to BuildTable, which prepares the table in a fixed order and
 * then announces its end on two channels. Handlers may delete the client, so the read loop, the
 * frame loop and the build each hold a shared alive token and test it before they touch a member
 * again.
 */
#include "c_tlogicalsequencerclient.h"

#include "c_tchatmanager.h"
#include "c_tclientsynchitem.h"
#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "c_teventmanager.h"
#include "c_tframe.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tmessagelogger.h"
#include "c_tpackage.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_trtt.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "i_tmessageemitter.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_taskinittable.h"
#include "s_tendinittable.h"
#include "s_tlogicalframeserver.h"
#include "s_tmessage.h"
#include "s_tnewuserdescription.h"
#include "s_trtt.h"
#include "s_tserveraskconnect.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondisconnect.h"
#include "s_tsocketstatus.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"

#include <memory>

namespace {

// Without an emitter the message is dropped. The caller keeps ownership: the read loop frees what
// it read once Dispatch returns.
void Emit(S_TMessage* message)
{
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Emit(message);
}
}  // namespace

C_TLogicalSequencerClient::C_TLogicalSequencerClient(I_TNetworkServer* network)
    : C_TSequencerClientConnect(network, true)
{
}

C_TLogicalSequencerClient::~C_TLogicalSequencerClient() = default;

void C_TLogicalSequencerClient::ReceiveMessage(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    TLOG3(QStringLiteral("C_TLogicalSequencerClient::ReceiveMessage() > Receive ") + message->ToString());
}

quint32 C_TLogicalSequencerClient::GetFrame(qint64& ms)
{
    // Elapsed time counts from the last accepted frame or from StartFrameClock, whichever came
    // later, and is 0 before either.
    ms = m_clockStarted ? C_TClock::MonotonicMs() - m_frameArrival : 0;
    return m_frame;
}

quint64 C_TLogicalSequencerClient::GetFrameTime(bool)
{
    qint64 ms = 0;
    const quint32 frame = GetFrame(ms);
    // Frame 100 with 25 ms elapsed gives 100 * 60 + 25 = 6025 ms. The frame is widened first
    // because a 32-bit product would wrap above frame 71582788.
    return static_cast<quint64>(qMax<qint64>(0, qint64(frame) * kFrameMs + ms));
}

void C_TLogicalSequencerClient::StartFrameClock()
{
    TASSERT_GUI_THREAD();
    // Only the arrival time is set; the frame number stays as it is until OnFrame accepts a newer
    // one.
    m_frameArrival = C_TClock::MonotonicMs();
    m_clockStarted = true;
}

bool C_TLogicalSequencerClient::TSendMessage(S_TMessage* message)
{
    I_TNetworkServer* network = m_network.load();
    if (!network || !message) return false;
    return network->TSendMessage(message);
}

void C_TLogicalSequencerClient::AskInitTable()
{
    TASSERT_GUI_THREAD();
    // A creator builds its table itself when the description arrives.
    if (m_sessionCreator) return;
    S_TAskInitTable ask;
    TSendMessage(&ask);
}

void C_TLogicalSequencerClient::SendRtt()
{
    TASSERT_GUI_THREAD();
    I_TNetworkServer* network = m_network.load();
    C_TMain* main = C_TMain::Get();
    if (!network || !main || !main->IsTableRunning()) return;
    if (C_TRtt* rtt = RttOf(network)) rtt->Update();
}

bool C_TLogicalSequencerClient::UpdateFrame(bool)
{
    TASSERT_GUI_THREAD();
    I_TNetworkServer* network = m_network.load();
    if (!network) return false;
    network->ReadTcpData(m_receiveBuffer);
    // The connection may have been dropped during the read, so the member is loaded again instead
    // of relying on the local pointer.
    if (!m_network.load()) return false;
    bool delivered = false;
    // A receiver may delete this client (a stop reached from a script): nothing of it is
    // touched after that.
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    // The result is kept in a local so that it can still be returned when the client no longer
    // exists.
    const bool result = ProcessMessageList(m_receiveBuffer, delivered);
    if (!alive->load()) return result;
    SendRtt();
    return result;
}

// Offset walks over the whole messages and the buffer is shortened once at the end. With two
// messages of 40 bytes and 10 bytes of a third, offset reaches 80, the read answers kReadWait, and
// the removal leaves the 10 bytes at the front for the next call.
bool C_TLogicalSequencerClient::ProcessMessageList(QByteArray& buffer, bool& frameDelivered)
{
    TASSERT_GUI_THREAD();
    frameDelivered = false;
    // The local shared pointer keeps the flag itself alive after the client is deleted, so it can
    // still be tested.
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    int offset = 0;
    while (m_network.load()) {
        S_TMessage* read = nullptr;
        I_TNetworkServer* network = m_network.load();
        const int result = S_TMessage::ReadFromByte(buffer, offset, read, network->GetCryptKey());
        if (result == S_TMessage::kReadWait || result == S_TMessage::kReadRejected) break;
        std::unique_ptr<S_TMessage> message(read);
        if (!message) break;
        C_TMessageLogger::LogMessage(network, network->GetKindName(), message.get(), true);
        const bool goOn = Dispatch(message.get(), frameDelivered);
        message.reset();
        // The buffer passed by UpdateFrame is a member of this client, so once the client is gone
        // even the removal below would touch freed memory.
        if (!alive->load()) return true;
        // A stop asked for by Dispatch leaves through the removal below, so the message just
        // handled is cut from the buffer and not read a second time.
        if (!goOn || result == S_TMessage::kReadLast) break;
    }
    // One removal for the whole pass: a backlog of many frames is not shifted frame by frame.
    if (offset > 0) buffer.remove(0, offset);
    return true;
}

bool C_TLogicalSequencerClient::Dispatch(S_TMessage* message, bool& frameDelivered)
{
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    I_TServersManager* servers = I_TServersManager::Get();
    switch (message->GetType()) {
    case S_TServerAskConnect::kType: {
        auto* ask = static_cast<S_TServerAskConnect*>(message);
        const QString email = ask->m_tokenBO;
        if (C_TMain* main = C_TMain::Get()) {
            C_TContactManager* contacts = main->GetContactManager();
            // Without a contact manager the email also serves as the name, and the text shows it
            // twice.
            const QString name = contacts ? contacts->GetNickByEmail(email) : email;
            main->SendToGUI(TGuiMessage::CORE_JOIN_REQUEST, static_cast<qint64>(ask->m_senderId),
                            name + QStringLiteral(" (") + email + QLatin1Char(')'));
        }
        break;
    }
    case S_TServerConnect::kType: ServerConnect(static_cast<S_TServerConnect*>(message)); break;
    case S_TSessionConnect::kType: SessionConnect(static_cast<S_TSessionConnect*>(message)); break;
    case S_TSessionDescription::kType: OnDescription(message); break;
    case S_TSessionCreate::kType: SessionCreate(static_cast<S_TSessionCreate*>(message)); break;
    case S_TSessionDisconnect::kType: SessionDisconnect(static_cast<S_TSessionDisconnect*>(message)); break;
    case S_TNewUserDescription::kType:
        if (servers) servers->OnNewUserDescription(static_cast<S_TNewUserDescription*>(message));
        break;
    case S_TUserInformations::kType:
        if (servers) servers->OnUserInformations(static_cast<S_TUserInformations*>(message));
        break;
    case S_TUserRights::kType:
        if (C_TMain* main = C_TMain::Get())
            if (C_TRoom* room = main->GetRoom()) room->UserRights(message);
        break;
    case S_TSocketStatus::kType:
        if (static_cast<S_TSocketStatus*>(message)->socket_status == TConnectionStatus::kDisconnected) {
            // Only the disconnected status matters here. Returning false ends the read loop, so
            // messages behind this one are not dispatched in this pass.
            Detach();
            return false;
        }
        break;
    case S_TLogicalFrameServer::kType: OnFrame(message, frameDelivered); break;
    case S_TRtt::kType:
        if (C_TRtt* rtt = RttOf(m_network.load())) rtt->OnRtt(static_cast<S_TRtt*>(message));
        break;
    default: Emit(message); break;
    }
    // The token is tested first because m_network is a member and must not be read after a handler
    // has deleted the client.
    return alive->load() && m_network.load() != nullptr;
}

void C_TLogicalSequencerClient::OnFrame(S_TMessage* message, bool& frameDelivered)
{
    auto* frameMessage = static_cast<S_TLogicalFrameServer*>(message);
    C_TFrame* frame = frameMessage->m_frame;
    // An empty frame message is logged and leaves the frame number and the clock unchanged.
    if (!frame) {
        TLOG_ERROR(QStringLiteral("C_TLogicalSequencerClient::ProcessMessageList() > NULL frame"));
        return;
    }
    // The server numbers frames with the full 32 bits: compared unsigned, an id past 2^31
    // stays above the older ones instead of letting them in again.
    const quint32 number = frame->m_frameID;
    // After frame 7, another 7 or a late 5 is dropped, while 9 is accepted without waiting for 8.
    // As m_frame starts at 0, a frame numbered 0 is never delivered.
    if (number <= m_frame) return;
    // Number and clock move before the messages go out, so a receiver that asks for the frame time
    // already gets this frame's time.
    m_frame = number;
    m_frameArrival = C_TClock::MonotonicMs();
    m_clockStarted = true;
    TLOG3(QStringLiteral("C_TLogicalSequencerClient::ProcessMessageList() frame ") + QString::number(number));
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    for (S_TMessage* inner : frame->m_messages) {
        Emit(inner);
        // The rest of the frame is abandoned when a receiver has deleted the client.
        if (!alive->load()) return;
    }
    frameDelivered = true;
}

void C_TLogicalSequencerClient::OnDescription(S_TMessage* message)
{
    I_TServersManager* servers = I_TServersManager::Get();
    // The servers manager gets the description first, whether or not a table is to be built.
    if (servers) servers->OnSessionDescription(static_cast<S_TSessionDescription*>(message));
    C_TMain* main = C_TMain::Get();
    C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr;
    // Without a current save the default one applies: nothing to load.
    const C_TSave* save = saves ? saves->GetCurrentSave() : nullptr;
    const bool loadTable = save && save->m_loadTable != 0;
    I_TPackageManager* packages = I_TPackageManager::Get();
    // BuildTable clears the pending mark, so a later description does not build the table again.
    // If the current package is missing the mark stays set, and a later description can still
    // start the build.
    if (!m_tableInitPending || !packages || !packages->GetCurrentPackage()) return;
    // Taken now: the save may be replaced while the build turns the event loop.
    const quint64 saveId = save ? save->m_id : 0;
    // The save's own folder wins and GetFolder() fills in when it is empty. Without a save
    // loadTable is false, so neither the empty folder nor the id 0 is used.
    const QString folder = !save ? QString() : save->m_folder.isEmpty() ? save->GetFolder() : save->m_folder;
    BuildTable(loadTable, saveId, folder);
}

void C_TLogicalSequencerClient::BuildTable(bool loadTable, quint64 saveId, const QString& folder)
{
    // The progress steps turn the event loop and the other steps may reach scripts: a
    // receiver may end the session there, and nothing of this client is touched once it is
    // gone.
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    // Cleared before the first progress step, since another description handled while the event
    // loop turns would otherwise start a second build.
    m_tableInitPending = false;
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    I_TItemManager* items = main ? main->GetItemManager() : nullptr;
    C_TChatManager* chat = main ? main->GetChatManager() : nullptr;
    // Reports the percentage, then answers whether the client still exists; each call must be
    // followed by a return when it answers false.
    const auto progress = [&](int percent) {
        if (main) main->SetProgress(percent);
        return alive->load();
    };
    // Looked up at each use: a script may change the package between the steps.
    const auto package = [] {
        I_TPackageManager* packages = I_TPackageManager::Get();
        return packages ? packages->GetCurrentPackage() : nullptr;
    };
    if (!progress(60)) return;

    // Resources come first: the package's global ones, then the pending ones, and only after that
    // the resources and items of a save.
    if (C_TPackage* current = package()) current->InitGlobalRes(loadTable);
    if (resources) resources->ProcessPendingItems();
    if (!progress(65)) return;

    if (loadTable) {
        // The save id is logged in hexadecimal, so 255 appears as ff.
        if (main) main->SetPendingLog(QStringLiteral("LOAD_TABLE"), QString::number(saveId, 16));
        if (resources) resources->Load(folder);
        if (!progress(70)) return;
        if (items) items->Load(folder);
        // The chat message is owned here, so it is freed even when the progress step below ends
        // the build early.
        std::unique_ptr<S_TMessage> roomChat(chat ? chat->LoadRoomChatFromSave(folder) : nullptr);
        if (!progress(75)) return;
        if (roomChat) TSendMessage(roomChat.get());
    } else if (chat) {
        chat->LoadRoomChatFromServer(nullptr);
    }

    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->Update();
    if (!alive->load()) return;
    if (C_TRoom* room = main ? main->GetRoom() : nullptr) room->CreateSelfUser();
    if (C_TPackage* current = package()) current->InitGlobal(loadTable);
    if (!progress(80)) return;
    // Items still pending after the load and the package's InitGlobal are handled before the end
    // of the table is announced.
    if (items) items->ProcessPendingItems();

    // Must stay behind the steps above: whatever they sent on the logical channel, such as the
    // saved chat, goes out before the end message.
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->SendEndInitTable(TChannel::kLogical);
    I_TServersManager* servers = I_TServersManager::Get();
    if (I_TSequencerClient* file = servers ? servers->GetSequencerClient(TChannel::kFile) : nullptr) {
        // The file channel has its own client and connection, so it needs an end message of its
        // own; the logical one says nothing about the order there.
        S_TEndInitTable end;
        file->TSendMessage(&end);
    }
    // The session becomes ready last, after both end messages were handed over or their client was
    // found missing.
    if (main) main->SetSessionReady();
}
