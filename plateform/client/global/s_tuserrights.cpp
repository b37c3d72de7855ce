#include "s_tuserrights.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(69, S_TUserRights);

S_TUserRights::S_TUserRights() : S_TMessage(kType)
{
}

quint32 S_TUserRights::GetSize() const
{
    return kHeaderSize + kBodySize;
}

QString S_TUserRights::ToString() const
{
    return QStringLiteral("USER_RIGHTS ")
           + MessageField("slot", int(slot))
           + MessageField("m_user_isMaster", m_user_isMaster)
           + MessageField("m_allowMic", m_allowMic)
           + MessageField("m_allowSpeaker", m_allowSpeaker)
           + MessageField("m_allowCam", m_allowCam)
           + MessageField("m_allowChat", m_allowChat)
           + MessageField("m_allowHand", m_allowHand)
           + MessageField("m_allowAvatar", m_allowAvatar)
           + MessageField("m_lastFlag", m_lastFlag);
}

int S_TUserRights::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U8(slot);
    r.Bool(m_user_isMaster);
    r.Bool(m_allowMic);
    r.Bool(m_allowSpeaker);
    r.Bool(m_allowCam);
    r.Bool(m_allowChat);
    r.Bool(m_allowHand);
    r.Bool(m_allowAvatar);
    r.Bool(m_lastFlag);
    return r.Result();
}

int S_TUserRights::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U8(slot);
    w.Bool(m_user_isMaster);
    w.Bool(m_allowMic);
    w.Bool(m_allowSpeaker);
    w.Bool(m_allowCam);
    w.Bool(m_allowChat);
    w.Bool(m_allowHand);
    w.Bool(m_allowAvatar);
    w.Bool(m_lastFlag);
    return w.Result();
}

void S_TUserRights::CopyTo(S_TMessage* other) const
{
    S_TUserRights* copy = dynamic_cast<S_TUserRights*>(other);
    if (!copy) return;
    copy->slot = slot;
    copy->m_user_isMaster = m_user_isMaster;
    copy->m_allowMic = m_allowMic;
    copy->m_allowSpeaker = m_allowSpeaker;
    copy->m_allowCam = m_allowCam;
    copy->m_allowChat = m_allowChat;
    copy->m_allowHand = m_allowHand;
    copy->m_allowAvatar = m_allowAvatar;
    copy->m_lastFlag = m_lastFlag;
}
