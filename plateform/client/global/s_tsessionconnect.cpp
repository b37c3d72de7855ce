#include "s_tsessionconnect.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"
#include "tresulttext.h"

TREGISTER_MESSAGE(44, S_TSessionConnect);

S_TSessionConnect::S_TSessionConnect() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TSessionConnect::ToString() const
{
    return QStringLiteral("SESSION_CONNECT ")
           + MessageField("session_id", MessageHexId(session_id))
           + MessageField("error_id", ProtocolInfoToString(int(error_id)))
           + MessageField("slot_id", int(slot_id));
}

int S_TSessionConnect::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(session_id);
    r.U8(error_id);
    r.U8(slot_id);
    return r.Result();
}

int S_TSessionConnect::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(session_id);
    w.U8(error_id);
    w.U8(slot_id);
    return w.Result();
}

void S_TSessionConnect::CopyTo(S_TMessage* other) const
{
    S_TSessionConnect* copy = dynamic_cast<S_TSessionConnect*>(other);
    if (!copy) return;
    copy->session_id = session_id;
    copy->error_id = error_id;
    copy->slot_id = slot_id;
}
