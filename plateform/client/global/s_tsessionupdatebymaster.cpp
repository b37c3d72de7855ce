#include "s_tsessionupdatebymaster.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(81, S_TSessionUpdateByMaster);

S_TSessionUpdateByMaster::S_TSessionUpdateByMaster() : S_TMessage(kType)
{
}

quint32 S_TSessionUpdateByMaster::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_password.size());
}

QString S_TSessionUpdateByMaster::ToString() const
{
    return QStringLiteral("SESSION_UPDATE_BY_MASTER ")
           + MessageField("m_uidToViewFollow", MessageHexId(m_uidToViewFollow))
           + MessageField("m_uidToMediaFollow", MessageHexId(m_uidToMediaFollow))
           + MessageField("m_uidMediaFollowGiven", MessageHexId(m_uidMediaFollowGiven))
           + MessageField("m_session_max_client", int(m_session_max_client))
           + MessageField("m_roomOpen", m_roomOpen)
           + MessageField("m_roomConfidential", m_roomConfidential)
           + MessageField("m_roomPwdLock", m_roomPwdLock)
           + MessageField("m_password", MaskPassword(m_password))
           + MessageField("m_secrecy", int(m_secrecy));
}

int S_TSessionUpdateByMaster::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U64(m_uidToViewFollow);
    r.U64(m_uidToMediaFollow);
    r.U64(m_uidMediaFollowGiven);
    r.U16(m_session_max_client);
    r.Bool(m_roomOpen);
    r.Bool(m_roomConfidential);
    r.Bool(m_roomPwdLock);
    r.Buffer(m_password);
    r.U8(m_secrecy);
    return r.Result();
}

int S_TSessionUpdateByMaster::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.U64(m_uidToViewFollow);
    w.U64(m_uidToMediaFollow);
    w.U64(m_uidMediaFollowGiven);
    w.U16(m_session_max_client);
    w.Bool(m_roomOpen);
    w.Bool(m_roomConfidential);
    w.Bool(m_roomPwdLock);
    w.Buffer(m_password);
    w.U8(m_secrecy);
    return w.Result();
}

void S_TSessionUpdateByMaster::CopyTo(S_TMessage* other) const
{
    S_TSessionUpdateByMaster* copy = dynamic_cast<S_TSessionUpdateByMaster*>(other);
    if (!copy) return;
    copy->m_uidToViewFollow = m_uidToViewFollow;
    copy->m_uidToMediaFollow = m_uidToMediaFollow;
    copy->m_uidMediaFollowGiven = m_uidMediaFollowGiven;
    copy->m_session_max_client = m_session_max_client;
    copy->m_roomOpen = m_roomOpen;
    copy->m_roomConfidential = m_roomConfidential;
    copy->m_roomPwdLock = m_roomPwdLock;
    copy->m_password = m_password;
    copy->m_secrecy = m_secrecy;
}
