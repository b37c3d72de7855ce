/*
 * Outgoing texts and clear orders are packed into a dispatch for the logical channel's client,
 * while incoming dispatches arrive through the emitter subscription made in the constructor and
 * are sorted by kind in ReceiveMessage. The channel client, the room chat and the event manager
 * are looked up afresh at each use and never stored. When one of them is missing, that step is
 * skipped without any report to the caller.
 */
#include "c_ttablechatmanager.h"

#include "c_tcalltrace.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tclock.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "i_tmessageemitter.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tdispatchmessage.h"
#include "tchannels.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <QDateTime>

namespace {
// Hands the dispatch to the logical channel's client when there is one.
void SendOnLogicalChannel(S_TDispatchMessage& message)
{
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* client = servers ? servers->GetSequencerClient(TChannel::kLogical) : nullptr;
    if (client) client->TSendMessage(&message);
}

C_TChatInstance* CurrentRoomChat()
{
    C_TMain* main = C_TMain::Get();
    C_TChatManager* chats = main ? main->GetChatManager() : nullptr;
    return chats ? chats->GetRoomChat() : nullptr;
}
}  // namespace

C_TTableChatManager::C_TTableChatManager()
{
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Subscribe(this, S_TDispatchMessage::kType);
}

// The controller's shutdown order is followed through this entry.
C_TTableChatManager::~C_TTableChatManager()
{
    TTRACE(QStringLiteral("C_TTableChatManager::~C_TTableChatManager"));
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
}

void C_TTableChatManager::SendChatMessage(quint8 zone, const QString& text)
{
    S_TDispatchMessage message;
    message.m_messageID = kChatLine;
    message.m_zone = zone;
    message.m_buff = text.toUtf8();
    SendOnLogicalChannel(message);
}

void C_TTableChatManager::SendClearChat(quint8 zone)
{
    S_TDispatchMessage message;
    message.m_messageID = kClearChat;
    message.m_zone = zone;
    SendOnLogicalChannel(message);
    // The server does not relay a dispatch back to its sender, so this client's own zone has to be
    // cleared here, even when nothing could be sent.
    if (C_TChatInstance* chat = CurrentRoomChat()) chat->ClearChat(zone);
}

QStringList C_TTableChatManager::TakeMessages()
{
    QStringList taken;
    taken.swap(m_messages);
    return taken;
}

void C_TTableChatManager::ReceiveMessage(S_TMessage* message)
{
    // The type test comes first, so the cast runs only on messages that claim to be dispatches.
    if (!message || message->GetType() != S_TDispatchMessage::kType) return;
    const S_TDispatchMessage* dispatch = dynamic_cast<const S_TDispatchMessage*>(message);
    if (!dispatch) return;
    switch (dispatch->m_messageID) {
    case kClearChat:
        if (C_TChatInstance* chat = CurrentRoomChat()) chat->ClearChat(dispatch->m_zone);
        break;
    case kChatLine:
        // The empty test sits in the text kinds and not before the switch, because a clear order
        // has an empty buffer and must still pass.
        if (dispatch->m_buff.isEmpty()) break;
        // The line is stamped with this client's clock at reception, in UTC.
        if (C_TChatInstance* chat = CurrentRoomChat())
            chat->ReceiveMessage(dispatch->m_senderId, QString::fromUtf8(dispatch->m_buff),
                                 QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs(), Qt::UTC), dispatch->m_zone);
        break;
    // The braces end the scope of the locals before the default label, which C++ forbids jumping
    // to past their initialisation.
    case kSystemMessage: {
        if (dispatch->m_buff.isEmpty()) break;
        C_TMain* main = C_TMain::Get();
        C_TEventManager* events = main ? main->GetEventManager() : nullptr;
        if (!events) break;
        TEvent event(TScriptEvent::SystemMessage);
        event.m_text = QString::fromUtf8(dispatch->m_buff);
        events->PostEvent(event);
        break;
    }
    default: break;
    }
}
