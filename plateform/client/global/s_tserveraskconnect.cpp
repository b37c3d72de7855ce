#include "s_tserveraskconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(42, S_TServerAskConnect);

S_TServerAskConnect::S_TServerAskConnect() : S_TMessage(kType)
{
}

quint32 S_TServerAskConnect::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_tokenBO.toUtf8().size())
           + quint32(m_authorization.toUtf8().size())
           + quint32(m_roomPassword.size());
}

QString S_TServerAskConnect::ToString() const
{
    return QStringLiteral("SERVER_ASK_CONNECT ")
           + MessageField("m_tokenBO", MaskToken(m_tokenBO))
           + MessageField("m_authorization", MaskToken(m_authorization))
           + MessageField("m_roomOpen", m_roomOpen)
           + MessageField("m_roomPwdLock", m_roomPwdLock)
           + MessageField("m_roomPassword", MaskPassword(m_roomPassword));
}

int S_TServerAskConnect::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.String(m_tokenBO);
    r.String(m_authorization);
    r.Bool(m_roomOpen);
    r.Bool(m_roomPwdLock);
    r.Buffer(m_roomPassword);
    return r.Result();
}

int S_TServerAskConnect::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.String(m_tokenBO);
    w.String(m_authorization);
    w.Bool(m_roomOpen);
    w.Bool(m_roomPwdLock);
    w.Buffer(m_roomPassword);
    return w.Result();
}

void S_TServerAskConnect::CopyTo(S_TMessage* other) const
{
    S_TServerAskConnect* copy = dynamic_cast<S_TServerAskConnect*>(other);
    if (!copy) return;
    copy->m_tokenBO = m_tokenBO;
    copy->m_authorization = m_authorization;
    copy->m_roomOpen = m_roomOpen;
    copy->m_roomPwdLock = m_roomPwdLock;
    copy->m_roomPassword = m_roomPassword;
}
