#pragma once
#include "s_tfieldmessage.h"

#include <QByteArray>

// Announces resource data that its owner can give (type 160).
class S_TNewResourceData : public S_TFieldMessage<S_TNewResourceData>
{
public:
    static constexpr quint16 kType = 160;

    S_TNewResourceData();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
        v.U32("m_dataSize", m_dataSize);
        v.U8("m_type", m_type);
        v.Buffer("m_md5", m_md5);
    }

    quint32 m_resID = 0;     // resource id
    quint32 m_dataSize = 0;  // bytes of the data
    quint8 m_type = 0;       // 1 new or re-sent data, 0 data given in answer to a request
    QByteArray m_md5;        // MD5 digest of the whole data (16 bytes)
};
