#pragma once
#include "s_tbuffmessage.h"

// ALL_CHAT (121): the room's chat history.
class S_TAllChat : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 121;

    S_TAllChat();

    QString ToString() const override;
};
