#pragma once
#include "s_tmessage.h"

#include <QByteArray>

// Voice-activity list (type 171): one byte per entry.
// Hand-written body: counted entries kept as one byte array, whose shortfall fails the read.
class S_TSoundVAD : public S_TMessage
{
public:
    static constexpr quint16 kType = 171;

    S_TSoundVAD();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    QByteArray m_entries;
};
