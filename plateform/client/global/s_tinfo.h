/*
 * Lists the body's fields in one visitor template, the 64-bit number before the text, so their
 * order is part of the format.
 */
#pragma once
#include "s_tfieldmessage.h"

// INFO (3): a number and a text.
class S_TInfo : public S_TFieldMessage<S_TInfo>
{
public:
    static constexpr quint16 kType = 3;

    S_TInfo();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.I64("m_intInfo", m_intInfo);
        v.String("m_stringInfo", m_stringInfo);
    }

    qint64 m_intInfo = 0;
    QString m_stringInfo;
};
