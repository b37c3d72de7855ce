#pragma once
#include "s_tfieldmessage.h"

// How this client's download of a shared file goes on (type 165).
class S_TUpdateTransfertResourceStatus : public S_TFieldMessage<S_TUpdateTransfertResourceStatus>
{
public:
    static constexpr quint16 kType = 165;

    S_TUpdateTransfertResourceStatus();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_resID", m_resID);
        v.U8("m_status", m_status);
    }

    quint32 m_resID = 0;           // resource id
    quint8 m_status = 0;           // 0 cancel, 1 pause, 2 download
};
