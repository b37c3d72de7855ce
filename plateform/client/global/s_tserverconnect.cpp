#include "s_tserverconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(43, S_TServerConnect);

S_TServerConnect::S_TServerConnect() : S_TMessage(kType)
{
}

quint32 S_TServerConnect::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_authorization.toUtf8().size());
}

QString S_TServerConnect::ToString() const
{
    return QStringLiteral("SERVER_CONNECT ")
           + MessageField("m_authorization", MaskToken(m_authorization))
           + MessageField("m_error_id", ProtocolInfoToString(int(m_error_id)));
}

int S_TServerConnect::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.String(m_authorization);
    r.U8(m_error_id);
    return r.Result();
}

int S_TServerConnect::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.String(m_authorization);
    w.U8(m_error_id);
    return w.Result();
}

void S_TServerConnect::CopyTo(S_TMessage* other) const
{
    S_TServerConnect* copy = dynamic_cast<S_TServerConnect*>(other);
    if (!copy) return;
    copy->m_authorization = m_authorization;
    copy->m_error_id = m_error_id;
}
