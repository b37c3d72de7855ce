#include "s_tclientrightschangeinfo.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(80, S_TClientRightsChangeInfo);

S_TClientRightsChangeInfo::S_TClientRightsChangeInfo() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TClientRightsChangeInfo::ToString() const
{
    return QStringLiteral("CLIENT_RIGHTS_CHANGE_INFO ")
           + MessageField("m_master", m_master)
           + MessageField("m_allowMic", m_allowMic)
           + MessageField("m_allowSpeaker", m_allowSpeaker)
           + MessageField("m_allowCam", m_allowCam)
           + MessageField("m_allowChat", m_allowChat)
           + MessageField("m_allowHand", m_allowHand)
           + MessageField("m_allowAvatar", m_allowAvatar)
           + MessageField("m_lastFlag", m_lastFlag);
}

int S_TClientRightsChangeInfo::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.Bool(m_master);
    r.Bool(m_allowMic);
    r.Bool(m_allowSpeaker);
    r.Bool(m_allowCam);
    r.Bool(m_allowChat);
    r.Bool(m_allowHand);
    r.Bool(m_allowAvatar);
    r.Bool(m_lastFlag);
    return r.Result();
}

int S_TClientRightsChangeInfo::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.Bool(m_master);
    w.Bool(m_allowMic);
    w.Bool(m_allowSpeaker);
    w.Bool(m_allowCam);
    w.Bool(m_allowChat);
    w.Bool(m_allowHand);
    w.Bool(m_allowAvatar);
    w.Bool(m_lastFlag);
    return w.Result();
}

void S_TClientRightsChangeInfo::CopyTo(S_TMessage* other) const
{
    S_TClientRightsChangeInfo* copy = dynamic_cast<S_TClientRightsChangeInfo*>(other);
    if (!copy) return;
    copy->m_master = m_master;
    copy->m_allowMic = m_allowMic;
    copy->m_allowSpeaker = m_allowSpeaker;
    copy->m_allowCam = m_allowCam;
    copy->m_allowChat = m_allowChat;
    copy->m_allowHand = m_allowHand;
    copy->m_allowAvatar = m_allowAvatar;
    copy->m_lastFlag = m_lastFlag;
}
