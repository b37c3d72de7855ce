#pragma once
#include "s_tdispatchmessage.h"
#include "i_tmessagereceiver.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The client's end of DISPATCH_MESSAGE (100) for a table: sends chat lines and orders to
// clear a zone's chat on the logical channel, and turns the received ones into lines of the
// room chat (kind 1), cleared zones (kind 4) or the script event SystemMessage (kind 2).
// Every dispatch is applied whatever its sender: the room server relays a dispatch to every
// client but its sender. Subscribed to the message emitter for its whole life; GUI thread.
class C_TTableChatManager : public I_TMessageReceiver
{
public:
    // The dispatch kinds the table chat handles.
    using Kind = S_TDispatchMessage::Kind;
    static constexpr Kind kChatLine = S_TDispatchMessage::kChatLine;
    static constexpr Kind kSystemMessage = S_TDispatchMessage::kSystemMessage;
    static constexpr Kind kClearChat = S_TDispatchMessage::kClearChat;

    Q_DISABLE_COPY(C_TTableChatManager)
    C_TTableChatManager();
    ~C_TTableChatManager() override;

    // A chat line of the zone (kind 1, the text in UTF-8) on the logical channel when there
    // is one; nothing is shown here.
    void SendChatMessage(quint8 zone, const QString& text);
    // The order to clear the zone (kind 4, empty buffer) on the logical channel when there is
    // one; the local room chat's zone is cleared in any case.
    void SendClearChat(quint8 zone);
    // The received texts, and the list left empty. No receive path adds to it.
    QStringList TakeMessages();

    // A missing message, another type, an unknown kind or an empty buffer changes nothing;
    // texts that are not valid UTF-8 read with replacement characters.
    void ReceiveMessage(S_TMessage* message) override;

private:
    QStringList m_messages;
};
