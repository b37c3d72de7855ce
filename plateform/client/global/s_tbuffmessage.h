#pragma once
#include "s_tfieldmessage.h"

// Body made of one owned byte array, with a u16 length (short form) or a u32 length (long
// form). Derived classes put their own fields right after the array.
class S_TBuffMessage : public S_TFieldMessage<S_TBuffMessage>
{
public:
    explicit S_TBuffMessage(quint16 type, bool longForm = false);

    QString ToString() const override;

    template <class V>
    void Fields(V& v)
    {
        // A short array over 65535 bytes fails the writer rather than wrapping its length.
        if (m_longForm)
            v.BigBuffer("data", m_buff);
        else
            v.Buffer("data", m_buff);
    }

    QByteArray m_buff;
    // true: u32 length; false: u16 length. Fixed by the class, so that two messages of one
    // class walk the same list.
    const bool m_longForm;

protected:
    // " m_buff(size=n) ", the array's part of a log text.
    QString BuffText() const;
};
