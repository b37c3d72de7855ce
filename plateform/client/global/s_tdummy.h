/*
 * Declares a message whose body is one u32, stated once in Fields for reading, writing, sizing and
 * copying alike.
 */
#pragma once
#include "s_tfieldmessage.h"

// DUMMY (77).
class S_TDummy : public S_TFieldMessage<S_TDummy>
{
public:
    static constexpr quint16 kType = 77;

    S_TDummy();

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        v.U32("dummy", dummy);
    }

    quint32 dummy = 0;
};
