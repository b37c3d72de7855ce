#pragma once
#include "s_tmessage.h"

#include <QByteArray>

// Announces resource data that its owner can give (type 160).
class S_TNewResourceData : public S_TMessage
{
public:
    static constexpr quint16 kType = 160;

    S_TNewResourceData();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;     // resource id
    quint32 m_dataSize = 0;  // bytes of the data
    quint8 m_type = 0;       // 1 new or re-sent data, 0 data given in answer to a request
    QByteArray m_md5;        // MD5 digest of the whole data (16 bytes)
};
