#pragma once
#include "s_tbuffmessage.h"

// DISPATCH_MESSAGE (100): a free-form table event; the array's meaning depends on the kind
// (1 chat line, 2 script event, 3 screen-sharing notice, 4 clearing a zone's chat).
class S_TDispatchMessage : public S_TFieldMessage<S_TDispatchMessage, S_TBuffMessage>
{
public:
    static constexpr quint16 kType = 100;
    // The kinds (m_messageID).
    enum Kind : quint8 {
        kChatLine = 1,
        kSystemMessage = 2,
        kRemoteControl = 3,
        kClearChat = 4,
    };

    S_TDispatchMessage();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        S_TBuffMessage::Fields(v);
        v.U8("m_messageID", m_messageID);
        v.U8("zone", m_zone);
    }

    quint8 m_messageID = 0;  // the kind
    quint8 m_zone = 255;     // 255: every zone
};
