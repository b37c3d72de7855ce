/*
 * Holds one user's rights as separate flags, which Fields walks in wire order for reading,
 * writing, sizing and copying.
 */
#pragma once
#include "s_tfieldmessage.h"

// USER_RIGHTS (69): the rights of one user.
class S_TUserRights : public S_TFieldMessage<S_TUserRights>
{
public:
    static constexpr quint16 kType = 69;

    S_TUserRights();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        // One byte for the slot and one for each of the eight flags make 9 bytes; moving a call
        // changes the wire layout.
        v.U8("slot", slot);
        v.Bool("m_user_isMaster", m_user_isMaster);
        v.Bool("m_allowMic", m_allowMic);
        v.Bool("speaker", m_allowSpeaker);
        v.Bool("m_allowCam", m_allowCam);
        v.Bool("chat", m_allowChat);
        v.Bool("hand", m_allowHand);
        v.Bool("avatar", m_allowAvatar);
        v.Bool("last_flag", m_lastFlag);
    }

    quint8 slot = 0;
    // The flags start false, so a right that nobody sets is not granted.
    bool m_user_isMaster = false;
    bool m_allowMic = false;
    bool m_allowSpeaker = false;
    bool m_allowCam = false;
    bool m_allowChat = false;
    bool m_allowHand = false;
    bool m_allowAvatar = false;
    bool m_lastFlag = false;  // read by nobody
};
