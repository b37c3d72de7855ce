#include "s_tclientselfchangeinfo.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(79, S_TClientSelfChangeInfo);

S_TClientSelfChangeInfo::S_TClientSelfChangeInfo() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TClientSelfChangeInfo::ToString() const
{
    return QStringLiteral("CLIENT_SELF_CHANGE_INFO ")
           + MessageField("talkZone", MessageHexId(talkZone))
           + MessageField("listenZone", MessageHexId(listenZone))
           + MessageField("m_user_videoShowZone", int(m_user_videoShowZone))
           + MessageField("m_user_videoReceiveZone", int(m_user_videoReceiveZone))
           + MessageField("actionZone", int(actionZone))
           + MessageField("webcamID", int(webcamID))
           + MessageField("m_handUp", m_handUp)
           + MessageField("m_animator", m_animator);
}

int S_TClientSelfChangeInfo::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(talkZone);
    r.U32(listenZone);
    r.U8(m_user_videoShowZone);
    r.U8(m_user_videoReceiveZone);
    r.U8(actionZone);
    r.I32(webcamID);
    r.Bool(m_handUp);
    r.Bool(m_animator);
    return r.Result();
}

int S_TClientSelfChangeInfo::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U32(talkZone);
    w.U32(listenZone);
    w.U8(m_user_videoShowZone);
    w.U8(m_user_videoReceiveZone);
    w.U8(actionZone);
    w.I32(webcamID);
    w.Bool(m_handUp);
    w.Bool(m_animator);
    return w.Result();
}

void S_TClientSelfChangeInfo::CopyTo(S_TMessage* other) const
{
    S_TClientSelfChangeInfo* copy = dynamic_cast<S_TClientSelfChangeInfo*>(other);
    if (!copy) return;
    copy->talkZone = talkZone;
    copy->listenZone = listenZone;
    copy->m_user_videoShowZone = m_user_videoShowZone;
    copy->m_user_videoReceiveZone = m_user_videoReceiveZone;
    copy->actionZone = actionZone;
    copy->webcamID = webcamID;
    copy->m_handUp = m_handUp;
    copy->m_animator = m_animator;
}
