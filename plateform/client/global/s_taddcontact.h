#pragma once
#include "s_tmessage.h"

#include <QString>

// A contact is added (type 11).
class S_TAddContact : public S_TMessage
{
public:
    static constexpr quint16 kType = 11;

    S_TAddContact();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_contactId = 0;  // the contact concerned
    QString m_address;        // the contact server's own user, as the server shows it
    bool m_pending = false;   // the friendship is not accepted yet
    bool m_blocked = false;   // the contact is on the user's block list
};
