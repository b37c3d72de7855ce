#pragma once
#include "s_tmessage.h"

// ASK_DUMMY (76).
class S_TAskDummy : public S_TMessage
{
public:
    static constexpr quint16 kType = 76;
    static constexpr quint32 kBodySize = 4;

    S_TAskDummy();

    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_dummy = 0;
};
