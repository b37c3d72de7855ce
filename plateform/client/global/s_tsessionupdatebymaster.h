/*
 * Carries the follow targets, client limit, access flags, password and secrecy level together.
 * Fields hands the whole set to a visitor each time, with nothing to mark which values changed, so
 * a sender must fill in the unchanged ones too.
 */
#pragma once
#include "s_tfieldmessage.h"

// SESSION_UPDATE_BY_MASTER (81): the room state a master changed. The password is logged by
// its length only.
class S_TSessionUpdateByMaster : public S_TFieldMessage<S_TSessionUpdateByMaster>
{
public:
    static constexpr quint16 kType = 81;

    S_TSessionUpdateByMaster();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U64("m_uidToViewFollow", m_uidToViewFollow);
        v.U64("m_uidToMediaFollow", m_uidToMediaFollow);
        v.U64("m_uidMediaFollowGiven", m_uidMediaFollowGiven);
        v.U16("m_session_max_client", m_session_max_client);
        v.Bool("m_roomOpen", m_roomOpen);
        v.Bool("m_roomConfidential", m_roomConfidential);
        v.Bool("m_roomPwdLock", m_roomPwdLock);
        v.Buffer("password", m_password);
        v.U8("secrecy", m_secrecy);
    }

    quint64 m_uidToViewFollow = 0;
    quint64 m_uidToMediaFollow = 0;
    quint64 m_uidMediaFollowGiven = 0;
    quint16 m_session_max_client = 0;
    // Starts false, unlike S_TSessionDescription::open, so a message that leaves it untouched
    // describes a closed room.
    bool m_roomOpen = false;
    bool m_roomConfidential = false;
    bool m_roomPwdLock = false;
    QByteArray m_password;  // the room password in UTF-8
    quint8 m_secrecy = 0;
};
