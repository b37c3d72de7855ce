#pragma once
#include "s_tmessage.h"

#include <QString>
#include <QVector>

// One line or event of a private chat (type 14).
// Hand-written body: the member count sits between fields, and zero ids are dropped on reading.
class S_TContactMessage : public S_TMessage
{
public:
    static constexpr quint16 kType = 14;
    // m_action: a chat line, an invitation to a meeting ("key#link"), the members' nicks
    // (joined by "#|:|~"), the end of the chat.
    enum Action : quint8 { kActionMessage = 0, kActionInvite = 2, kActionNicks = 3, kActionEnd = 4 };

    S_TContactMessage();

    quint32 GetSize() const override;
    // The first ten members only.
    QString ToString() const override;
    // Member ids equal to 0 are skipped, so the list read can be shorter than its count.
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint64 m_owner = 0;  // contact id of the chat's owner
    quint64 m_chat = 0;   // id of the chat
    quint64 m_time = 0;   // sending time, ms since 1970-01-01 UTC
    QVector<quint64> m_members;
    QString m_text;       // the chat line
    quint8 m_action = 0;  // kind of chat event
};
