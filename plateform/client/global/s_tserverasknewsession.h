#pragma once
#include "s_tmessage.h"

// SERVER_ASK_NEW_SESSION (39).
class S_TServerAskNewSession : public S_TMessage
{
public:
    static constexpr quint16 kType = 39;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 18;

    S_TServerAskNewSession();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_room_ID = 0;
    quint64 m_session_ID = 0;
    QByteArray m_data;  // opaque to the client
};
