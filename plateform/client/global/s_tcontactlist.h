#pragma once
#include "s_tmessage.h"

#include <QVector>

// The contact server's list of contacts (type 10): three lists of equal length.
// Hand-written body: one count over three lists, sent as count 0 when they are out of step.
class S_TContactList : public S_TMessage
{
public:
    static constexpr quint16 kType = 10;

    S_TContactList();

    // 22 + 10 per contact, or 22 when the lists differ in length: such a message is
    // written with count 0 and no id or flag.
    quint32 GetSize() const override;
    // The first ten ids only.
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    bool ListsMatch() const;

    QVector<quint64> m_contactIds;
    QVector<bool> m_firstFlags;   // first flag of each contact
    QVector<bool> m_secondFlags;  // second flag of each contact
};
