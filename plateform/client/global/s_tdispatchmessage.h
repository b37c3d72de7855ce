#pragma once
#include "s_tbuffmessage.h"

// DISPATCH_MESSAGE (100): a free-form table event; the array's meaning depends on the kind
// (1 chat line, 2 script event, 3 screen-sharing notice, 4 clearing a zone's chat).
class S_TDispatchMessage : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 100;

    S_TDispatchMessage();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint8 m_messageID = 0;  // the kind
    quint8 m_zone = 255;     // 255: every zone
};
