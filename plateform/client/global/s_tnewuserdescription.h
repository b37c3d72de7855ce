#pragma once
#include "s_tmessage.h"

// NEW_USER_DESCRIPTION (67): a user entering the session.
class S_TNewUserDescription : public S_TMessage
{
public:
    static constexpr quint16 kType = 67;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 25;

    S_TNewUserDescription();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 session_id = 0;
    quint64 m_user_ids = 0;  // the user's id
    QString name;
    QString contact;  // the user's second text, shown in brackets after the name
    quint8 slot = 0;
    quint8 m_rights = 0;  // the rights byte
    bool m_user_bot = false;
    bool m_user_is_device = false;
    bool m_user_guest = false;
};
