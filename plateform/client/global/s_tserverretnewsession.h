#pragma once
#include "s_tmessage.h"

// SERVER_RET_NEW_SESSION (40).
class S_TServerRetNewSession : public S_TMessage
{
public:
    static constexpr quint16 kType = 40;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 19;

    S_TServerRetNewSession();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_room_ID = 0;
    quint64 m_session_ID = 0;
    quint8 result = 0;
    QByteArray m_data;  // opaque to the client
};
