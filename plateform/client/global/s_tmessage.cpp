#include "s_tmessage.h"

#include "c_taescipher.h"
#include "tdeployment.h"
#include "tinstancecounters.h"

#include <QRandomGenerator>

namespace {
const QString kCounterName = QStringLiteral("S_TMessage");
}

S_TMessage::S_TMessage(quint16 type)
    : m_type(type),
      m_protocolConstant(TDeployment::kProtocolConstant),
      m_cipherSelector(static_cast<quint16>(QRandomGenerator::global()->bounded(65535))),
      m_cipher(C_TAESCipher::GetDefault())
{
    CountInstanceCreated(kCounterName);
}

S_TMessage::S_TMessage(const S_TMessage& other)
    : m_type(other.m_type),
      m_size(other.m_size),
      m_protocolConstant(other.m_protocolConstant),
      m_cipherSelector(other.m_cipherSelector),
      m_senderId(other.m_senderId),
      m_receivedLength(other.m_receivedLength),
      m_cipher(other.m_cipher)
{
    CountInstanceCreated(kCounterName);
}

S_TMessage::~S_TMessage()
{
    CountInstanceDeleted(kCounterName);
}

quint32 S_TMessage::GetSize() const
{
    return m_size;
}

QString S_TMessage::ToString() const
{
    return QString();
}

int S_TMessage::ChildFromByte(const QByteArray&, int offset)
{
    return offset;
}

int S_TMessage::ChildToByte(QByteArray&) const
{
    return static_cast<int>(kHeaderSize);
}

void S_TMessage::CopyTo(S_TMessage*) const {}

S_TMessage* S_TMessage::Clone(const S_TMessage* message)
{
    if (!message) return nullptr;
    S_TMessage* copy = CreateMessage(message->m_type);
    if (!copy) copy = new S_TMessage(message->m_type);
    copy->m_size = message->m_size;
    copy->m_protocolConstant = message->m_protocolConstant;
    copy->m_cipherSelector = message->m_cipherSelector;
    copy->m_senderId = message->m_senderId;
    message->CopyTo(copy);
    return copy;
}
