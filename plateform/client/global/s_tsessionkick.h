#pragma once
#include "s_tmessage.h"

// SESSION_KICK_BY_MASTER (82).
class S_TSessionKick : public S_TMessage
{
public:
    static constexpr quint16 kType = 82;
    static constexpr quint32 kBodySize = 8;

    S_TSessionKick();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_uidToKick = 0;
};
