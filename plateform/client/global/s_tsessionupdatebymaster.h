#pragma once
#include "s_tmessage.h"

// SESSION_UPDATE_BY_MASTER (81): the room state a master changed. The password is logged by
// its length only.
class S_TSessionUpdateByMaster : public S_TMessage
{
public:
    static constexpr quint16 kType = 81;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 32;

    S_TSessionUpdateByMaster();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_uidToViewFollow = 0;
    quint64 m_uidToMediaFollow = 0;
    quint64 m_uidMediaFollowGiven = 0;
    quint16 m_session_max_client = 0;
    bool m_roomOpen = false;
    bool m_roomConfidential = false;
    bool m_roomPwdLock = false;
    QByteArray m_password;  // the room password in UTF-8
    quint8 m_secrecy = 0;
};
