#include "s_tsessionupdatefromtoken.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(57, S_TSessionUpdateFromToken);

S_TSessionUpdateFromToken::S_TSessionUpdateFromToken() : S_TMessage(kType)
{
}

quint32 S_TSessionUpdateFromToken::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(client_token.toUtf8().size());
}

QString S_TSessionUpdateFromToken::ToString() const
{
    return QStringLiteral("SESSION_UPDATE ")
           + MessageField("client_token", MaskToken(client_token));
}

int S_TSessionUpdateFromToken::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.String(client_token);
    return r.Result();
}

int S_TSessionUpdateFromToken::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.String(client_token);
    return w.Result();
}

void S_TSessionUpdateFromToken::CopyTo(S_TMessage* other) const
{
    S_TSessionUpdateFromToken* copy = dynamic_cast<S_TSessionUpdateFromToken*>(other);
    if (!copy) return;
    copy->client_token = client_token;
}
