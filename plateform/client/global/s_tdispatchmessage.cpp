#include "s_tdispatchmessage.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(100, S_TDispatchMessage);

S_TDispatchMessage::S_TDispatchMessage() : S_TBuffMessage(kType, true) {}

quint32 S_TDispatchMessage::GetSize() const
{
    return S_TBuffMessage::GetSize() + 2;
}

QString S_TDispatchMessage::ToString() const
{
    return QStringLiteral("DISPATCH_MESSAGE") + BuffText() + MessageField("m_messageID", uint(m_messageID));
}

int S_TDispatchMessage::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    r.U8(m_messageID);
    r.U8(m_zone);
    return r.Result();
}

int S_TDispatchMessage::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    w.U8(m_messageID);
    w.U8(m_zone);
    return w.Result();
}

void S_TDispatchMessage::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage::CopyTo(other);
    if (S_TDispatchMessage* target = dynamic_cast<S_TDispatchMessage*>(other)) {
        target->m_messageID = m_messageID;
        target->m_zone = m_zone;
    }
}
