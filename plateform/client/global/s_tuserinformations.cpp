#include "s_tuserinformations.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(68, S_TUserInformations);

S_TUserInformations::S_TUserInformations() : S_TMessage(kType)
{
}

quint32 S_TUserInformations::GetSize() const
{
    return kHeaderSize + kBodySize;
}

QString S_TUserInformations::ToString() const
{
    return QStringLiteral("USER_SELF_INFOS ")
           + MessageField("slot", int(slot))
           + MessageField("m_user_talkZone", MessageHexId(m_user_talkZone))
           + MessageField("m_user_listenZone", MessageHexId(m_user_listenZone))
           + MessageField("m_user_videoShowZone", int(m_user_videoShowZone))
           + MessageField("m_user_videoReceiveZone", int(m_user_videoReceiveZone))
           + MessageField("m_user_actionZone", int(m_user_actionZone))
           + MessageField("m_user_webcamId", int(m_user_webcamId))
           + MessageField("m_user_handUp", m_user_handUp)
           + MessageField("m_user_animator", m_user_animator);
}

int S_TUserInformations::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U8(slot);
    r.U32(m_user_talkZone);
    r.U32(m_user_listenZone);
    r.U8(m_user_videoShowZone);
    r.U8(m_user_videoReceiveZone);
    r.U8(m_user_actionZone);
    r.I32(m_user_webcamId);
    r.Bool(m_user_handUp);
    r.Bool(m_user_animator);
    return r.Result();
}

int S_TUserInformations::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U8(slot);
    w.U32(m_user_talkZone);
    w.U32(m_user_listenZone);
    w.U8(m_user_videoShowZone);
    w.U8(m_user_videoReceiveZone);
    w.U8(m_user_actionZone);
    w.I32(m_user_webcamId);
    w.Bool(m_user_handUp);
    w.Bool(m_user_animator);
    return w.Result();
}

void S_TUserInformations::CopyTo(S_TMessage* other) const
{
    S_TUserInformations* copy = dynamic_cast<S_TUserInformations*>(other);
    if (!copy) return;
    copy->slot = slot;
    copy->m_user_talkZone = m_user_talkZone;
    copy->m_user_listenZone = m_user_listenZone;
    copy->m_user_videoShowZone = m_user_videoShowZone;
    copy->m_user_videoReceiveZone = m_user_videoReceiveZone;
    copy->m_user_actionZone = m_user_actionZone;
    copy->m_user_webcamId = m_user_webcamId;
    copy->m_user_handUp = m_user_handUp;
    copy->m_user_animator = m_user_animator;
}
