#pragma once
#include "s_tmessage.h"

// How this client's download of a shared file goes on (type 165).
class S_TUpdateTransfertResourceStatus : public S_TMessage
{
public:
    static constexpr quint16 kType = 165;
    static constexpr quint32 kBodySize = 5;

    S_TUpdateTransfertResourceStatus();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;           // resource id
    quint8 m_status = 0;           // 0 cancel, 1 pause, 2 download
};
