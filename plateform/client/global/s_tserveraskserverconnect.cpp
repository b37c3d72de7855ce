#include "s_tserveraskserverconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(41, S_TServerAskServerConnect);

S_TServerAskServerConnect::S_TServerAskServerConnect() : S_TMessage(kType)
{
}

quint32 S_TServerAskServerConnect::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_tokenBO.toUtf8().size()) + quint32(m_ip.toUtf8().size());
}

QString S_TServerAskServerConnect::ToString() const
{
    return QStringLiteral("SERVER_ASK_SERVER_CONNECT ")
           + MessageField("m_tokenBO", MaskToken(m_tokenBO))
           + MessageField("m_ip", m_ip)
           + MessageField("m_port", int(m_port));
}

int S_TServerAskServerConnect::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.String(m_tokenBO);
    r.String(m_ip);
    r.U16(m_port);
    return r.Result();
}

int S_TServerAskServerConnect::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.String(m_tokenBO);
    w.String(m_ip);
    w.U16(m_port);
    return w.Result();
}

void S_TServerAskServerConnect::CopyTo(S_TMessage* other) const
{
    S_TServerAskServerConnect* copy = dynamic_cast<S_TServerAskServerConnect*>(other);
    if (!copy) return;
    copy->m_tokenBO = m_tokenBO;
    copy->m_ip = m_ip;
    copy->m_port = m_port;
}
