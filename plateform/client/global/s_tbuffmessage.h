#pragma once
#include "s_tmessage.h"

class S_TFieldReader;
class S_TFieldWriter;

// Body made of one owned byte array, with a u16 length (short form) or a u32 length (long
// form). Derived classes put their own fields right after the array.
class S_TBuffMessage : public S_TMessage
{
public:
    explicit S_TBuffMessage(quint16 type, bool longForm = false);

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    QByteArray m_buff;
    bool m_longForm;  // true: u32 length; false: u16 length

protected:
    // Bytes the array takes on the wire in the current form.
    quint32 BuffFieldSize() const;
    void ReadBuff(S_TFieldReader& reader);
    void WriteBuff(S_TFieldWriter& writer) const;
    // " m_buff(size=n) ", the array's part of a log text.
    QString BuffText() const;
};
