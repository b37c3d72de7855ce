/*
 * Declares a message with a single u32 body, which Fields hands to whichever visitor is reading,
 * writing, sizing or copying.
 */
#pragma once
#include "s_tfieldmessage.h"

// ASK_DUMMY (76).
class S_TAskDummy : public S_TFieldMessage<S_TAskDummy>
{
public:
    static constexpr quint16 kType = 76;

    S_TAskDummy();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("m_dummy", m_dummy);
    }

    quint32 m_dummy = 0;
};
