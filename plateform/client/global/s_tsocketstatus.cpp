#include "s_tsocketstatus.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"
#include "tsystemutils.h"

TREGISTER_MESSAGE(71, S_TSocketStatus);

S_TSocketStatus::S_TSocketStatus() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSocketStatus::ToString() const
{
    return GetStatusText();
}

QString S_TSocketStatus::GetStatusText() const
{
    return QStringLiteral("SOCKET_STATUS ")
           + MessageField("socket_status", int(socket_status))
           + MessageField("socket_ipv4", IPv4ToString(socket_ipv4))
           + MessageField("socket_port", int(socket_port))
           + MessageField("m_value", MessageHexId(m_value));
}

int S_TSocketStatus::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.I32(socket_status);
    r.U32(socket_ipv4);
    r.I32(socket_port);
    r.U64(m_value);
    return r.Result();
}

int S_TSocketStatus::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.I32(socket_status);
    w.U32(socket_ipv4);
    w.I32(socket_port);
    w.U64(m_value);
    return w.Result();
}

void S_TSocketStatus::CopyTo(S_TMessage* other) const
{
    S_TSocketStatus* copy = dynamic_cast<S_TSocketStatus*>(other);
    if (!copy) return;
    copy->socket_status = socket_status;
    copy->socket_ipv4 = socket_ipv4;
    copy->socket_port = socket_port;
    copy->m_value = m_value;
}
