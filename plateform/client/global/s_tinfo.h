#pragma once
#include "s_tmessage.h"

// INFO (3): a number and a text.
class S_TInfo : public S_TMessage
{
public:
    static constexpr quint16 kType = 3;
    // Body bytes besides the texts' and arrays' contents.
    static constexpr quint32 kFixedBodySize = 10;

    S_TInfo();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    qint64 m_intInfo = 0;
    QString m_stringInfo;
};
